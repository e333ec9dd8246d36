#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "platform/EventWait.h"
#include "tests/support/ToolRun.h"
#include "tests/support/XdotoolDriver.h"
#include "tests/support/XvfbServer.h"

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Recipient = u"friend@nimbrel.example"_s;
const QString BodyLine = u"Hello from nowhere in particular."_s;
const QString ChainBodyLine = u"Two hops, and neither knows us both."_s;
// Remailers of the sample list that take PGP, first and second in it.
const QString Alpha = u"remailer@alpha.example.net"_s;
const QString Bravo = u"mix@bravo.example.org"_s;

}  // namespace

// The README's run command as a newcomer uses it, on a display: the demo starts on a throwaway
// home with its own SMTP server; a message encrypted for one remailer and one through an
// encrypted chain of two are sent, arrive, and scripts/demo-peel opens them hop by hop with the
// demo remailers' keys; so do the first message sent as the guide and the help say (Append and
// send) and one sent with Send before it was wrapped, which asks first. Each subject goes
// inside, to the recipient. Leaving the program ends the demo's server.
class TestE2eDemo : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void encryptedForOneRemailerArrivesAndPeels();
    void encryptedChainOfTwoArrivesAndPeels();
    void firstMessageAsTheDocumentsSay_data();
    void firstMessageAsTheDocumentsSay();
    void leavingTheProgramEndsTheDemo();

  private:
    QString demoHome() const { return m_root.filePath(u"demo"_s); }
    void startDemo();
    // The message the demo's server stored as number N, once it is there.
    QByteArray received(int number);
    // scripts/demo-peel's report on message N.
    QString peel(int number);
    // Types the message and runs the command, which ends when its PGP runs are over.
    void composeAndRun(const QString& subject, const QString& remailer, const QString& body,
                       const std::function<void()>& command);
    // A new message begun in the To: field: Edit > Clear all, which asks first.
    void clearAll();
    // The subject is not in the clear anywhere in the message that left for hop 1.
    static bool subjectOnlyInside(const QByteArray& message, const QString& subject);
    // The report shows the recipient's "##" block with the subject, then the text.
    static bool deliveredWithSubject(const QString& report, const QString& subject,
                                     const QString& text);

    QTemporaryDir m_root;
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<XdotoolDriver> m_keys;
    std::unique_ptr<QProcess> m_run;
    QString m_window;  // the main window's id
    quint16 m_smtpPort = 0;
    bool m_failed = false;
};

void TestE2eDemo::initTestCase() {
    for (const QString& tool : {u"xdotool"_s, u"gpg"_s, u"python3"_s, u"import"_s}) {
        const QString missing = toolNeeded(tool);
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
    }
    QVERIFY(!qEnvironmentVariable("NIMBREL_BINARY_DIR").isEmpty());
    QVERIFY(m_root.isValid());
    m_xvfb = std::make_unique<XvfbServer>(true);
    QVERIFY2(m_xvfb->error().isEmpty(), qPrintable(m_xvfb->error()));
    m_keys = std::make_unique<XdotoolDriver>(m_xvfb->environment());
    startDemo();
}

void TestE2eDemo::cleanup() {
    if (QTest::currentTestFailed()) {
        m_failed = true;
        m_keys->screenshot(m_root.filePath(u"screen.png"_s));
    }
}

void TestE2eDemo::cleanupTestCase() {
    if (m_run && m_run->state() != QProcess::NotRunning) {
        m_run->terminate();
        if (!m_run->waitForFinished(10000)) {
            m_run->kill();
            m_run->waitForFinished(5000);
        }
    }
    if (m_failed || qEnvironmentVariableIsSet("NIMBREL_E2E_KEEP")) {
        m_root.setAutoRemove(false);
        qInfo("test files kept in %s", qPrintable(m_root.path()));
    }
}

