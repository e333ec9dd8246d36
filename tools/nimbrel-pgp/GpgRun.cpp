/*
 * Runs gpg as a child process and gathers what it says. runGpg builds the argument list, wires the
 * input descriptor and two pipes to the child, drains both pipes until they close, and only then
 * waits for the exit status. Status lines and diagnostics share standard error and are told apart
 * by prefix afterwards; failureReason later turns them into one sentence for the user.
 */
#include "tools/nimbrel-pgp/GpgRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/TextLines.h"

extern char** environ;

namespace nimbrel {

namespace {

constexpr std::string_view StatusPrefix = "[GNUPG:] ";
constexpr std::string_view MessagePrefix = "gpg: ";

// A pass phrase file wins over batch mode. Batch mode alone still selects loopback, so gpg fails
// for want of input instead of opening a pass phrase window; failureReason recognises that
// failure. With neither, gpg's agent asks in its usual way.
std::vector<std::string> passphraseArguments(bool batchMode) {
    const char* file = std::getenv("NIMBREL_PGP_PASSPHRASE_FILE");
    if (file != nullptr && file[0] != '\0') {
        return {"--pinentry-mode", "loopback", "--passphrase-file", file};
    }
    if (batchMode) {
        return {"--pinentry-mode", "loopback"};
    }
    return {};
}

// "[GNUPG:] " lines go to status without the prefix; other non-empty lines become diagnostics,
// losing "gpg: " if they have it. So "gpg: no valid data" is kept as "no valid data".
void splitMessages(std::string_view errorOutput, GpgRunResult& result) {
    for (std::string_view line : splitLines(errorOutput)) {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.starts_with(StatusPrefix)) {
            result.status.emplace_back(line.substr(StatusPrefix.size()));
        } else if (!line.empty()) {
            result.diagnostics.emplace_back(
                line.starts_with(MessagePrefix) ? line.substr(MessagePrefix.size()) : line);
        }
    }
}

// Both ends of a pipe, closed on exec; the child gets the write end through a file action.
class Pipe {
  public:
    // Close-on-exec matters for the originals: a child that inherited a write end would itself
    // keep the pipe from reaching its end. The copies made by dup2 do not carry the flag.
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw PgpFailure(std::string("GnuPG (gpg) cannot be started."));
        }
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void closeRead() { closeEnd(readEnd); }
    void closeWrite() { closeEnd(writeEnd); }

    int readEnd = -1;
    int writeEnd = -1;

  private:
    // Setting the descriptor to -1 makes a second close harmless, so the destructor can run after
    // an early closeRead or closeWrite.
    static void closeEnd(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

// Reads the child's standard output and standard error until it has closed both.
void collect(Pipe& output, Pipe& errors, std::string& outputBytes, std::string& errorBytes) {
    // Both pipes are watched together because gpg blocks when either one fills; reading one to its
    // end first could leave both processes waiting.
    pollfd ends[2] = {{output.readEnd, POLLIN, 0}, {errors.readEnd, POLLIN, 0}};
    std::string* buffers[2] = {&outputBytes, &errorBytes};
    Pipe* pipes[2] = {&output, &errors};
    char chunk[65536];
    while (ends[0].fd >= 0 || ends[1].fd >= 0) {
        if (::poll(ends, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (ends[i].fd < 0 || ends[i].revents == 0) {
                continue;
            }
            // Read on any event, not just POLLIN: a hang-up is also reported here, and the read
            // then returns 0 for end of data.
            const ssize_t n = ::read(ends[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                buffers[i]->append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                pipes[i]->closeRead();
                // poll skips negative descriptors, and the loop ends once both are negative.
                ends[i].fd = -1;
            }
        }
    }
}

}  // namespace

// One entry per matching line, empty when the keyword stands alone, so a non-empty result means
// the keyword occurred.
std::vector<std::string> GpgRunResult::statusArguments(const std::string& keyword) const {
    std::vector<std::string> found;
    for (const std::string& line : status) {
        if (line == keyword) {
            // For keyword "KEY", the line "KEY" adds an empty string, "KEY 12 ab" adds "12 ab",
            // and "KEYS 12" is skipped because no space follows the keyword.
            found.emplace_back();
        } else if (line.size() > keyword.size() && line.starts_with(keyword) &&
                   line[keyword.size()] == ' ') {
            found.push_back(line.substr(keyword.size() + 1));
        }
    }
    return found;
}

// inputFd stays the caller's to close. Throws only when gpg cannot be started; a run that fails is
// reported through succeeded.
GpgRunResult runGpg(const std::vector<std::string>& arguments, int inputFd, bool batchMode) {
    // As with PGP 2.x, a conventional pass phrase is asked for each time, and no key server is
    // ever asked.
    std::vector<std::string> words{"gpg", "--batch",           "--no-tty",          "--status-fd",
                                   "2",   "--disable-dirmngr", "--no-symkey-cache", "--yes"};
    const std::vector<std::string> passphrase = passphraseArguments(batchMode);
    words.insert(words.end(), passphrase.cbegin(), passphrase.cend());
    words.insert(words.end(), arguments.cbegin(), arguments.cend());
    // These pointers refer into words, which must not change until the spawn is done. The list
    // ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    Pipe output;
    Pipe errors;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.writeEnd, STDERR_FILENO);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, "gpg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw PgpFailure(std::string("GnuPG (gpg) cannot be started."));
    }
    // The parent must drop its write ends, or the pipes would never report end of data and collect
    // would not return.
    output.closeWrite();
    errors.closeWrite();

    GpgRunResult result;
    std::string errorOutput;
    collect(output, errors, result.output, errorOutput);
    int status = 0;
    // Waiting comes after draining, since a child blocked on a full pipe cannot exit. An
    // interrupted wait is repeated.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    splitMessages(errorOutput, result);
    // Death by a signal counts as failure, as does a non-zero exit code.
    result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// A missing pass phrase is looked for first, in the status lines and in gpg's wording, because the
// last diagnostic may only describe its consequence. Otherwise that last line is the reason, with
// a fixed text when gpg said nothing.
std::string failureReason(const GpgRunResult& result) {
    const bool noPassphrase =
        !result.statusArguments("MISSING_PASSPHRASE").empty() ||
        std::any_of(result.diagnostics.cbegin(), result.diagnostics.cend(),
                    [](const std::string& m) {
                        return m.find("No passphrase given") != std::string::npos ||
                               m.find("Operation cancelled") != std::string::npos ||
                               m.find("batchmode - can't get input") != std::string::npos;
                    });
    if (noPassphrase) {
        return "no pass phrase was given.";
    }
    return result.diagnostics.empty() ? "GnuPG failed." : result.diagnostics.back();
}

}  // namespace nimbrel
