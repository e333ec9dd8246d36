#pragma once

namespace nimbrel {

class MessageModel;
struct AppState;

// Lays out the six header rows from MailHeader1 .. MailHeader6: a named row shows with that
// caption, an empty name hides label and field (the field keeps its text). With ViaCrypt in
// use, "Run PGP minimized" and "Auto-close PGP" are disabled, since that program has no
// window style or launcher to choose.
void ApplyHeaderLabels(MessageModel& message, const AppState& state);

}  // namespace nimbrel