// scripts/run, exactly as the README gives it, on the test's display; it starts from the
// build this test belongs to.
void TestE2eDemo::startDemo() {
    QProcessEnvironment environment = m_xvfb->environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    environment.insert(u"NIMBREL_RUN_BUILD_DIR"_s, qEnvironmentVariable("NIMBREL_BINARY_DIR"));
    environment.insert(u"NIMBREL_DEMO_HOME"_s, demoHome());
    for (const QString& name : {u"NIMBREL_HOME"_s, u"NIMBREL_PGP"_s, u"GNUPGHOME"_s}) {
        environment.remove(name);
    }
    m_run = std::make_unique<QProcess>();
    m_run->setProcessEnvironment(environment);
    m_run->setProcessChannelMode(QProcess::MergedChannels);
    m_run->start(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/scripts/run"_s,
                 {u"--no-splash"_s});
    QVERIFY2(m_run->waitForStarted(10000), qPrintable(m_run->errorString()));

    const QString window = m_keys->waitForWindow(u"^Nimbrel 2\\.5b$"_s, 120000);
    const QString told = QString::fromUtf8(m_run->readAll());
    QVERIFY2(!window.isEmpty(), qPrintable(told));
    const QRegularExpressionMatch port =
        QRegularExpression(u"SMTP server on 127\\.0\\.0\\.1:(\\d+)"_s).match(told);
    QVERIFY2(port.hasMatch(), qPrintable(told));
    m_smtpPort = static_cast<quint16>(port.captured(1).toUInt());
    QVERIFY2(told.contains(u"scripts/demo-peel "_s + demoHome() + u"/mail/message1.eml"_s),
             qPrintable(told));
    m_window = window;
    const ToolRun activated = m_keys->xdotool({u"windowactivate"_s, u"--sync"_s, window});
    QVERIFY2(activated.exitCode == 0, activated.errors.constData());
}

QByteArray TestE2eDemo::received(int number) {
    const QString path = QDir(demoHome()).filePath(u"mail/message%1.eml"_s.arg(number));
    if (!QTest::qWaitFor([&] { return QFile::exists(path); }, 60000)) {
        return QByteArray();
    }
    return fileBytes(path);
}

QString TestE2eDemo::peel(int number) {
    const ToolRun peeled =
        runTool(qEnvironmentVariable("NIMBREL_SOURCE_DIR") + u"/scripts/demo-peel"_s,
                {QDir(demoHome()).filePath(u"mail/message%1.eml"_s.arg(number))},
                QProcessEnvironment::systemEnvironment());
    const QString report = QString::fromUtf8(peeled.output + peeled.errors);
    return peeled.exitCode == 0 ? report : u"demo-peel failed: "_s + report;
}

// From the To: field: To:, Subject:, CC:, BCC:, the selector (typing picks the entry), the two
// buttons, the body; then the command with whatever dialogs it brings up.
void TestE2eDemo::composeAndRun(const QString& subject, const QString& remailer,
                                const QString& body, const std::function<void()>& command) {
    m_keys->type(Recipient);
    m_keys->press({u"Tab"_s});
    m_keys->type(subject);
    m_keys->press({u"Tab"_s, u"Tab"_s, u"Tab"_s});
    m_keys->type(remailer);
    m_keys->press({u"Tab"_s, u"Tab"_s, u"Tab"_s});
    m_keys->type(body);
    m_keys->waitForPgpRuns(command, demoHome(), u"nimbrel"_s);
}

void TestE2eDemo::clearAll() {
    m_keys->press({u"ctrl+r"_s});
    m_keys->answerBox(u"^Nimbrel$"_s, {u"alt+y"_s});
    if (QTest::currentTestFailed()) {
        return;
    }
    const ToolRun activated = m_keys->xdotool({u"windowactivate"_s, u"--sync"_s, m_window});
    QVERIFY2(activated.exitCode == 0, activated.errors.constData());
}

bool TestE2eDemo::subjectOnlyInside(const QByteArray& message, const QString& subject) {
    return message.contains("\r\nSubject: \r\n") && !message.contains(subject.toUtf8());
}

