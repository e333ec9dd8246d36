#include "gui/qt/QtHelpViewer.h"

#include "platform/HelpFile.h"
#include "platform/Prompts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace nimbrel {

class HelpWindow : public QWidget {
  public:
    HelpWindow() {
        setObjectName(QStringLiteral("HelpWindow"));
        // Help is no document of its own: it must not keep the program running once the main
        // window has closed.
        setAttribute(Qt::WA_QuitOnClose, false);
        resize(640, 420);
        auto* layout = new QHBoxLayout(this);
        m_topicList = new QListWidget(this);
        m_topicList->setObjectName(QStringLiteral("HelpTopics"));
        m_topicList->setMaximumWidth(200);
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(QStringLiteral("HelpText"));
        m_text->setReadOnly(true);
        layout->addWidget(m_topicList);
        layout->addWidget(m_text, 1);
        QObject::connect(m_topicList, &QListWidget::currentRowChanged, this, &HelpWindow::showRow);
    }

    void showFile(const QString& path, HelpCommand command, int context) {
        const std::optional<HelpFile> file = HelpFile::load(path);
        m_file = file.value_or(HelpFile{});
        setWindowTitle(programTitle() + QStringLiteral(" Help"));
        m_topicList->clear();
        for (const HelpTopic& t : m_file.topics()) {
            m_topicList->addItem(t.title);
        }
        const HelpTopic* wanted =
            command == HelpCommand::Contents ? m_file.contents() : m_file.topic(context);
        if (!file) {
            m_text->setPlainText(QStringLiteral("The help file %1 could not be opened.").arg(path));
        } else if (wanted == nullptr) {
            m_text->setPlainText(
                QStringLiteral("The help file has no topic for context %1.").arg(context));
        } else {
            m_topicList->setCurrentRow(static_cast<int>(wanted - m_file.topics().constData()));
            showRow(m_topicList->currentRow());
        }
        showBesideTheActiveWindow();
    }

  protected:
    // Escape closes help, as it closes the program's dialogs.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    // The dialog help was asked from goes: help stays open on its own, and is not destroyed
    // with the dialog it was lent to.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Hide) {
            const bool shown = isVisible();
            parentWidget()->removeEventFilter(this);
            setParent(nullptr, Qt::Window);
            setVisible(shown);
        }
        return QWidget::eventFilter(watched, event);
    }

  private:
    // Help asked for from a modal dialog (Transfer Options, Web Browser Options...) would be
    // blocked behind it like every other window. It becomes a window of that dialog instead,
    // which the dialog does not block, and opens beside it: both stay usable, and the dialog's
    // buttons stay in sight. Each opening puts it wholly on the screen it was asked from.
    void showBesideTheActiveWindow() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == this) {
            modal = nullptr;
        }
        QWidget* owner = modal;
        if (parentWidget() != owner) {
            if (parentWidget() != nullptr) {
                parentWidget()->removeEventFilter(this);
            }
            setParent(owner, Qt::Window);
            if (owner != nullptr) {
                owner->installEventFilter(this);
            }
        }
        const QWidget* from = modal != nullptr ? modal : QApplication::activeWindow();
        QScreen* screen = from != nullptr ? from->screen() : QGuiApplication::primaryScreen();
        if (!isVisible() && screen != nullptr) {
            const QRect area = screen->availableGeometry();
            // Room is left for the window manager's frame and title bar.
            resize(std::min(width(), area.width() - 20), std::min(height(), area.height() - 60));
            move(modal != nullptr ? besideOf(modal->frameGeometry(), area)
                                  : area.center() - rect().center());
        }
        show();
        raise();
        activateWindow();
    }

    // Right of the dialog where the screen has room, else left of it, else as far from its
    // buttons as the screen allows.
    QPoint besideOf(const QRect& dialog, const QRect& area) const {
        const int wanted = frameGeometry().width();
        int x = dialog.right() + 1;
        if (x + wanted > area.x() + area.width()) {
            x = dialog.left() - wanted >= area.left() ? dialog.left() - wanted
                                                      : area.x() + area.width() - wanted;
        }
        const int y = std::clamp(dialog.top(), area.top(),
                                 std::max(area.top(), area.y() + area.height() - height() - 40));
        return {std::max(area.left(), x), y};
    }

    void showRow(int row) {
        if (row >= 0 && row < m_file.topics().size()) {
            m_text->setPlainText(m_file.topics().at(row).text);
        }
    }

    HelpFile m_file;
    QListWidget* m_topicList;
    QPlainTextEdit* m_text;
};

QtHelpViewer::QtHelpViewer() = default;
QtHelpViewer::~QtHelpViewer() = default;

void QtHelpViewer::showHelp(const QString& helpFile, HelpCommand command, int context) {
    if (!m_window) {
        m_window = std::make_unique<HelpWindow>();
    }
    m_window->showFile(helpFile, command, context);
}

QWidget* QtHelpViewer::window() const {
    return m_window.get();
}

}  // namespace nimbrel
