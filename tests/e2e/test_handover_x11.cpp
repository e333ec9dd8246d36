#include "platform/EventWait.h"
#include "platform/x11/X11WindowSystem.h"
#include "tests/support/XvfbServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString Body = u"Dear friend,\r\n\r\nSee you at noon. Grüße!\r\n"_s;

QJsonObject readRecord(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                          : QJsonObject();
}

// The stand-in mailer's body widget keeps lines with LF alone.
QString asTyped(QString text) {
    return text.replace(u"\r\n"_s, u"\n"_s);
}

QString helper(const char* variable) {
    return qEnvironmentVariable(variable);
}

}  // namespace

// The hand-over on a real X server: the program's X11 window system, the desktop clipboard and
// TransferToMailer (in a small driver program) type into a stand-in mail program, which records
// what its fields received. Another window has the focus when the hand-over starts.
class TestHandOverX11 : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void fieldsArriveInTheMailer_data();
    void fieldsArriveInTheMailer();
    void missingMailerIsReported();
    void windowListShowsTheDialogItself_data();
    void windowListShowsTheDialogItself();
    void cleanup();

  private:
    QProcessEnvironment qtEnvironment() const;
    // Xvfb, another program's window with the focus, and the stand-in mailer.
    void startDesktop(bool withWindowManager);
    // The window manager has taken the window on (_NET_CLIENT_LIST); always so without one.
    bool managed(WindowId id, bool withWindowManager) const;
    // Runs the driver's hand-over; returns the message boxes it printed before "done".
    QString runDriver(const QString& mailerTitle, const QString& script, const QStringList& headers,
                      const QStringList& texts);

    QTemporaryDir m_dir;
    std::unique_ptr<XvfbServer> m_server;
    std::unique_ptr<QProcess> m_mailer;
    std::unique_ptr<QProcess> m_driver;
    QString m_title;
    QString m_recordPath;
};

void TestHandOverX11::initTestCase() {
    QVERIFY(m_dir.isValid());
    for (const char* variable :
         {"NIMBREL_STANDIN_MAILER", "NIMBREL_HANDOVER_DRIVER", "NIMBREL_WINDOW_LIST_DRIVER"}) {
        QVERIFY2(QFileInfo(helper(variable)).isExecutable(),
                 qPrintable(QLatin1String(variable) + u" does not name a built program"_s));
    }
    for (const QString& tool : {u"xmessage"_s, u"xdotool"_s, u"xprop"_s}) {
        QVERIFY2(!QStandardPaths::findExecutable(tool).isEmpty(),
                 qPrintable(tool + u" is not installed"_s));
    }
}

void TestHandOverX11::fieldsArriveInTheMailer_data() {
    QTest::addColumn<bool>("withWindowManager");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");  // to, cc, subject, body as typed
    QTest::addColumn<bool>("sent");
    QTest::addColumn<bool>("ctrlHeld");  // as after choosing the command with Ctrl+T
    const QString to = u"friend@example.org"_s;
    const QString cc = u"copy@example.net"_s;
    const QString subject = u"Plans for Tuesday – ünïcødé"_s;
    // The header rows in the stand-in's tab order: To:, CC:, Subject:; hidden rows are skipped.
    const QStringList tabOrder{u"To:"_s, u"CC:"_s, u"Subject:"_s, {}, {}, {}};
    const QStringList tabOrderTexts{to, cc, subject, u"hidden 4"_s, u"hidden 5"_s, u"hidden 6"_s};
    const QStringList fields{to, cc, subject, asTyped(Body)};
    QTest::newRow("plain sequence, window manager")
        << true << tabOrder << tabOrderTexts << QString() << fields << false << false;
    QTest::newRow("plain sequence, bare server")
        << false << tabOrder << tabOrderTexts << QString() << fields << false << false;
    QTest::newRow("plain sequence, Ctrl still held")
        << true << tabOrder << tabOrderTexts << QString() << fields << false << true;
    // The script finds its values by caption, steps over CC and presses Send with Alt+S.
    QTest::newRow("script") << true << QStringList{u"To:"_s, u"Subject:"_s, u"CC:"_s, {}, {}, {}}
                            << QStringList{to, subject, cc, {}, {}, {}}
                            << u"to,tab,subject,msg,%s"_s
                            << QStringList{to, QString(), subject, asTyped(Body)} << true << false;
}