bool TestE2eDemo::deliveredWithSubject(const QString& report, const QString& subject,
                                       const QString& text) {
    const qsizetype delivered = report.indexOf(u"Delivered to "_s + Recipient + u":\n"_s);
    return delivered >= 0 &&
           report.mid(delivered).contains(u"    | ##\n    | Subject: "_s + subject + u"\n"_s) &&
           report.mid(delivered).contains(text);
}

void TestE2eDemo::encryptedForOneRemailerArrivesAndPeels() {
    QVERIFY(m_run && m_run->state() == QProcess::Running);
    // Remailers > Advanced Cypherpunk > Encrypt to remailer(s): the selector keeps the
    // remailers that take PGP.
    m_keys->press({u"alt+r"_s, u"y"_s, u"Return"_s});
    // "Append info to message" through the E-mail menu: Ctrl+A selects all in a text field.
    // The subject would go to the remailer in the clear: Enter carries it inside.
    composeAndRun(u"First try"_s, u"remailer@a"_s, BodyLine, [this] {
        m_keys->press({u"alt+m"_s, u"a"_s});
        m_keys->answerBox(u"^Nimbrel$"_s, {u"Return"_s});
    });
    if (QTest::currentTestFailed()) {
        return;
    }
    m_keys->press({u"shift+Tab"_s, u"space"_s});  // the Send button, just before the body

    const QByteArray message = received(1);
    QVERIFY2(message.contains("X-Envelope-To: " + Alpha.toUtf8() + "\r\n"), message.constData());
    QVERIFY2(message.contains("-----BEGIN PGP MESSAGE-----"), message.constData());
    QVERIFY2(!message.contains(BodyLine.toUtf8()), "the body went out in the clear");
    QVERIFY2(subjectOnlyInside(message, u"First try"_s), message.constData());

    const QString report = peel(1);
    for (const QString& expected :
         {u"Hop 1: "_s + Alpha, u"decrypts its layer with its own key"_s,
          u"Request-Remailing-To: "_s + Recipient, u"Delivered to "_s + Recipient, BodyLine}) {
        QVERIFY2(report.contains(expected), qPrintable(expected + u" not in:\n"_s + report));
    }
    QVERIFY2(deliveredWithSubject(report, u"First try"_s, BodyLine), qPrintable(report));
}

// "chain" opens the chain editor: alpha then bravo, each hop encrypted to its remailer.
void TestE2eDemo::encryptedChainOfTwoArrivesAndPeels() {
    QVERIFY(m_run && m_run->state() == QProcess::Running);
    // Once cleared, the caret waits in To: for the new message.
    clearAll();
    if (QTest::currentTestFailed()) {
        return;
    }
    composeAndRun(u"Second try"_s, u"chain"_s, ChainBodyLine, [this] {
        m_keys->press({u"alt+m"_s, u"a"_s});
        m_keys->answerBox(u"^Nimbrel$"_s, {u"Return"_s});
        const QString editor = m_keys->waitForWindow(u"^Remailer Chain$"_s, 20000);
        QVERIFY2(!editor.isEmpty(), "the chain editor did not open");
        // Typing finds a remailer in the list, Return adds it to the chain; the pause lets the
        // list's type-ahead start afresh. Tab to the chain list, where Return presses OK.
        m_keys->type(u"remailer@a"_s);
        m_keys->press({u"Return"_s});
        pauseSeconds(1);
        m_keys->type(u"mix@b"_s);
        m_keys->press({u"Return"_s, u"Tab"_s, u"Return"_s});
    });
    if (QTest::currentTestFailed()) {
        return;
    }
    m_keys->press({u"shift+Tab"_s, u"space"_s});

    const QByteArray message = received(2);
    QVERIFY2(message.contains("X-Envelope-To: " + Alpha.toUtf8() + "\r\n"), message.constData());
    QVERIFY2(!message.contains(ChainBodyLine.toUtf8()), "the body went out in the clear");
    QVERIFY2(!message.contains(Bravo.toUtf8()), "the second hop can be read on the way");

    const QString report = peel(2);
    const qsizetype hop2 = report.indexOf(u"Hop 2: "_s + Bravo);
    QVERIFY2(report.startsWith(u"Hop 1: "_s + Alpha) && hop2 > 0, qPrintable(report));
    // The first remailer learns only the second; the second only the recipient and the text.
    const QString firstHop = report.left(hop2);
    QVERIFY2(firstHop.contains(u"Request-Remailing-To: "_s + Bravo), qPrintable(report));
    QVERIFY2(!firstHop.contains(Recipient) && !firstHop.contains(ChainBodyLine),
             qPrintable(report));
    const QString secondHop = report.mid(hop2);
    for (const QString& expected :
         {u"Request-Remailing-To: "_s + Recipient, u"Delivered to "_s + Recipient, ChainBodyLine}) {
        QVERIFY2(secondHop.contains(expected), qPrintable(expected + u" not in:\n"_s + report));
    }
    QVERIFY2(deliveredWithSubject(secondHop, u"Second try"_s, ChainBodyLine), qPrintable(report));
}

