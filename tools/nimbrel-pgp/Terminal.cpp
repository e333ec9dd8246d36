/*
 * Writes the program's messages and results to the standard streams and reads yes/no answers. Each
 * public method that prints also flushes, because a caller may go on to exec or _exit, which drop
 * whatever stdio still holds.
 */
#include "tools/nimbrel-pgp/Terminal.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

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
