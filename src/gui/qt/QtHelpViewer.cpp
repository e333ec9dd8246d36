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

  private:
    // Help asked for from a modal dialog (Transfer Options, Web Browser Options) would be
    // blocked behind it like every other window; it is shown modal itself then, over the
    // dialog, and usable until Escape or its close button returns to the dialog. Each opening
    // also puts it wholly on the screen of the window it was asked from.
    void showBesideTheActiveWindow() {
        const QWidget* modal = QApplication::activeModalWidget();
        const Qt::WindowModality modality =
            modal != nullptr && modal != this ? Qt::ApplicationModal : Qt::NonModal;
        if (windowModality() != modality) {
            hide();  // the modality of a shown window cannot change
            setWindowModality(modality);
        }
        const QWidget* from = modal != nullptr ? modal : QApplication::activeWindow();
        QScreen* screen = from != nullptr ? from->screen() : QGuiApplication::primaryScreen();
        if (!isVisible() && screen != nullptr) {
            const QRect area = screen->availableGeometry();
            // Room is left for the window manager's frame and title bar.
            resize(std::min(width(), area.width() - 20), std::min(height(), area.height() - 60));
            move(area.center() - rect().center());
        }
        show();
        raise();
        activateWindow();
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
