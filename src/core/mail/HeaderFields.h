#pragma once

#include <QString>

namespace nimbrel {

class MessageModel;

// The header rows the mail clients look for. To, Cc and Bcc carry the numbers the recipient
// rows are known by.
enum class HeaderKind { To = 1, Cc = 2, Bcc = 3, Subject, From };

// The text of the first header row (1 to 6, hidden rows too) whose caption marks it as the
// row of that kind; the empty text when no caption does. The captions are the user's mail
// program's header names, so the test is loose: "bc"/"cc"/"from" at the start, "sub"/"to"
// anywhere, ignoring case.
QString FindHeaderField(const MessageModel& message, HeaderKind kind);
// The number of that row, 0 when no caption marks one.
int FindHeaderRow(const MessageModel& message, HeaderKind kind);

}  // namespace nimbrel