void TestHandOverX11::fieldsArriveInTheMailer() {
    QFETCH(bool, withWindowManager);
    QFETCH(QStringList, headers);
    QFETCH(QStringList, texts);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QFETCH(bool, sent);
    QFETCH(bool, ctrlHeld);
    startDesktop(withWindowManager);
    if (QTest::currentTestFailed()) {
        return;
    }
    if (ctrlHeld) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(m_server->environment());
        xdotool.start(QStandardPaths::findExecutable(u"xdotool"_s), {u"keydown"_s, u"Control_L"_s});
        QVERIFY(xdotool.waitForFinished(10000) && xdotool.exitCode() == 0);
    }

    const QString printed = runDriver(m_title, script, headers, texts);
    QCOMPARE(printed, QString());

    const auto field = [this](const char* name) {
        return readRecord(m_recordPath).value(QLatin1String(name));
    };
    QTRY_COMPARE_WITH_TIMEOUT(field("body").toString(), expected.at(3), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(field("sent").toBool(), sent, 5000);
    QCOMPARE(field("to").toString(), expected.at(0));
    QCOMPARE(field("cc").toString(), expected.at(1));
    QCOMPARE(field("subject").toString(), expected.at(2));
}

void TestHandOverX11::missingMailerIsReported() {
    startDesktop(true);
    if (QTest::currentTestFailed()) {
        return;
    }
    const QString printed = runDriver(m_title + u" (closed)"_s, QString(),
                                      {u"To:"_s, {}, {}, {}, {}, {}}, {u"someone"_s});
    QCOMPARE(printed,
             u"Invalid procedure call or argument error in the transfer routine.  "
             u"Mailer not available to activate.\n"_s);
    QCOMPARE(readRecord(m_recordPath).value(u"to"_s).toString(), QString());
}

void TestHandOverX11::windowListShowsTheDialogItself_data() {
    QTest::addColumn<bool>("withWindowManager");
    QTest::newRow("window manager") << true;
    QTest::newRow("bare server") << false;
}

// The transfer options list the titles a user can choose from: the other programs' windows and
// the dialog itself (a window manager takes it on only after it is shown), never the toolkits'
// hidden helper windows.
void TestHandOverX11::windowListShowsTheDialogItself() {
    QFETCH(bool, withWindowManager);
    startDesktop(withWindowManager);
    if (QTest::currentTestFailed()) {
        return;
    }
    QProcess driver;
    driver.setProcessEnvironment(qtEnvironment());
    driver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driver.start(helper("NIMBREL_WINDOW_LIST_DRIVER"), {});
    QVERIFY(driver.waitForFinished(30000));
    QCOMPARE(driver.exitCode(), 0);
    const QStringList titles =
        QString::fromUtf8(driver.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);

    QVERIFY2(titles.contains(u"E-mail Transfer Options"_s), qPrintable(titles.join(u" | "_s)));
    QVERIFY2(titles.contains(m_title), qPrintable(titles.join(u" | "_s)));
    for (const QString& title : titles) {
        QVERIFY2(!title.startsWith(u"Qt "_s), qPrintable(title));
    }
}

void TestHandOverX11::cleanup() {
    for (std::unique_ptr<QProcess>* process : {&m_driver, &m_mailer}) {
        if (*process) {
            (*process)->kill();
            (*process)->waitForFinished();
            process->reset();
        }
    }
    m_server.reset();
}

QProcessEnvironment TestHandOverX11::qtEnvironment() const {
    QProcessEnvironment environment = m_server->environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    return environment;
}

