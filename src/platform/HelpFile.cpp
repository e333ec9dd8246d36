/*
 * Turns help text into a list of topics, each with its text reflowed for display. parse() first
 * gathers the raw lines under the latest topic line, then flowed() joins them into paragraphs;
 * load() adds reading the file as UTF-8. The lookups return pointers into the topic list, so these
 * last no longer than the HelpFile they came from.
 */
#include "platform/HelpFile.h"

#include <QFile>
#include <QRegularExpression>

namespace nimbrel {

namespace {

bool keptAsWritten(const QString& line) {
    return line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
}

// Joins the lines of each paragraph with a blank; kept lines and paragraph breaks stay.
QString flowed(const QStringList& lines) {
    QStringList out;
    QString paragraph;
    const auto endParagraph = [&] {
        if (!paragraph.isEmpty()) {
            out.append(paragraph);
            paragraph.clear();
        }
    };
    for (const QString& line : lines) {
        // Tested before keptAsWritten(), so a line of blanks alone is a break and not a kept line.
        if (line.trimmed().isEmpty()) {
            endParagraph();
            // Leading breaks are dropped and a run of them becomes one: "one", "two", "", "",
            // "three" gives "one two", "", "three".
            if (!out.isEmpty() && !out.last().isEmpty()) {
                out.append(QString());
            }
        } else if (keptAsWritten(line)) {
            endParagraph();
            out.append(line);
        } else {
            paragraph += (paragraph.isEmpty() ? QString() : QStringLiteral(" ")) + line.trimmed();
        }
    }
    endParagraph();
    while (!out.isEmpty() && out.last().isEmpty()) {
        out.removeLast();
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

HelpFile HelpFile::parse(const QString& text) {
    static const QRegularExpression topicLine(QStringLiteral("^\\.topic\\s+(\\d+)\\s*(.*)$"));
    HelpFile file;
    QList<QStringList> topicLines;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = topicLine.match(line);
        if (m.hasMatch()) {
            bool ok = false;
            const int context = m.captured(1).toInt(&ok);
            // A number too large for an int falls through, and its line becomes text of the topic
            // before it, if there is one.
            if (ok) {
                file.m_topics.append({context, m.captured(2).trimmed(), {}});
                topicLines.append(QStringList());
                continue;
            }
        }
        if (!topicLines.isEmpty()) {
            topicLines.last().append(line);
        }
    }
    for (qsizetype i = 0; i < file.m_topics.size(); ++i) {
        file.m_topics[i].text = flowed(topicLines.at(i));
    }
    return file;
}

std::optional<HelpFile> HelpFile::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return parse(QString::fromUtf8(f.readAll()));
}

const HelpTopic* HelpFile::contents() const {
    return m_topics.isEmpty() ? nullptr : &m_topics.first();
}

const HelpTopic* HelpFile::topic(int context) const {
    // With a duplicate number the earlier topic wins.
    for (const HelpTopic& t : m_topics) {
        if (t.context == context) {
            return &t;
        }
    }
    return nullptr;
}

}  // namespace nimbrel
