#pragma once

#include <QString>

namespace nimbrel {

// The finger service's reply as the dialog shows it. The socket hands the reply over cut at line
// feeds; a line that a notification completes gets its break, and the carriage return of a CRLF
// (or a lone carriage return, as some servers end lines) becomes part of that break instead of a
// second one. Pieces come back in text-document form, one '\n' per line break.
class FingerReplyText {
  public:
    // The piece to append for one notification of the socket.
    QString add(const QString& text, bool lineComplete);
    // The break still held back when the reply ends with a carriage return; "" otherwise.
    QString finish();

  private:
    // A carriage return at the end of an incomplete piece: its line feed may be in the next one.
    bool m_heldReturn = false;
};

// The text with every control character but the line feed and the tab replaced by its visible
// symbol from the Control Pictures block (NUL by U+2400, ESC by U+241B, DEL by U+2421), so
// that a reply of binary data or terminal escapes is shown and saved as harmless text.
QString visibleControls(const QString& text);

// Replaces finger.txt in the program directory with the text shown (document form), its lines
// ending in CRLF and one more line end after it. Throws RuntimeFailure when it cannot be written.
void SaveFingerText(const QString& programDirectory, const QString& documentText);

}  // namespace nimbrel