void TestE2eDemo::firstMessageAsTheDocumentsSay_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("boxes");  // answered with Enter, their default
    QTest::addColumn<int>("number");
    // E-mail > Append and send; the subject question.
    QTest::newRow("Append and send") << u"Third try"_s << QStringList{u"alt+m"_s, u"p"_s} << 1 << 3;
    // The Send button, just before the body, on a message not wrapped yet: "Wrap and send",
    // then the subject question.
    QTest::newRow("Send before wrapping")
        << u"Fourth try"_s << QStringList{u"shift+Tab"_s, u"space"_s} << 2 << 4;
}

// The guide's and the help's steps: "Encrypt to remailer(s)" (still checked from the first
// message), a remailer, the message, then the command; the message arrives wrapped and peels.
void TestE2eDemo::firstMessageAsTheDocumentsSay() {
    QFETCH(QString, subject);
    QFETCH(QStringList, command);
    QFETCH(int, boxes);
    QFETCH(int, number);
    QVERIFY(m_run && m_run->state() == QProcess::Running);
    clearAll();
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString text = subject + u": "_s + BodyLine;
    composeAndRun(subject, u"remailer@a"_s, text, [&] {
        m_keys->press(command);
        for (int i = 0; i < boxes && !QTest::currentTestFailed(); ++i) {
            m_keys->answerBox(u"^Nimbrel$"_s, {u"Return"_s});
        }
    });
    if (QTest::currentTestFailed()) {
        return;
    }

    const QByteArray message = received(number);
    QVERIFY2(message.contains("X-Envelope-To: " + Alpha.toUtf8() + "\r\n"), message.constData());
    QVERIFY2(!message.contains(text.toUtf8()), "the body went out in the clear");
    QVERIFY2(subjectOnlyInside(message, subject), message.constData());
    const QString report = peel(number);
    QVERIFY2(report.startsWith(u"Hop 1: "_s + Alpha + u"\n  decrypts its layer"_s),
             qPrintable(report));
    QVERIFY2(deliveredWithSubject(report, subject, text), qPrintable(report));
}

// File > Exit ends the program, then scripts/run, which stops the demo's server.
void TestE2eDemo::leavingTheProgramEndsTheDemo() {
    QVERIFY(m_run && m_run->state() == QProcess::Running);
    m_keys->exitThroughFileMenu(*m_run, 30000);
    if (QTest::currentTestFailed()) {
        return;
    }
    QTcpSocket probe;
    probe.connectToHost(u"127.0.0.1"_s, m_smtpPort);
    QVERIFY2(!probe.waitForConnected(2000), "the demo's SMTP server is still listening");
}

QTEST_GUILESS_MAIN(TestE2eDemo)
#include "test_e2e_demo.moc"
