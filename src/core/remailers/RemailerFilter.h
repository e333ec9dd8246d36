#pragma once

namespace nimbrel {

class MessageModel;
struct AppState;

// Rebuilds the remailer selector Combo1: "none", "chain" for Cypherpunk without "Post to
// USENET", then every entry of List1 whose capability lines hold all the checked Remailers-menu
// options that apply to the remailer type; selects item 0. Keywords are words of the line beside
// the address, never parts of it.
void FilterRemailerList(MessageModel& message, const AppState& state);

}  // namespace nimbrel
