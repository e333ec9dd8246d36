#pragma once

#include <QByteArrayView>
#include <QString>

namespace nimbrel {

// Who may read a file the program writes.
enum class FileAccess {
    Default,    // as the user's umask allows (or as the file being replaced was)
    OwnerOnly,  // mode 0600: the file holds personal data
};

// Replaces the whole file at path with bytes: they go into a new file beside it, are pushed to
// the disk, and only then is the new file renamed over the old one. Every step is checked, so a
// full disk or a failing device leaves the old file (or no file) exactly as it was and no
// temporary file behind. Returns "" on success, otherwise the system's reason for the failure.
QString replaceFile(const QString& path, QByteArrayView bytes,
                    FileAccess access = FileAccess::Default);

}  // namespace nimbrel
