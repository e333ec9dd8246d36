// The Web menu of the real program under Xvfb and openbox: with no browser running, choosing a
// page says so and starts the browser; choosing it again types the page's address into the
// browser's address line. The browser is a stand-in of the tests that records what it got.

#include "platform/EventWait.h"
#include "platform/x11/X11WindowSystem.h"
#include "tests/support/XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

const QString BrowserTitle = u"Stand-in Browser - [start page]"_s;
const QString BrowserSearch = u"Stand-in Browser - ["_s;
// Commas after the first one belong to the address.
const QString PageAddress = u"https://example.org/pages?id=7,part=2"_s;
const QString MainTitle = u"Nimbrel 2.5b"_s;
const QString BoxTitle = u"Nimbrel"_s;
constexpr int AppearMilliseconds = 30000;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestWebPagesX11 : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void startsTheBrowserThenTypesTheAddress();

  private:
    void prepareHome();
    // Waits until a window with exactly that title exists; id receives it.
    void waitForWindow(const QString& title, WindowId* id = nullptr);
    void choosePage(WindowId mainWindow);

    QTemporaryDir m_home;
    QString m_record;
    std::unique_ptr<XvfbServer> m_xvfb;
    std::unique_ptr<X11WindowSystem> m_windows;
    std::unique_ptr<QProcess> m_program;
};

void TestWebPagesX11::initTestCase() {
    for (const char* variable : {"NIMBREL_EXE", "STANDIN_BROWSER"}) {
        QVERIFY2(QFileInfo(qEnvironmentVariable(variable)).isExecutable(),
                 qPrintable(QLatin1String(variable) + u" must name a built program"_s));
    }
    QVERIFY(m_home.isValid());
    m_xvfb = std::make_unique<XvfbServer>(true);
    QVERIFY2(m_xvfb->error().isEmpty(), qPrintable(m_xvfb->error()));
    m_windows = std::make_unique<X11WindowSystem>(m_xvfb->displayName());
    prepareHome();
}

void TestWebPagesX11::cleanupTestCase() {
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished();
    }
    // The browser the program started ends with the X server.
    m_windows.reset();
    m_xvfb.reset();
}

void TestWebPagesX11::prepareHome() {
    const QDir home(m_home.path());
    m_record = home.filePath(u"visited.txt"_s);
    // Settings values are read up to 126 characters: a short link to the browser keeps the
    // command line well within that.
    const QString browser = home.filePath(u"browser"_s);
    QVERIFY(QFile::link(qEnvironmentVariable("STANDIN_BROWSER"), browser));
    const QString browserCommand = browser + u" \""_s + BrowserTitle + u"\" "_s + m_record;
    QVERIFY(browserCommand.size() < 126);
    const QString settings =
        u"[PGP Info]\r\nPGPPath="_s + m_home.path() +
        u"\r\nViaCrypt=false\r\nKeyID=Sam Sender <sam@example.org>\r\nPGPTempFile=nimbrel\r\n"
        u"[Mailer Info]\r\nEmailer=Mail\r\nHeader1=To:\r\nHeader2=Subject:\r\n"
        u"[Web Info]\r\nBrowserPath="_s +
        browserCommand + u"\r\nBrowserString="_s + BrowserSearch +
        u"\r\nURLStart=^l\r\nURLEnd=~\r\n"_s;
    QVERIFY(writeFile(home.filePath(u"NIMBREL.INI"_s), settings.toUtf8()));
    QVERIFY(writeFile(
        home.filePath(u"URLS.TXT"_s),
        (u"&Help page,https://example.org/help\r\n-\r\n&Test page,"_s + PageAddress + u"\r\n"_s)
            .toUtf8()));
}

void TestWebPagesX11::waitForWindow(const QString& title, WindowId* id) {
    // One search per look, kept as found: while the window manager takes a new window over,
    // it can drop out of the list for a moment, so a second search may miss what the first saw.
    std::optional<WindowId> found;
    const bool appeared = QTest::qWaitFor(
        [&] {
            found = m_windows->findWindow(title);
            return found.has_value();
        },
        AppearMilliseconds);
    QVERIFY2(appeared, qPrintable(u"no window \""_s + title + u"\" appeared"_s));
    if (id != nullptr) {
        *id = *found;
    }
}

// Web > "&Test page".
void TestWebPagesX11::choosePage(WindowId mainWindow) {
    m_windows->focusWindow(mainWindow);
    m_windows->sendKeys(u"%w"_s);
    m_windows->sendKeys(u"t"_s);
}

void TestWebPagesX11::startsTheBrowserThenTypesTheAddress() {
    QProcessEnvironment environment = m_xvfb->environment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    for (const QString& name : {u"NIMBREL_HOME"_s, u"PGPPATH"_s, u"COMSPEC"_s}) {
        environment.remove(name);
    }
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(environment);
    m_program->setProcessChannelMode(QProcess::ForwardedChannels);
    m_program->start(qEnvironmentVariable("NIMBREL_EXE"),
                     {u"--home"_s, m_home.path(), u"--no-splash"_s});
    QVERIFY2(m_program->waitForStarted(10000), qPrintable(m_program->errorString()));
    WindowId mainWindow = 0;
    waitForWindow(MainTitle, &mainWindow);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(!m_windows->findWindow(BrowserTitle).has_value());

    // No browser yet: the program says so, and starts it once the box is confirmed.
    choosePage(mainWindow);
    WindowId box = 0;
    waitForWindow(BoxTitle, &box);
    if (QTest::currentTestFailed()) {
        return;
    }
    m_windows->focusWindow(box);
    m_windows->sendKeys(u"~"_s);
    waitForWindow(BrowserTitle);
    if (QTest::currentTestFailed()) {
        return;
    }
    QVERIFY(!QFile::exists(m_record));

    // Chosen again, the page's address goes into the browser, and nowhere else.
    choosePage(mainWindow);
    QTRY_COMPARE_WITH_TIMEOUT(fileBytes(m_record), (PageAddress + u"\n"_s).toUtf8(),
                              AppearMilliseconds);
    QCOMPARE(m_program->state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TestWebPagesX11)
#include "test_web_pages_x11.moc"
