#pragma once

class QLineEdit;

namespace nimbrel {

// A line edit keeps the line breaks of pasted text (and only shows them as blanks), so a text
// that goes into one mail header line or command could end that line early. Each line break
// that reaches the field, typed, pasted or set, becomes one blank.
void keepOnOneLine(QLineEdit* edit);

}  // namespace nimbrel
