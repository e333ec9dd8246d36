#pragma once

#include <QString>

namespace nimbrel {

// One of the two texts of the header and signature editor: the in-memory text the Edit menu
// inserts, and the file in the program directory that keeps it between runs.
struct EditedText {
    QString& inMemory;  // lines end in CRLF, as read from the file
    QString path;
};

// The text the editor shows, in text-document form. An empty in-memory text is first filled
// from the file when the file exists, also when the file is empty. Throws RuntimeFailure when
// the file exists but cannot be read; the in-memory text then stays as it was.
QString LoadEditedText(const EditedText& text);

// Takes the editor's text (document form) when it differs from the in-memory one: the text
// becomes the in-memory text, and the file is replaced by it, its last line ended by one CRLF
// (added when the text does not already end in one). Returns whether
// it did. Throws RuntimeFailure when the file cannot be written; the in-memory text is taken
// all the same, so the Edit menu inserts what the user typed.
bool StoreEditedText(const EditedText& text, const QString& editorText);

}  // namespace nimbrel
