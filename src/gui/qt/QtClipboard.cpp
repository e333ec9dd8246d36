#include "gui/qt/QtClipboard.h"

#include "core/text/BodyText.h"
#include "platform/EventWait.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace nimbrel {

namespace {

// Text on the clipboard that notes when it has been fetched.
class FetchedText : public QMimeData {
  public:
    FetchedText(const QString& text, std::shared_ptr<bool> fetched)
        : m_fetched(std::move(fetched)) {
        setText(text);
    }

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        *m_fetched = true;
        return QMimeData::retrieveData(mimeType, type);
    }

  private:
    std::shared_ptr<bool> m_fetched;
};

constexpr std::chrono::milliseconds FetchPoll{10};

}  // namespace

void QtClipboard::clear() {
    QGuiApplication::clipboard()->clear();
}

// The message keeps CR LF line ends, but text on the X clipboard ends its lines in LF alone: a
// program that pastes CR LF takes each CR for a line break of its own (Thunderbird's plain-text
// composer doubles every line).
void QtClipboard::setText(const QString& text) {
    m_fetched = std::make_shared<bool>(false);
    // The clipboard owns the data from here on.
    QGuiApplication::clipboard()->setMimeData(new FetchedText(crlfToDocument(text), m_fetched));
}

QString QtClipboard::text() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText() ? data->text() : QString();
}

bool QtClipboard::waitUntilFetched(std::chrono::milliseconds limit) {
    const std::shared_ptr<bool> fetched = m_fetched;
    if (!fetched) {
        return false;
    }
    QTimer poll;
    poll.start(FetchPoll);
    EventWait wait([&fetched] { return *fetched; });
    wait.wakeOn(&poll, &QTimer::timeout);
    return wait.run(QDeadlineTimer(limit));
}

}  // namespace nimbrel
