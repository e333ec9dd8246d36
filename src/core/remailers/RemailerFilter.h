#pragma once

namespace nimbrel {

class MessageModel;
struct AppState;

// Rebuilds the remailer selector Combo1: "none", "chain" for Cypherpunk without "Post to
// USENET", then every entry of List1 whose capability lines hold all the checked Remailers-menu
// options; selects item 0.
void FilterRemailerList(MessageModel& message, const AppState& state);

}  // namespace nimbrel
