#include "tools/nimbrel-pgp/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Terminal.h"

namespace nimbrel {

namespace {

[[noreturn]] void writeFailure(const QString& path, int error) {
    throw PgpFailure(QStringLiteral("Can't write output file '%1': %2.")
                         .arg(path, QString::fromLocal8Bit(std::strerror(error))));
}

// The temporary file being written, for the signal handler: a run stopped meanwhile (the
// program that started it is ending) must not leave a piece of decrypted text behind.
char g_pendingTemporary[4096] = {};

extern "C" void removePendingAndDie(int signalNumber) {
    if (g_pendingTemporary[0] != '\0') {
        ::unlink(g_pendingTemporary);
    }
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

// Marks the temporary file as pending while it exists, and catches the stop signals then.
class PendingTemporary {
  public:
    explicit PendingTemporary(const QByteArray& path) {
        if (static_cast<size_t>(path.size()) < sizeof g_pendingTemporary) {
            std::memcpy(g_pendingTemporary, path.constData(), static_cast<size_t>(path.size()) + 1);
        }
        for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            ::signal(signalNumber, removePendingAndDie);
        }
    }
    ~PendingTemporary() { g_pendingTemporary[0] = '\0'; }
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;
};

bool sameFile(const QString& a, const QString& b) {
    const QFileInfo first(a);
    const QFileInfo second(b);
    return first.exists() && second.exists() &&
           first.canonicalFilePath() == second.canonicalFilePath();
}

}  // namespace

bool writeAll(int fd, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        written += n;
    }
    return true;
}

QByteArray readInputFile(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        throw PgpFailure(QStringLiteral("Can't open input file '%1'.").arg(path));
    }
    return file.readAll();
}

void saveOutputFile(const QString& path, const QByteArray& data, const QString& inputPath,
                    const Terminal& terminal, bool force) {
    if (!inputPath.isEmpty() && sameFile(path, inputPath)) {
        throw PgpFailure(
            QStringLiteral("Output file '%1' would overwrite the input file; name another with -o.")
                .arg(path));
    }
    if (QFileInfo::exists(path) && terminal.interactive() && !force &&
        !terminal.confirm(
            QStringLiteral("Output file '%1' already exists.  Overwrite (y/N)? ").arg(path))) {
        throw PgpFailure(QStringLiteral("Output file '%1' not overwritten.").arg(path));
    }
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    // mkstemp creates the file with mode 0600 whatever the umask.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        writeFailure(path, errno);
    }
    const PendingTemporary pending(temporary);
    const bool written = writeAll(fd, data) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.constData());
        writeFailure(path, writeError);
    }
    if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.constData());
        writeFailure(path, renameError);
    }
}

}  // namespace nimbrel
