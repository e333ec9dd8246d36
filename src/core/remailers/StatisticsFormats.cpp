#include "core/remailers/StatisticsFormats.h"

#include "core/state/AppState.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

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

// Only printable ASCII is taken from a page: a control character would end a line early in
// the files written, or put a second recipient behind a remailer's address.
bool isPrintableAscii(const QString& line) {
    return std::all_of(line.begin(), line.end(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
}

QString printableOnly(const QString& text) {
    QString kept;
    for (QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            kept += c;
        }
    }
    return kept;
}

QByteArray joinedFile(const QStringList& lines) {
    return (lines.join(CRLF) + CRLF).toLatin1();
}

ConvertedFile failure(const QString& error) {
    ConvertedFile file;
    file.error = error;
    return file;
}

// " (lines 38, 41)" for the first few numbers, and how many more there are.
QString lineNumbers(const QList<int>& numbers, int total) {
    QStringList shown;
    for (int number : numbers) {
        shown.append(QString::number(number));
    }
    QString text = (total == 1 ? QStringLiteral(" (line ") : QStringLiteral(" (lines ")) +
                   shown.join(QStringLiteral(", "));
    if (total > numbers.size()) {
        text += QStringLiteral(" and %1 more").arg(total - numbers.size());
    }
    return text + u')';
}

void skipLine(ConvertedFile& file, qsizetype index) {
    if (file.skippedLines.size() < ConvertedFile::ShownSkippedLines) {
        file.skippedLines.append(int(index + 1));
    }
    ++file.skipped;
}

// The file of the lines read; an error when none was, which names the lines left out.
ConvertedFile finished(ConvertedFile& file, const QStringList& lines, const QString& noLines,
                       const QString& noneReadable) {
    if (file.count == 0) {
        return failure(file.skipped == 0
                           ? noLines
                           : noneReadable + lineNumbers(file.skippedLines, file.skipped));
    }
    file.content = joinedFile(lines);
    return file;
}

// "5:49" (minutes and seconds), "1:10:43" (hours too), ":34" or "48" (seconds alone), as
// H:MM:SS; "" for anything else.
QString normalisedLatency(const QString& text) {
    static const QRegularExpression clock(
        QStringLiteral("^(?:(?:(\\d{1,3}):)?(\\d{1,2}))?:(\\d\\d)$"));
    static const QRegularExpression seconds(QStringLiteral("^\\d{1,4}$"));
    if (seconds.match(text).hasMatch()) {
        const int total = text.toInt();
        return QStringLiteral("%1:%2:%3")
            .arg(total / 3600)
            .arg(total / 60 % 60, 2, 10, QLatin1Char('0'))
            .arg(total % 60, 2, 10, QLatin1Char('0'));
    }
    const QRegularExpressionMatch match = clock.match(text);
    if (!match.hasMatch()) {
        return QString();
    }
    const QString hours = match.captured(1).isEmpty() ? QStringLiteral("0") : match.captured(1);
    const QString minutes = match.captured(2).isEmpty() ? QStringLiteral("0") : match.captured(2);
    return hours + u':' + minutes.rightJustified(2, u'0') + u':' + match.captured(3);
}

// "99.5%", "100.00%"; a pinger that has not seen a new remailer long enough prints a negative
// figure, which is shown as it stands when it fits the column.
bool isUpTime(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^-?\\d{1,3}(?:\\.\\d{1,2})?%$"));
    return text.size() <= UpTimeColumnWidth && pattern.match(text).hasMatch();
}

// An address a remailer can be sent to: nothing the address syntax of a mail header would read
// as a second address or a name.
bool isRemailerAddress(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral("^[^@\\s<>\"(),;\\\\]+@[^@\\s<>\"(),;\\\\]+$"));
    return pattern.match(text).hasMatch();
}

struct Word {
    qsizetype begin;
    qsizetype end;
};

QList<Word> wordsOf(const QString& line) {
    QList<Word> words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && line.at(i) == u' ') {
            ++i;
        }
        const qsizetype begin = i;
        while (i < line.size() && line.at(i) != u' ') {
            ++i;
        }
        if (i > begin) {
            words.append({begin, i});
        }
    }
    return words;
}

