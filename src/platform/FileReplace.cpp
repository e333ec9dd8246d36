#include "platform/FileReplace.h"

#include <unistd.h>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace nimbrel {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The device's own reason when it gave one; a failure never reads as an empty text.
QString reasonOf(const QSaveFile& file, const char* fallback) {
    const QString reason = file.errorString();
    return reason.isEmpty() || reason == QLatin1String("Unknown error")
               ? QString::fromLatin1(fallback)
               : reason;
}

}  // namespace

QString replaceFile(const QString& path, QByteArrayView bytes, FileAccess access) {
    QSaveFile file(path);
    // Unbuffered: a buffered write fails only when the buffer is flushed inside commit(), and
    // QSaveFile then renames the short file over the old one all the same.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return reasonOf(file, "Path/File access");
    }
    if (access == FileAccess::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        file.cancelWriting();
        return reasonOf(file, "Permission denied");
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.data() + written, bytes.size() - written);
        if (n <= 0) {
            QString reason = reasonOf(file, "Disk full");
            file.cancelWriting();
            return reason;
        }
        written += n;
    }
    // Space a file system promises at write time may still be missing when the blocks are
    // allocated; fsync is the last moment to hear of it while the old file is still in place.
    if (::fsync(file.handle()) != 0) {
        QString reason = systemReason(errno);
        file.cancelWriting();
        return reason;
    }
    if (!file.commit()) {
        return reasonOf(file, "Path/File access");
    }
    return QString();
}

}  // namespace nimbrel
