#include "platform/HelpFile.h"

#include <QFile>
#include <QRegularExpression>

namespace nimbrel {

HelpFile HelpFile::parse(const QString& text) {
    static const QRegularExpression topicLine(QStringLiteral("^\\.topic\\s+(\\d+)\\s*(.*)$"));
    HelpFile file;
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = topicLine.match(line);
        if (m.hasMatch()) {
            bool ok = false;
            const int context = m.captured(1).toInt(&ok);
            if (ok) {
                file.m_topics.append({context, m.captured(2).trimmed(), {}});
                continue;
            }
        }
        if (!file.m_topics.isEmpty()) {
            file.m_topics.last().text += line + QLatin1Char('\n');
        }
    }
    for (HelpTopic& t : file.m_topics) {
        t.text = t.text.trimmed();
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
    for (const HelpTopic& t : m_topics) {
        if (t.context == context) {
            return &t;
        }
    }
    return nullptr;
}

}  // namespace nimbrel
