#pragma once

#include <QString>

namespace nimbrel {

// INI-style profile files with the observable behaviour of the classic profile functions:
// section and key names match case-insensitively and the first match wins, values come back
// trimmed and without one pair of quotes around them, a UTF-8 byte-order mark in front of the
// first line is not part of it (and is kept), a missing or unreadable file reads as empty, a write
// replaces an existing key in its place and keeps every other line (comments, other sections, odd
// spacing) as it was.
namespace ProfileFile {

// Characters the reader can return at most: a buffer of 127 including the terminator.
inline constexpr int ReadBufferSize = 127;

// The value of key in section, cut to bufferSize - 1 characters; defaultValue when absent.
QString readString(const QString& filePath, const QString& section, const QString& key,
                   const QString& defaultValue = QString(), int bufferSize = ReadBufferSize);

// Stores key=value in section, creating file, section or key as needed. The file is replaced
// atomically. Returns false when the file cannot be read or written; it is then left untouched.
bool writeString(const QString& filePath, const QString& section, const QString& key,
                 const QString& value);

}  // namespace ProfileFile

}  // namespace nimbrel
