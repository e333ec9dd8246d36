#pragma once

#include <QString>
#include <QTemporaryDir>

namespace nimbrel {

// A tiny file system of its own for tests of a full disk: a tmpfs of the given size mounted on
// a new folder, unmounted when the object goes. Mounting needs root (CI runs as root); where it
// is not permitted, the test says so and skips.
class SmallDisk {
  public:
    explicit SmallDisk(qint64 sizeBytes = 64 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool isMounted() const { return m_mounted; }
    // True when the system refused the mount for want of rights rather than for a fault.
    bool isNotPermitted() const { return m_notPermitted; }
    const QString& error() const { return m_error; }

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Takes the free space with a filler file until at most leaveFreeBytes remain (rounded to
    // the page size the file system counts in). False when the disk could not be filled.
    bool fill(qint64 leaveFreeBytes = 0);
    // The names in the folder, the filler file left out: what a writer has left behind.
    QStringList entries() const;

  private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    bool m_notPermitted = false;
    QString m_error;
};

}  // namespace nimbrel

// Skips the test only where mounting is not permitted; any other failure to mount fails it.
#define NIMBREL_REQUIRE_SMALL_DISK(disk)                                                          \
    do {                                                                                          \
        if (!(disk).isMounted()) {                                                                \
            if ((disk).isNotPermitted()) {                                                        \
                QSKIP(                                                                            \
                    qPrintable(QStringLiteral("cannot mount a small tmpfs here (needs root): ") + \
                               (disk).error()));                                                  \
            }                                                                                     \
            QFAIL(qPrintable((disk).error()));                                                    \
        }                                                                                         \
    } while (false)
