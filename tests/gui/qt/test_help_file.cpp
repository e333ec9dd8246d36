// The help file's topics and the help window that shows them.

#include "gui/qt/QtHelpViewer.h"
#include "platform/HelpFile.h"

#include <QDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

using namespace nimbrel;

class TestHelpFile : public QObject {
    Q_OBJECT

  private slots:
    void parsesTopics() {
        const HelpFile file = HelpFile::parse(QStringLiteral(
            "preamble is ignored\n.topic 0 Contents\r\nsee below\n.topic 10 Mail\nmail "
            "text\n\n.topicx 3 not a topic\n.topic 5   Web  \nweb text"));
        QCOMPARE(file.topics().size(), 3);
        QCOMPARE(file.contents()->title, QStringLiteral("Contents"));
        QCOMPARE(file.contents()->text, QStringLiteral("see below"));
        QCOMPARE(file.topic(10)->text, QStringLiteral("mail text\n\n.topicx 3 not a topic"));
        QCOMPARE(file.topic(5)->title, QStringLiteral("Web"));
        QCOMPARE(file.topic(5)->text, QStringLiteral("web text"));
        QCOMPARE(file.topic(3), nullptr);
        QCOMPARE(HelpFile::parse(QStringLiteral("no topics")).contents(), nullptr);
        QVERIFY(!HelpFile::load(QStringLiteral("/nonexistent/NIMBREL.HLP")).has_value());
    }

    // The shipped help file has the contents and the topics the options dialogs open.
    void shippedFileHasItsTopics() {
        const std::optional<HelpFile> file = HelpFile::load(shippedHelpFile());
        QVERIFY(file.has_value());
        QCOMPARE(file->contents()->context, 0);
        QVERIFY(file->topic(5) != nullptr);
        QVERIFY(file->topic(10) != nullptr);
        QVERIFY(file->topic(10)->text.contains(QStringLiteral("SMTP server")));
    }

    void windowShowsTheAskedTopic() {
        QtHelpViewer viewer;
        QCOMPARE(viewer.window(), nullptr);
        viewer.showHelp(shippedHelpFile(), HelpCommand::Context, 10);
        QWidget* window = viewer.window();
        QVERIFY(window != nullptr && window->isVisible());
        auto* text = window->findChild<QPlainTextEdit*>(QStringLiteral("HelpText"));
        auto* topics = window->findChild<QListWidget*>(QStringLiteral("HelpTopics"));
        QCOMPARE(text->toPlainText(), HelpFile::load(shippedHelpFile())->topic(10)->text);

        viewer.showHelp(shippedHelpFile(), HelpCommand::Contents);
        QCOMPARE(viewer.window(), window);
        QCOMPARE(topics->currentRow(), 0);
        topics->setCurrentRow(1);
        QCOMPARE(text->toPlainText(), HelpFile::load(shippedHelpFile())->topics().at(1).text);

        viewer.showHelp(QStringLiteral("/nonexistent/NIMBREL.HLP"), HelpCommand::Contents);
        QVERIFY(text->toPlainText().contains(QStringLiteral("could not be opened")));
        QCOMPARE(topics->count(), 0);
    }

    // Help opened from a modal dialog is usable beside it, opens on the screen, closes with
    // Escape and does not keep the program alive once the main window has closed.
    void helpBesideAModalDialog() {
        QWidget mainWindow;
        mainWindow.show();
        QtHelpViewer viewer;
        QDialog dialog(&mainWindow);
        QWindow* topModal = nullptr;
        QTimer::singleShot(0, &dialog, [&] {
            viewer.showHelp(shippedHelpFile(), HelpCommand::Context, 5);
            topModal = QGuiApplication::modalWindow();
            dialog.reject();
        });
        dialog.exec();
        QWidget* help = viewer.window();
        QVERIFY(help != nullptr);
        QCOMPARE(topModal, help->windowHandle());
        QVERIFY(help->screen()->availableGeometry().contains(help->geometry()));

        QTest::keyClick(help, Qt::Key_Escape);
        QVERIFY(!help->isVisible());

        viewer.showHelp(shippedHelpFile(), HelpCommand::Contents);
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowModality(), Qt::NonModal);
        // Closing the main window ends the program's event loop although help is still open;
        // the guard would end it with 1 otherwise.
        QTimer::singleShot(0, &mainWindow, &QWidget::close);
        QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QCoreApplication::exec(), 0);
    }

  private:
    static QString shippedHelpFile() {
        return qEnvironmentVariable("NIMBREL_SOURCE_DIR") + QStringLiteral("/data/NIMBREL.HLP");
    }
};

QTEST_MAIN(TestHelpFile)
#include "test_help_file.moc"
