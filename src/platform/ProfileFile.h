#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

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
// atomically and readable by its owner only. Returns false when the file cannot be read or
// written (a full disk included); it is then left untouched.
bool writeString(const QString& filePath, const QString& section, const QString& key,
                 const QString& value);

}  // namespace ProfileFile

// One profile file, read once and kept in memory with an index of its sections and keys, so a
// program that reads many settings at start-up parses the file once, however large it is.
// Reads are answered from memory for as long as the file on disk is the one that was read
// (same inode, size and modification time; otherwise it is read again), and every write goes
// to the file at once, exactly as ProfileFile::writeString does, so what is stored and what
// is read never part.
class CachedProfileFile {
  public:
    explicit CachedProfileFile(QString filePath);
    ~CachedProfileFile();
    CachedProfileFile(const CachedProfileFile&) = delete;
    CachedProfileFile& operator=(const CachedProfileFile&) = delete;

    const QString& filePath() const { return m_filePath; }
    // As ProfileFile::readString.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString(),
                       int bufferSize = ProfileFile::ReadBufferSize);
    // As ProfileFile::writeString; on failure the file and what is kept stay as they were.
    bool writeString(const QString& section, const QString& key, const QString& value);

    // From now on writes change only what is kept, and reads see them, until
    // commitHeldWrites() stores them all in one replace of the file: many keys written at once
    // rewrite a large file once, not once per key. A held write fails only when the file
    // cannot be read.
    void holdWrites();
    // Stores the held writes and ends holding. False when the file could not be replaced; the
    // held writes are then lost, and the file is read again.
    bool commitHeldWrites();

  private:
    struct Loaded;
    struct HeldWrite {
        QString section;
        QString key;
        QString value;
    };
    // The file as it is on disk now, with the held writes; null when it cannot be read.
    Loaded* current();

    QString m_filePath;
    std::unique_ptr<Loaded> m_loaded;
    bool m_holding = false;
    QList<HeldWrite> m_held;
};

}  // namespace nimbrel
