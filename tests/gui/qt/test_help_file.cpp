// The help file's topics and the help window that shows them.

#include "gui/qt/QtHelpViewer.h"
#include "platform/HelpFile.h"

#include <QDialog>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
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

    // Lines of a paragraph flow together; an empty line ends it, and an indented line (a list
    // item, an example) stays as it is written.
    void paragraphsFlow() {
        const HelpFile file = HelpFile::parse(QStringLiteral(
            ".topic 1 Flow\nA sentence broken\nover two lines.\n\n\nNext paragraph:\n"
            "  gpg --quick-gen-key \"Name\"\n  second kept line\nafter the list\n"
            "and more.\n\n"));
        QCOMPARE(file.topic(1)->text,
                 QStringLiteral("A sentence broken over two lines.\n\nNext paragraph:\n"
                                "  gpg --quick-gen-key \"Name\"\n  second kept line\n"
                                "after the list and more."));
    }

    // The shipped help file has the contents and what each Help button opens: the transfer
    // options (10) explain the script notation with examples, the browser options (5) the
    // browser; the getting-started topics tell how to make a key and what to enter.
    void shippedFileHasItsTopics_data() {
        QTest::addColumn<int>("context");
        QTest::addColumn<QStringList>("mentions");
        QTest::newRow("contents") << 0 << QStringList{QStringLiteral("Getting started")};
        QTest::newRow("transfer options (Help of E-mail Transfer Options)")
            << 10
            << QStringList{QStringLiteral("to,tab,subject,msg"), QStringLiteral("+tab"),
                           QStringLiteral("Header"), QStringLiteral("Window title")};
        QTest::newRow("web options (Help of the browser options)")
            << 5 << QStringList{QStringLiteral("browser path"), QStringLiteral("^l")};
        QTest::newRow("getting started")
            << 20
            << QStringList{QStringLiteral("gpg --quick-gen-key"), QStringLiteral("SMTP server"),
                           QStringLiteral("To:, Subject:, CC:, BCC:")};
        QTest::newRow("first anonymous message")
            << 21 << QStringList{QStringLiteral("Encrypt to remailer(s)")};
        QTest::newRow("remailers and chains")
            << 3
            << QStringList{QStringLiteral(
                   "\"Append info to message\" (or \"Append and send\"): the chain editor opens")};
        QTest::newRow("PGP: the key listing is renewed, keys come in with gpg")
            << 2
            << QStringList{QStringLiteral("\"Update public key ring\" renews the listing"),
                           QStringLiteral("gpg --import FILE")};
        QTest::newRow("when a send fails")
            << 22
            << QStringList{QStringLiteral("\"Could not resolve host name.  Is Winsock running?\""),
                           QStringLiteral("\"Server not responding to open request.\""),
                           QStringLiteral("\"Connection timed out.\""),
                           QStringLiteral("Mail Server Error"),
                           QStringLiteral("\"Mail successfully sent.\"")};
        QTest::newRow("mail options") << 11 << QStringList{QStringLiteral("SMTP server")};
    }

    void shippedFileHasItsTopics() {
        QFETCH(int, context);
        QFETCH(QStringList, mentions);
        const std::optional<HelpFile> file = HelpFile::load(shippedHelpFile());
        QVERIFY(file.has_value());
        QCOMPARE(file->contents()->context, 0);
        const HelpTopic* topic = file->topic(context);
        QVERIFY(topic != nullptr);
        for (const QString& text : mentions) {
            QVERIFY2(topic->text.contains(text),
                     qPrintable(topic->title + QStringLiteral(": ") + text));
        }
    }

    // No topic of the shipped file breaks a sentence where the file's lines end: every line of a
    // flowed topic starts a paragraph or is a kept (indented) line.
    void shippedTopicsFlow() {
        const std::optional<HelpFile> file = HelpFile::load(shippedHelpFile());
        QVERIFY(file.has_value());
        for (const HelpTopic& topic : file->topics()) {
            for (const QString& line : topic.text.split(QLatin1Char('\n'))) {
                QVERIFY2(
                    line.isEmpty() || line.startsWith(QLatin1Char(' ')) || !line.at(0).isLower(),
                    qPrintable(topic.title + QStringLiteral(": ") + line));
            }
        }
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

    // Help opened from a modal dialog opens beside it, on the screen; both take clicks, and help
    // stays open when the dialog closes. It closes with Escape and does not keep the program
    // alive once the main window has closed.
    void helpBesideAModalDialog() {
        QWidget mainWindow;
        mainWindow.setGeometry(100, 100, 300, 200);
        mainWindow.show();
        QtHelpViewer viewer;
        QDialog dialog(&mainWindow);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.resize(200, 100);
        QRect dialogFrame;
        int rowAfterClick = -1;
        QTimer::singleShot(0, &dialog, [&] {
            dialogFrame = dialog.frameGeometry();
            viewer.showHelp(shippedHelpFile(), HelpCommand::Context, 5);
            QWidget* shown = viewer.window();
            QVERIFY(QTest::qWaitForWindowExposed(shown));
            auto* topics = shown->findChild<QListWidget*>(QStringLiteral("HelpTopics"));
            const QRect second = topics->visualItemRect(topics->item(1));
            QTest::mouseClick(topics->viewport(), Qt::LeftButton, {}, second.center());
            rowAfterClick = topics->currentRow();
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QTimer::singleShot(3000, &dialog, &QDialog::reject);
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QWidget* help = viewer.window();
        QVERIFY(help != nullptr);
        QCOMPARE(rowAfterClick, 1);
        QVERIFY(help->isVisible());
        QCOMPARE(help->windowModality(), Qt::NonModal);
        QVERIFY(!help->frameGeometry().intersects(dialogFrame));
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
