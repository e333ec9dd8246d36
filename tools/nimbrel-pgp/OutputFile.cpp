/*
 * Reads whole input files and writes output files so that the target holds either its old content
 * or all of the new. saveOutputFile makes its checks first, then fills a temporary file beside the
 * target and renames it into place. While that file exists, its name stands in a global buffer
 * from which a signal handler can remove it. The buffer holds one name, so only one output file
 * can be written at a time.
 */
#include "tools/nimbrel-pgp/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/DescriptorWrite.h"
#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Terminal.h"

namespace nimbrel {

namespace {

[[noreturn]] void writeFailure(const std::string& path, int error) {
    throw PgpFailure("Can't write output file '" + path + "': " + std::strerror(error) + ".");
}

[[noreturn]] void inputFailure(const std::string& path) {
    throw PgpFailure("Can't open input file '" + path + "'.");
}

// The temporary file being written, for the signal handler: a run stopped meanwhile (the
// program that started it is ending) must not leave a piece of decrypted text behind.
char g_pendingTemporary[4096] = {};

// After the removal the default action is restored and the signal raised again, so the process
// still ends by that signal and its parent can see so.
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
    explicit PendingTemporary(const std::string& path) {
        if (path.size() < sizeof g_pendingTemporary) {
            std::memcpy(g_pendingTemporary, path.c_str(), path.size() + 1);
        }
        // Installed after the name has been copied, so the handler finds it complete.
        for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
            ::signal(signalNumber, removePendingAndDie);
        }
    }
    // An empty name tells the handler that nothing is left to remove.
    ~PendingTemporary() { g_pendingTemporary[0] = '\0'; }
    PendingTemporary(const PendingTemporary&) = delete;
    PendingTemporary& operator=(const PendingTemporary&) = delete;
};

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Device and inode are compared, not names, so links and other spellings of a path are recognised.
// A path that does not exist yet is never the same file.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

bool writeAll(int fd, std::string_view data) {
    return writeAll(fd, data.data(), data.size());
}

InputFile::InputFile(const std::string& path) : fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd < 0) {
        inputFailure(path);
    }
    struct stat info {};
    // A folder can be opened for reading too, so the type is checked here. The descriptor is
    // closed by hand because the destructor does not run when the constructor throws.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        inputFailure(path);
    }
}

InputFile::~InputFile() {
    ::close(fd);
}

std::string readInputFile(const std::string& path) {
    const InputFile input(path);
    std::string contents;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(input.fd, chunk, sizeof chunk);
        if (n > 0) {
            contents.append(chunk, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0) {
            inputFailure(path);
        } else {
            return contents;
        }
    }
}

void saveOutputFile(const std::string& path, std::string_view data, const std::string& inputPath,
                    const Terminal& terminal, bool force, bool mustReachDisk) {
    // Tested before the question about overwriting, and not lifted by force.
    if (!inputPath.empty() && sameFile(path, inputPath)) {
        throw PgpFailure("Output file '" + path +
                         "' would overwrite the input file; name another with -o.");
    }
    const bool replacing = exists(path);
    // Without an interactive terminal an existing file is replaced unasked.
    if (replacing && terminal.interactive() && !force &&
        !terminal.confirm("Output file '" + path + "' already exists.  Overwrite (y/N)? ")) {
        throw PgpFailure("Output file '" + path + "' not overwritten.");
    }
    // Placed beside the target because rename cannot move a file to another file system.
    std::string temporary = path + ".XXXXXX";
    // mkstemp creates the file with mode 0600 whatever the umask.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        writeFailure(path, errno);
    }
    const PendingTemporary pending(temporary);
    // For a new file fsync is skipped unless mustReachDisk is set; once it is needed, its failure
    // counts like a failed write.
    const bool written = writeAll(fd, data) && (!(replacing || mustReachDisk) || ::fsync(fd) == 0);
    const int writeError = errno;
    // close stands first in the condition so that the descriptor is closed even when writing
    // failed.
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        writeFailure(path, writeError);
    }
    // The rename replaces an existing target in one step, and the result keeps the temporary
    // file's mode.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Kept because unlink may change errno before the message is made.
        const int renameError = errno;
        ::unlink(temporary.c_str());
        writeFailure(path, renameError);
    }
}

}  // namespace nimbrel
