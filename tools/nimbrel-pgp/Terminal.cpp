#include "tools/nimbrel-pgp/Terminal.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/pgp/PgpDiagnosticPrefix.h"
#include "tools/nimbrel-pgp/TextLines.h"

namespace nimbrel {

namespace {

// An empty view may have no data at all, which fwrite must not be given.
void write(std::FILE* stream, std::string_view text) {
    if (!text.empty()) {
        std::fwrite(text.data(), 1, text.size(), stream);
    }
}

void writeLine(std::FILE* stream, std::string_view prefix, std::string_view text) {
    write(stream, prefix);
    write(stream, text);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// The terminal's settings while a pass phrase is read with the echo off, for a signal that ends
// the program meanwhile: the terminal must not be left silent.
termios savedSettings;

extern "C" void restoreTerminalAndDie(int signal) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Asks the question and reads one line from the terminal with its echo off, into buffer; false
// when the input ended before a line did.
bool readHiddenLine(std::string_view question, char* buffer, std::size_t capacity) {
    termios quiet = {};
    if (::tcgetattr(STDIN_FILENO, &savedSettings) != 0) {
        return false;
    }
    quiet = savedSettings;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
    struct sigaction restoring = {};
    restoring.sa_handler = restoreTerminalAndDie;
    struct sigaction previous[std::size(EndingSignals)] = {};
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
        ::sigaction(EndingSignals[i], &restoring, &previous[i]);
    }
    // The echo goes off before the question is shown, so that whoever watches the terminal
    // knows what the answer is when it comes.
    bool read = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    std::size_t length = 0;
    if (read) {
        write(stderr, question);
        std::fflush(stderr);
        for (;;) {
            char c = 0;
            const ssize_t n = ::read(STDIN_FILENO, &c, 1);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                read = false;
                break;
            }
            if (c == '\n' || c == '\r') {
                break;
            }
            // What does not fit is dropped, as a terminal's line editor would.
            if (length + 1 < capacity) {
                buffer[length++] = c;
            }
        }
    }
    buffer[length] = '\0';
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedSettings);
    for (std::size_t i = 0; i < std::size(EndingSignals); ++i) {
        ::sigaction(EndingSignals[i], &previous[i], nullptr);
    }
    // The Enter key was not echoed either.
    std::fputc('\n', stderr);
    std::fflush(stderr);
    return read;
}

}  // namespace

// The question goes out on standard error and the answer comes in on standard input, so
// redirecting either one makes confirm answer no without asking.
Terminal::Terminal(bool batchMode)
    : m_interactive(!batchMode && isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {}

bool Terminal::confirm(std::string_view question) const {
    if (!m_interactive) {
        return false;
    }
    write(stderr, question);
    std::fflush(stderr);
    char answer[64] = {};
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        return false;
    }
    // The line feed that fgets keeps is trimmed off, so "Yes\n" ends up as "yes". The copy is
    // needed because trimmed returns a view.
    std::string reply(trimmed(answer));
    std::transform(reply.begin(), reply.end(), reply.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return reply == "y" || reply == "yes";
}

bool Terminal::askPassphrase(std::string_view keyHint, char* buffer, std::size_t capacity) const {
    if (!m_interactive || capacity == 0) {
        return false;
    }
    if (keyHint.empty()) {
        write(stderr, "\nYou need a pass phrase to decrypt this file.\n");
    } else {
        const std::size_t blank = keyHint.find(' ');
        const std::string_view keyId = keyHint.substr(0, blank);
        const std::string_view userId =
            blank == std::string_view::npos ? std::string_view() : keyHint.substr(blank + 1);
        write(stderr, "\nYou need a pass phrase to unlock your secret key.\nKey for user ID \"");
        write(stderr, userId);
        write(stderr, "\", key ID ");
        write(stderr, keyId.substr(keyId.size() > 8 ? keyId.size() - 8 : 0));
        write(stderr, ".\n");
    }
    return readHiddenLine("\nEnter pass phrase: ", buffer, capacity);
}

bool Terminal::askNewPassphrase(char* buffer, std::size_t capacity) const {
    if (!m_interactive || capacity == 0) {
        return false;
    }
    write(stderr, "\nYou need a pass phrase to encrypt the file.\n");
    if (!readHiddenLine("Enter pass phrase: ", buffer, capacity)) {
        return false;
    }
    std::string again(capacity, '\0');
    const bool same =
        readHiddenLine("Enter same pass phrase again: ", again.data(), again.size()) &&
        std::strcmp(buffer, again.c_str()) == 0;
    std::memset(again.data(), 0, again.size());
    if (!same) {
        std::memset(buffer, 0, capacity);
        note(std::string_view("Error: Pass phrases were different."));
    }
    return same;
}

void Terminal::note(std::string_view text) {
    writeLine(stderr, {}, text);
}

void Terminal::diagnose(std::string_view text) {
    // Every piece gets its own prefix, including the empty one after a final line feed: "a\n"
    // prints two lines.
    for (const std::string_view line : splitLines(text)) {
        writeLine(stderr, PgpDiagnosticPrefix, line);
    }
}

void Terminal::say(std::string_view text) {
    writeLine(stdout, {}, text);
}

void Terminal::show(std::string_view bytes) {
    write(stdout, bytes);
    std::fflush(stdout);
}

bool batchRequestedByEnvironment() {
    const char* value = std::getenv("NIMBREL_PGP_BATCH");
    return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
}

}  // namespace nimbrel