// The history between the address and the latency. Each position is one day, so its blanks
// are kept: the pingers print it in a column of its own that ends one latency column before
// the latency's end, and it is read from there; a row laid out otherwise gives the text from
// its first mark to its last.
QString historyOf(const QString& line, qsizetype addressEnd, qsizetype latencyBegin,
                  qsizetype latencyEnd) {
    const qsizetype historyEnd = latencyEnd - (LatencyColumnWidth + 1);
    const qsizetype historyBegin = historyEnd - HistoryWidth;
    if (historyBegin > addressEnd && historyEnd <= latencyBegin) {
        return line.mid(historyBegin, HistoryWidth);
    }
    return line.mid(addressEnd, latencyBegin - addressEnd).trimmed().left(HistoryWidth);
}

// One table row in the fixed columns: name in 1-9, address in 10-42, history in 43-55,
// latency and up time in 56-71.
QString tableRow(const QString& name, const QString& address, const QString& history,
                 const QString& latency, const QString& upTime) {
    return name.left(8).leftJustified(9) + address.leftJustified(AddressColumnWidth) +
           history.leftJustified(HistoryWidth + 1) + latency.rightJustified(LatencyColumnWidth) +
           u' ' + upTime.rightJustified(UpTimeColumnWidth);
}

enum class RowVerdict { Read, Unreadable, TooWide };

RowVerdict readRow(const QString& line, QString& row) {
    if (!isPrintableAscii(line)) {
        return RowVerdict::Unreadable;
    }
    const QList<Word> words = wordsOf(line);
    if (words.size() < 4) {
        return RowVerdict::Unreadable;
    }
    const auto text = [&line](const Word& word) {
        return line.mid(word.begin, word.end - word.begin);
    };
    const Word& addressWord = words.at(1);
    const Word& latencyWord = words.at(words.size() - 2);
    const QString address = text(addressWord);
    const QString latency = normalisedLatency(text(latencyWord));
    const QString upTime = text(words.last());
    if (latency.isEmpty() || latency.size() > LatencyColumnWidth || !isUpTime(upTime) ||
        !isRemailerAddress(address)) {
        return RowVerdict::Unreadable;
    }
    if (address.size() > AddressColumnWidth) {
        return RowVerdict::TooWide;
    }
    row = tableRow(text(words.first()), address,
                   historyOf(line, addressWord.end, latencyWord.begin, latencyWord.end), latency,
                   upTime);
    return RowVerdict::Read;
}

}  // namespace

ConvertedFile ConvertCapabilityList(const QByteArray& published) {
    // Pingers write double quotes; some lists use single ones, or leave out the semicolon.
    static const QRegularExpression shape(
        QStringLiteral("^\\$remailer\\{([\"'])([^\"'{}]+)\\1\\}\\s*=\\s*([\"'])(<[^<>\\s\"']+>[^\"'"
                       "]*)\\3\\s*;?$"));
    QStringList lines{
        QStringLiteral("# remailer capabilities: address, then the features it "
                       "supports")};
    ConvertedFile file;
    const QStringList input = publishedLines(published);
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QString line = input.at(i).trimmed();
        if (!line.startsWith(QLatin1String("$remailer"))) {
            continue;
        }
        const QRegularExpressionMatch match = shape.match(line);
        if (!isPrintableAscii(line) || !match.hasMatch()) {
            skipLine(file, i);
            continue;
        }
        lines.append(QStringLiteral("$remailer{\"") + match.captured(2) +
                     QStringLiteral("\"} = \"") + match.captured(4) + QStringLiteral("\";"));
    }
    file.count = int(lines.size() - 1);
    return finished(file, lines, QStringLiteral("the capability list holds no $remailer lines"),
                    QStringLiteral("the capability list holds no $remailer line that can be "
                                   "read"));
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
    const QString date = printableOnly(input.at(i)).trimmed().mid(12).trimmed();
    while (i < input.size() && !(input.at(i).contains(QLatin1String("latency")) &&
                                 input.at(i).contains(QLatin1String("uptime")))) {
        ++i;
    }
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
        QString row;
        switch (readRow(input.at(i), row)) {
            case RowVerdict::Read:
                lines.append(row);
                ++file.count;
                break;
            case RowVerdict::TooWide:
                ++file.tooWide;
                break;
            case RowVerdict::Unreadable:
                skipLine(file, i);
                break;
        }
    }
    return finished(file, lines, QStringLiteral("the statistics table lists no remailers"),
                    QStringLiteral("the statistics table lists no remailer that can be read"));
}

QString SkippedLinesText(const ConvertedFile& file) {
    return file.skipped == 0 ? QString() : lineNumbers(file.skippedLines, file.skipped);
}

}  // namespace nimbrel
