/*
 * Turns downloaded text into the bytes of the program's own files. Both converters split the input
 * into lines, test the relevant ones against a strict shape and append the accepted ones to a list
 * that already holds its heading, which is then joined with CRLF. Nothing is written to disk here.
 * A failure drops the lines gathered so far, so the caller has to look at error before it uses
 * content or the counts.
 */
#include "core/remailers/StatisticsFormats.h"

#include "core/state/AppState.h"

#include <QRegularExpression>
#include <QStringList>

namespace nimbrel {

namespace {

// The published lists are plain ASCII; one byte is one character, as the program's own files
// are read, so no byte sequence can shift a column or fail to decode.
QStringList publishedLines(const QByteArray& published) {
    QStringList lines = QString::fromLatin1(published).split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
    }
    return lines;
}

QByteArray joinedFile(const QStringList& lines) {
    return (lines.join(CRLF) + CRLF).toLatin1();
}

ConvertedFile failure(const QString& error) {
    ConvertedFile file;
    file.error = error;
    return file;
}

QString atLine(qsizetype index) {
    return QStringLiteral(" (line %1)").arg(index + 1);
}

// "5:49" (minutes and seconds) or "1:10:43" (hours too), as H:MM:SS; "" for anything else.
QString normalisedLatency(const QString& text) {
    // Missing hours become 0 and minutes are padded to two digits: "5:49" gives "0:05:49", while
    // "1:10:43" stays as it is. The empty result is also how ConvertStatisticsTable recognises a
    // malformed row.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:(\\d{1,3}):)?(\\d{1,2}):(\\d\\d)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch()) {
        return QString();
    }
    const QString hours = match.captured(1).isEmpty() ? QStringLiteral("0") : match.captured(1);
    return hours + u':' + match.captured(2).rightJustified(2, u'0') + u':' + match.captured(3);
}

bool isUpTime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,3}(?:\\.\\d{1,2})?%$"));
    return pattern.match(text).hasMatch();
}

// One table row in the fixed columns: name in 1-9, address in 10-42, history in 43-55,
// latency and up time in 56-71.
QString tableRow(const QStringList& words, const QString& latency) {
    // The first two and last two words have fixed meanings, so what lies between is the history:
    // six words give mid(2, 2), four give an empty history. Name and history are cut one short of
    // their columns to leave a blank behind them. leftJustified does not cut the address, so the
    // caller must first turn away one wider than its column.
    const QString history = words.mid(2, words.size() - 4).join(u' ');
    return words.at(0).left(8).leftJustified(9) + words.at(1).leftJustified(AddressColumnWidth) +
           history.left(12).leftJustified(13) + latency.rightJustified(LatencyColumnWidth) + u' ' +
           words.last().rightJustified(UpTimeColumnWidth);
}

}  // namespace

ConvertedFile ConvertCapabilityList(const QByteArray& published) {
    static const QRegularExpression shape(
        QStringLiteral("^\\$remailer\\{\"[^\"]+\"\\}\\s*=\\s*\"<[^<>\\s]+>[^\"]*\";$"));
    QStringList lines{
        QStringLiteral("# remailer capabilities: address, then the features it "
                       "supports")};
    const QStringList input = publishedLines(published);
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QString line = input.at(i).trimmed();
        if (!line.startsWith(QLatin1String("$remailer"))) {
            continue;
        }
        if (!shape.match(line).hasMatch()) {
            return failure(QStringLiteral("the capability list has a malformed $remailer line") +
                           atLine(i));
        }
        lines.append(line);
    }
    // The heading is already in the list, so a size of 1 means that no line was accepted; the
    // count below leaves it out for the same reason.
    if (lines.size() == 1) {
        return failure(QStringLiteral("the capability list holds no $remailer lines"));
    }
    ConvertedFile file;
    file.count = int(lines.size() - 1);
    file.content = joinedFile(lines);
    return file;
}

ConvertedFile ConvertStatisticsTable(const QByteArray& published) {
    const QStringList input = publishedLines(published);
    qsizetype i = 0;
    while (i < input.size() && !input.at(i).trimmed().startsWith(QLatin1String("Last update:"))) {
        ++i;
    }
    if (i == input.size()) {
        return failure(QStringLiteral("the statistics table has no \"Last update:\" line"));
    }
    const QString date = input.at(i).trimmed().mid(12).trimmed();
    while (i < input.size() && !(input.at(i).contains(QLatin1String("latency")) &&
                                 input.at(i).contains(QLatin1String("uptime")))) {
        ++i;
    }
    // The bounds test covers both a heading that was not found and one on the last line, and it
    // keeps at(i + 1) in range.
    if (i + 1 >= input.size() || !input.at(i + 1).trimmed().startsWith(QLatin1String("---"))) {
        return failure(QStringLiteral("the statistics table has no column headings"));
    }

    QStringList lines{
        QStringLiteral(" Last Updated - ") + date,
        QStringLiteral("name     address                           history      latency  uptime"),
        QString(71, u'-'),
    };
    ConvertedFile file;
    for (i += 2; i < input.size() && !input.at(i).trimmed().isEmpty(); ++i) {
        const QStringList words = input.at(i).simplified().split(u' ');
        const QString latency =
            words.size() >= 4 ? normalisedLatency(words.at(words.size() - 2)) : QString();
        // The latency test has to come first: a row of fewer than four words has an empty latency,
        // which ends the evaluation before at(1) could run past a one-word row.
        if (latency.isEmpty() || !isUpTime(words.last()) || !words.at(1).contains(u'@')) {
            return failure(QStringLiteral("the statistics table has a malformed row") + atLine(i));
        }
        // An address of 33 characters still fits, one of 34 does not. Skipped rows do not raise
        // count, so a table with no other rows ends in the error below.
        if (words.at(1).size() > AddressColumnWidth) {
            ++file.skipped;
            continue;
        }
        lines.append(tableRow(words, latency));
        ++file.count;
    }
    if (file.count == 0) {
        return failure(QStringLiteral("the statistics table lists no remailers"));
    }
    file.content = joinedFile(lines);
    return file;
}

}  // namespace nimbrel
