/*
 * Mounts a size-limited tmpfs over a temporary folder and uses up its space with one hidden filler
 * file. The constructor reports failure through its flags and error text instead of throwing, so a
 * caller checks isMounted() before fill(); otherwise the filler would land on the folder's
 * ordinary disk.
 */
#include "tests/support/SmallDisk.h"

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace nimbrel {

namespace {

const QString FillerName = QStringLiteral(".filler");

qint64 freeBytes(const QString& path) {
    struct statvfs info {};
    // The -1 ends the loop in fill() at once and makes its result false.
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) {
        return -1;
    }
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

}  // namespace

SmallDisk::SmallDisk(qint64 sizeBytes) {
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder for the mount point");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(sizeBytes) + ",mode=0755";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        // errno is copied first, because later calls may overwrite it.
        const int error = errno;
        m_notPermitted = error == EPERM || error == EACCES;
        m_error = QStringLiteral("mount -t tmpfs: ") + QString::fromLocal8Bit(std::strerror(error));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk() {
    // This body runs before m_dir's destructor removes the folder, which an active mount would
    // block.
    if (m_mounted) {
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
}

bool SmallDisk::fill(qint64 leaveFreeBytes) {
    QFile filler(filePath(FillerName));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        return false;
    }
    const QByteArray page(4096, 'f');
    // With 12288 bytes free and 10000 to leave, one more page goes in and the loop stops at 8192.
    while (freeBytes(path()) > leaveFreeBytes) {
        if (filler.write(page) != page.size()) {
            break;  // full before the goal: as full as it gets
        }
    }
    return freeBytes(path()) >= 0 && freeBytes(path()) <= std::max<qint64>(leaveFreeBytes, 4096);
}

QStringList SmallDisk::entries() const {
    QStringList names =
        QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    names.removeAll(FillerName);
    return names;
}

}  // namespace nimbrel
