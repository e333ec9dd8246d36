#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace nimbrel {

// The program's help file: plain text in topics. A line ".topic N Title" starts the topic with
// context number N; the first topic is the contents. Lines before the first topic are ignored.
// Within a topic, lines that follow each other are one paragraph, so that it flows with the
// width of the window that shows it; an empty line ends a paragraph, and a line that starts with
// a blank or a tab stands on its own, as written (lists, examples, commands).
struct HelpTopic {
    int context = 0;
    QString title;
    QString text;  // one line per paragraph or kept line; paragraphs apart by an empty line
};

class HelpFile {
  public:
    static HelpFile parse(const QString& text);
    // std::nullopt when the file cannot be read.
    static std::optional<HelpFile> load(const QString& path);

    const QList<HelpTopic>& topics() const { return m_topics; }
    // The contents topic (the first one), or nullptr for a file without topics.
    const HelpTopic* contents() const;
    // The topic with that context number, or nullptr.
    const HelpTopic* topic(int context) const;

  private:
    QList<HelpTopic> m_topics;
};

}  // namespace nimbrel