void TestHandOverX11::startDesktop(bool withWindowManager) {
    m_server = std::make_unique<XvfbServer>(withWindowManager);
    QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
    static int instance = 0;
    ++instance;
    m_title = u"Compose %1-%2"_s.arg(QCoreApplication::applicationPid()).arg(instance);
    m_recordPath = m_dir.filePath(u"record-%1.json"_s.arg(instance));
    X11WindowSystem windows(m_server->displayName());

    // Another program's window, which has the focus when the hand-over starts. Opened first,
    // it also waits out the window manager's start: one that is still starting misses a window
    // mapped at that moment for good, so such a window is replaced by a new one.
    std::optional<WindowId> elsewhere;
    for (int attempt = 1; attempt <= 5; ++attempt) {
        const QString title = m_title + u" elsewhere %1"_s.arg(attempt);
        m_server->startClient(QStandardPaths::findExecutable(u"xmessage"_s),
                              {u"-title"_s, title, u"elsewhere"_s});
        const auto up = [&] {
            elsewhere = windows.findWindow(title);
            return elsewhere.has_value() && managed(*elsewhere, withWindowManager);
        };
        if (QTest::qWaitFor(up, 3000)) {
            break;
        }
        elsewhere.reset();
    }
    QVERIFY2(elsewhere.has_value(), "no window of another program came up");

    m_mailer = std::make_unique<QProcess>();
    m_mailer->setProcessEnvironment(qtEnvironment());
    m_mailer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_mailer->start(helper("NIMBREL_STANDIN_MAILER"), {m_title, m_recordPath});
    QTRY_VERIFY_WITH_TIMEOUT(windows.findWindow(m_title).has_value() &&
                                 managed(*windows.findWindow(m_title), withWindowManager),
                             20000);
    QTRY_VERIFY_WITH_TIMEOUT(readRecord(m_recordPath).contains(u"to"_s), 10000);
    windows.focusWindow(*elsewhere);
}

bool TestHandOverX11::managed(WindowId id, bool withWindowManager) const {
    if (!withWindowManager) {
        return true;
    }
    QProcess xprop;
    xprop.setProcessEnvironment(m_server->environment());
    xprop.start(QStandardPaths::findExecutable(u"xprop"_s), {u"-root"_s, u"_NET_CLIENT_LIST"_s});
    if (!xprop.waitForFinished(10000)) {
        return false;
    }
    const QString list = QString::fromLatin1(xprop.readAllStandardOutput());
    static const QRegularExpression ids(u"0x[0-9a-f]+"_s);
    for (const QRegularExpressionMatch& match : ids.globalMatch(list)) {
        if (match.captured().mid(2).toULongLong(nullptr, 16) == id) {
            return true;
        }
    }
    return false;
}

QString TestHandOverX11::runDriver(const QString& mailerTitle, const QString& script,
                                   const QStringList& headers, const QStringList& texts) {
    const QJsonObject message{{u"mailerTitle"_s, mailerTitle},
                              {u"script"_s, script},
                              {u"headers"_s, QJsonArray::fromStringList(headers)},
                              {u"texts"_s, QJsonArray::fromStringList(texts)},
                              {u"body"_s, Body}};
    const QString messagePath = m_dir.filePath(u"message.json"_s);
    QFile file(messagePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(QJsonDocument(message).toJson()) < 0) {
        return u"cannot write "_s + messagePath;
    }
    file.close();
    m_driver = std::make_unique<QProcess>();
    m_driver->setProcessEnvironment(qtEnvironment());
    m_driver->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QByteArray output;
    EventWait done([this, &output] {
        output += m_driver->readAllStandardOutput();
        return output.endsWith("done\n") || m_driver->state() == QProcess::NotRunning;
    });
    done.wakeOn(m_driver.get(), &QProcess::readyReadStandardOutput);
    done.wakeOn(m_driver.get(), &QProcess::finished);
    m_driver->start(helper("NIMBREL_HANDOVER_DRIVER"), {messagePath});
    if (!done.run(QDeadlineTimer(std::chrono::seconds(60))) || !output.endsWith("done\n")) {
        return u"the driver did not finish: "_s + QString::fromUtf8(output);
    }
    // The driver stays to serve the clipboard until the test has read the record.
    return QString::fromUtf8(output.chopped(5));
}

QTEST_GUILESS_MAIN(TestHandOverX11)
#include "test_handover_x11.moc"
