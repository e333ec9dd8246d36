// The two command-line parsers: the splitter that turns a PGP command line into arguments (any
// list of arguments, quoted by the standard rules, splits back into itself), and nimbrel-pgp's
// reading of PGP 2.x options.
#include "platform/ChildProcess.h"
#include "targets/FuzzSupport.h"
#include "tools/nimbrel-pgp/CommandLine.h"
#include "tools/nimbrel-pgp/PgpFailure.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

namespace {

// The standard quoting: in double quotes, backslashes doubled before a quote and at the end.
QString quoted(const QString& argument) {
    QString out = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"')) {
            out += QString(2 * backslashes + 1, QLatin1Char('\\'));
        } else {
            out += QString(backslashes, QLatin1Char('\\'));
        }
        backslashes = 0;
        out += c;
    }
    out += QString(2 * backslashes, QLatin1Char('\\'));
    return out + QLatin1Char('"');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(bytesOf(data, size));
    const QStringList split = splitCommandLine(text);
    QStringList requoted;
    for (const QString& argument : split) {
        requoted.append(quoted(argument));
    }
    NIMBREL_FUZZ_CHECK(splitCommandLine(requoted.join(QLatin1Char(' '))) == split);

    const QStringList words = text.split(QLatin1Char('\0'));
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(words.size()));
    for (const QString& word : words) {
        arguments.push_back(word.toStdString());
    }
    try {
        parseCommandLine(arguments);
    } catch (const PgpFailure& failure) {
        NIMBREL_FUZZ_CHECK(!failure.message().empty());
    }
    return 0;
}
