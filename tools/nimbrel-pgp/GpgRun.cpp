/*
 * Runs gpg as a child process and gathers what it wrote. runGpg builds the command line, connects
 * the pipes, spawns gpg and lets collect drain standard output and standard error together. When a
 * terminal may be asked, a QuestionAnswerer follows the status lines during that loop and sends
 * pass phrases back through a third pipe. After gpg has ended, splitMessages sorts the error
 * output into status lines and diagnostics, from which failureReason picks the text for a failed
 * run.
 */
#include "tools/nimbrel-pgp/GpgRun.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "tools/nimbrel-pgp/PgpFailure.h"
#include "tools/nimbrel-pgp/Terminal.h"
#include "tools/nimbrel-pgp/TextLines.h"

extern char** environ;

namespace nimbrel {

namespace {

// Status lines and ordinary messages share standard error, because gpg is run with --status-fd 2;
// this prefix tells them apart.
constexpr std::string_view StatusPrefix = "[GNUPG:] ";
constexpr std::string_view MessagePrefix = "gpg: ";
// The descriptor on which gpg reads the answers to its questions, when this program gives them.
constexpr int CommandFd = 3;
// Longer than any pass phrase gpg-agent takes.
constexpr std::size_t PassphraseCapacity = 1024;

// A variable that is set but empty counts as not set.
const char* passphraseFile() {
    const char* file = std::getenv("NIMBREL_PGP_PASSPHRASE_FILE");
    return file != nullptr && file[0] != '\0' ? file : nullptr;
}

// The order decides: a pass phrase file wins over the terminal, and the terminal over batch mode.
// Batch mode alone selects loopback without any source, so gpg fails instead of opening a pinentry
// window. With none of the three, gpg-agent asks in its usual way.
std::vector<std::string> passphraseArguments(bool batchMode, bool askOnTerminal) {
    if (const char* file = passphraseFile()) {
        return {"--pinentry-mode", "loopback", "--passphrase-file", file};
    }
    if (askOnTerminal) {
        return {"--pinentry-mode", "loopback", "--command-fd", std::to_string(CommandFd)};
    }
    if (batchMode) {
        return {"--pinentry-mode", "loopback"};
    }
    return {};
}

// Strips the prefixes and drops empty lines: "[GNUPG:] GET_BOOL x" becomes the status "GET_BOOL
// x", and "gpg: no data" the diagnostic "no data". A line with neither prefix is kept whole as a
// diagnostic.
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
    // Close-on-exec matters for end of file: if gpg inherited the write end of its own command
    // pipe, closing that end here would never look like the end of input to it.
    Pipe() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            throw PgpFailure(std::string("GnuPG (gpg) cannot be started."));
        }
        readEnd = ends[0];
        writeEnd = ends[1];
    }
    // Closes whatever is still open, also when an exception leaves runGpg halfway.
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    void closeRead() { closeEnd(readEnd); }
    // The read end under another number.
    void moveReadEnd() {
        // The search for a free number starts at 4, so the copy can never land on CommandFd again.
        const int moved = ::fcntl(readEnd, F_DUPFD_CLOEXEC, CommandFd + 1);
        if (moved < 0) {
            throw PgpFailure(std::string("GnuPG (gpg) cannot be started."));
        }
        closeRead();
        readEnd = moved;
    }
    void closeWrite() { closeEnd(writeEnd); }

    int readEnd = -1;
    int writeEnd = -1;

  private:
    // The -1 makes a second close harmless; otherwise it could hit an unrelated file that has been
    // given the same number since.
    static void closeEnd(int& fd) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

// Answers gpg's questions from its status lines as they come: a pass phrase it asks for is asked
// on the terminal. Anything else it might ask gets no answer but the end of its input, so that
// it never waits for one.
class QuestionAnswerer {
  public:
    QuestionAnswerer(Pipe& commands, const Terminal& terminal)
        : m_commands(commands), m_terminal(terminal) {}

    // Reads the status lines that errorBytes holds since the last call.
    void read(const std::string& errorBytes) {
        // Only complete lines are taken. If the buffer ends in "[GNUPG:] GET_HID", m_scanned stays
        // at the start of that line and the next call sees it whole. This needs the same buffer
        // each time, only ever appended to.
        for (;;) {
            const std::size_t end = errorBytes.find('\n', m_scanned);
            if (end == std::string::npos) {
                return;
            }
            std::string_view line(errorBytes.data() + m_scanned, end - m_scanned);
            m_scanned = end + 1;
            if (line.starts_with(StatusPrefix)) {
                statusLine(line.substr(StatusPrefix.size()));
            }
        }
    }

  private:
    void statusLine(std::string_view line) {
        if (line.starts_with("USERID_HINT ")) {
            // "USERID_HINT " is 12 characters long. The rest describes the key and is kept for the
            // prompt, as the question itself does not name it.
            m_keyHint = line.substr(12);
        } else if (line.starts_with("NEED_PASSPHRASE_SYM")) {
            // A conventional pass phrase belongs to no key, so an earlier hint must not be kept.
            m_keyHint.clear();
            m_newPassphrase = true;
        } else if (line == "GET_HIDDEN passphrase.enter") {
            answerPassphrase();
        } else if (line.starts_with("GET_")) {
            m_commands.closeWrite();
        }
    }

