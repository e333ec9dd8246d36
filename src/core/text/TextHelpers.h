#pragma once

#include <QByteArray>
#include <QString>

namespace nimbrel {

// Small text and file operations shared across the program.

// The characters before the first blank; the whole text when it holds none.
QString FirstWord(const QString& text);
QStringView FirstWord(QStringView text);

// Removes the trailing blanks of text (the caller's variable too), then returns the part before
// the first delimiter, or all of it when the delimiter does not occur.
QString FirstToken(QString& text, const QString& delimiter);

// How many characters of text equal c.
int CountChar(const QString& text, QChar c);

// Bytes as text: UTF-8 when they are valid UTF-8, else Latin-1 (the charset most older mail
// was written in), which keeps every byte as one character. *readAsLatin1 tells which.
QString textFromBytes(const QByteArray& bytes, bool* readAsLatin1);

// True when path names an existing file (an empty file counts); never fails.
bool FileExists(const QString& path);

// Overwrites the file in 4096-byte blocks, first with "X" then with blanks, over its whole
// length rounded up to the next block (an exact multiple gets one block more), then deletes it.
// Throws RuntimeFailure when the file cannot be opened, written or removed.
void WipeFile(const QString& path);

}  // namespace nimbrel
