#include "tools/nimbrel-pgp/Terminal.h"

#include <unistd.h>

#include <QByteArray>
#include <cstdio>

#include "core/pgp/PgpDiagnostics.h"

namespace nimbrel {

namespace {

void writeLine(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

}  // namespace

Terminal::Terminal(bool batchMode)
    : m_interactive(!batchMode && isatty(STDIN_FILENO) && isatty(STDERR_FILENO)) {}

bool Terminal::confirm(const QString& question) const {
    if (!m_interactive) {
        return false;
    }
    const QByteArray prompt = question.toLocal8Bit();
    std::fwrite(prompt.constData(), 1, static_cast<size_t>(prompt.size()), stderr);
    std::fflush(stderr);
    char answer[64] = {};
    if (std::fgets(answer, sizeof answer, stdin) == nullptr) {
        return false;
    }
    const QString reply = QString::fromLocal8Bit(answer).trimmed().toLower();
    return reply == QLatin1String("y") || reply == QLatin1String("yes");
}

void Terminal::note(const QString& text) {
    writeLine(stderr, text);
}

void Terminal::diagnose(const QString& text) {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        writeLine(stderr, QLatin1String(PgpDiagnosticPrefix) + line);
    }
}

void Terminal::say(const QString& text) {
    writeLine(stdout, text);
}

void Terminal::show(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

bool batchRequestedByEnvironment() {
    const QByteArray value = qgetenv("NIMBREL_PGP_BATCH");
    return !value.isEmpty() && value != "0";
}

}  // namespace nimbrel