    void answerPassphrase() {
        // The extra byte leaves room for the newline even if the pass phrase fills the whole
        // capacity.
        std::string answer(PassphraseCapacity + 1, '\0');
        // Only encryption runs gpg here: a conventional pass phrase is a new one.
        const bool given =
            m_newPassphrase
                ? m_terminal.askNewPassphrase(answer.data(), PassphraseCapacity)
                : m_terminal.askPassphrase(m_keyHint, answer.data(), PassphraseCapacity);
        // With the pipe closed, gpg meets the end of its input and does not wait for an answer.
        if (!given) {
            m_commands.closeWrite();
            return;
        }
        // The newline takes the place of the terminating null: "abc" has length 3, gets '\n' at
        // index 3 and is sent as 4 bytes.
        const std::size_t length = std::strlen(answer.data());
        answer[length] = '\n';
        // gpg may have ended meanwhile; its closed input must not end this program.
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        struct sigaction previous = {};
        ::sigaction(SIGPIPE, &ignore, &previous);
        const char* next = answer.data();
        std::size_t left = length + 1;
        // A write may take only part of the answer, so the loop goes on with the rest. With
        // SIGPIPE ignored, a gpg that has gone away shows up as a failed write, which closes the
        // pipe.
        while (left > 0 && m_commands.writeEnd >= 0) {
            const ssize_t n = ::write(m_commands.writeEnd, next, left);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                m_commands.closeWrite();
                break;
            }
            next += n;
            left -= static_cast<std::size_t>(n);
        }
        ::sigaction(SIGPIPE, &previous, nullptr);
        std::memset(answer.data(), 0, answer.size());
    }

    Pipe& m_commands;
    const Terminal& m_terminal;
    // Offset in the error output just past the last complete line handled.
    std::size_t m_scanned = 0;
    std::string m_keyHint;
    bool m_newPassphrase = false;
};

// Reads the child's standard output and standard error until it has closed both.
void collect(Pipe& output, Pipe& errors, std::string& outputBytes, std::string& errorBytes,
             QuestionAnswerer* answerer) {
    // Both pipes are watched at once. Reading one to its end first could block for ever, with gpg
    // stuck writing to the other, full one.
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
            // Any event leads to a read, a hang-up included, since only the read tells remaining
            // data from the end.
            if (ends[i].fd < 0 || ends[i].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(ends[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                buffers[i]->append(chunk, static_cast<size_t>(n));
                // Questions must be answered while gpg is running, so the status lines are looked
                // at after each piece of standard error.
                if (i == 1 && answerer != nullptr) {
                    answerer->read(errorBytes);
                }
            } else if (n == 0 || errno != EINTR) {
                pipes[i]->closeRead();
                // poll skips negative descriptors; the loop ends when both are -1.
                ends[i].fd = -1;
            }
        }
    }
}

}  // namespace

// Matches whole keywords: "NEED_PASSPHRASE" does not find "NEED_PASSPHRASE_SYM 9", because '_'
// follows instead of a space. A line with no arguments adds an empty string, so a non-empty result
// means that the keyword occurred.
std::vector<std::string> GpgRunResult::statusArguments(const std::string& keyword) const {
    std::vector<std::string> found;
    for (const std::string& line : status) {
        if (line == keyword) {
            found.emplace_back();
        } else if (line.size() > keyword.size() && line.starts_with(keyword) &&
                   line[keyword.size()] == ' ') {
            found.push_back(line.substr(keyword.size() + 1));
        }
    }
    return found;
}

// Blocks until gpg has ended. It throws when gpg cannot be started; a gpg that ran and failed is
// reported through succeeded, so callers have to check it.
GpgRunResult runGpg(const std::vector<std::string>& arguments, int inputFd, bool batchMode,
                    const Terminal* terminal) {
    // A null terminal rules out questions, whatever batchMode says.
    const bool askOnTerminal =
        !batchMode && passphraseFile() == nullptr && terminal != nullptr && terminal->interactive();
    // As with PGP 2.x, a conventional pass phrase is asked for each time, and no key server is
    // ever asked.
    std::vector<std::string> words{"gpg", "--batch",           "--no-tty",          "--status-fd",
                                   "2",   "--disable-dirmngr", "--no-symkey-cache", "--yes"};
    const std::vector<std::string> passphrase = passphraseArguments(batchMode, askOnTerminal);
    words.insert(words.end(), passphrase.cbegin(), passphrase.cend());
    words.insert(words.end(), arguments.cbegin(), arguments.cend());
    // These pointers lead into words, which must not change or go away before the spawn. The list
    // has to end with a null pointer.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    Pipe output;
    Pipe errors;
    Pipe commands;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made in the child lose the close-on-exec flag, so gpg keeps descriptors 0, 1 and
    // 2 while the pipe ends they came from are closed.
    posix_spawn_file_actions_adddup2(&actions, inputFd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.writeEnd, STDERR_FILENO);
    if (askOnTerminal) {
        // A descriptor given its own number keeps its close-on-exec flag.
        if (commands.readEnd == CommandFd) {
            commands.moveReadEnd();
        }
        posix_spawn_file_actions_adddup2(&actions, commands.readEnd, CommandFd);
    }
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, "gpg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw PgpFailure(std::string("GnuPG (gpg) cannot be started."));
    }
    // The parent must give up its own write ends, or collect would never see the end of either
    // stream.
    output.closeWrite();
    errors.closeWrite();
    commands.closeRead();
    if (!askOnTerminal) {
        commands.closeWrite();
    }

    GpgRunResult result;
    std::string errorOutput;
    std::optional<QuestionAnswerer> answerer;
    if (askOnTerminal) {
        answerer.emplace(commands, *terminal);
    }
    collect(output, errors, result.output, errorOutput, answerer ? &*answerer : nullptr);
    int status = 0;
    // The wait comes after the pipes are drained, since gpg could not end while blocked on a full
    // one. A signal that interrupts the wait only repeats it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    splitMessages(errorOutput, result);
    // A gpg killed by a signal has no exit status and counts as failed.
    result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

// Meant for a run that did not succeed. A missing pass phrase is looked for first, in the status
// lines and in the message texts, and takes precedence over the last diagnostic, which may name
// only a consequence.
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
