/*
 * Operates the program's windows as a user would, by running xdotool against the display held in
 * m_display. Key presses and typing go to whichever window has the focus, so the right window has
 * to be active first; answerBox sees to that itself. Failures are reported through QTest macros,
 * which by default return only from the helper they stand in, so a calling test carries on unless
 * it checks.
 */
#include "tests/support/XdotoolDriver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTest>
#include <QTimer>

#include "platform/EventWait.h"

namespace nimbrel {

ToolRun XdotoolDriver::xdotool(const QStringList& arguments) const {
    return runTool(QStringLiteral("xdotool"), arguments, m_display);
}

void XdotoolDriver::press(const QStringList& keys) const {
    const ToolRun pressed = xdotool(
        QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")} + keys);
    QVERIFY2(pressed.exitCode == 0, pressed.errors.constData());
}

void XdotoolDriver::type(const QString& text) const {
    // The "--" ends the options, so text that begins with a dash is still typed.
    const ToolRun typed = xdotool({QStringLiteral("type"), QStringLiteral("--delay"),
                                   QStringLiteral("20"), QStringLiteral("--"), text});
    QVERIFY2(typed.exitCode == 0, typed.errors.constData());
}

void XdotoolDriver::typeLines(const QStringList& lines) const {
    // Return goes between lines and not after the last: "a", "", "b" becomes a, Return, Return, b.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            press({QStringLiteral("Return")});
        }
        if (!lines.at(i).isEmpty()) {
            type(lines.at(i));
        }
    }
}

QString XdotoolDriver::waitForWindow(const QString& titlePattern, int timeoutMs) const {
    QString ignoredReason;
    return waitForOneWindow(m_display, titlePattern, &ignoredReason,
                            std::chrono::milliseconds(timeoutMs));
}

void XdotoolDriver::answerBox(const QString& titlePattern, const QStringList& keys) const {
    QString reason;
    const QString box = activateWindowNamed(m_display, titlePattern, &reason);
    QVERIFY2(!box.isEmpty(), qPrintable(reason));
    press(keys);
    const QDeadlineTimer deadline(std::chrono::seconds(20));
    // Waits for this very window id to vanish, so another window with a matching title does not
    // hold it up. Splitting into lines compares whole ids: 12 is not found inside 123.
    while (xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), titlePattern})
               .output.split('\n')
               .contains(box.toLatin1())) {
        QVERIFY2(!deadline.hasExpired(), qPrintable(titlePattern + QStringLiteral(" stays open")));
        pauseSeconds(0.05);
    }
}

void XdotoolDriver::waitForPgpRuns(const std::function<void()>& start, const QString& pgpDirectory,
                                   const QString& tempFileBase) const {
    const QString plaintext = QDir(pgpDirectory).filePath(tempFileBase + QStringLiteral(".out"));
    const QString armoured = QDir(pgpDirectory).filePath(tempFileBase + QStringLiteral(".asc"));
    // Watching begins before start() so that files made at once are not missed.
    QFileSystemWatcher watcher({pgpDirectory});
    bool changed = false;
    QElapsedTimer sinceChange;
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &watcher, [&] {
        changed = true;
        sinceChange.restart();
    });
    start();
    // The end of a quiet spell raises no directory event, so the tick makes the condition be
    // tested again.
    QTimer tick;
    tick.start(100);
    EventWait finished([&] {
        // Finished means that something changed, 1.5 seconds passed without a further change, and
        // both temporary files are gone. With the last change at 2.0 s, the wait ends at the first
        // wake-up after 3.5 s. Testing changed first also keeps elapsed() from being asked of a
        // timer that never started.
        return changed && sinceChange.elapsed() > 1500 && !QFile::exists(plaintext) &&
               !QFile::exists(armoured);
    });
    finished.wakeOn(&watcher, &QFileSystemWatcher::directoryChanged);
    finished.wakeOn(&tick, &QTimer::timeout);
    QVERIFY2(finished.run(QDeadlineTimer(std::chrono::seconds(60))),
             "the program's PGP runs did not finish");
}

void XdotoolDriver::exitThroughFileMenu(QProcess& program, int timeoutMs) const {
    press({QStringLiteral("alt+f"), QStringLiteral("x")});
    QTRY_VERIFY2_WITH_TIMEOUT(program.state() == QProcess::NotRunning,
                              "E&xit did not end the program", timeoutMs);
    // A crash also leaves the process not running, so the kind of exit is checked before the code.
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// An exit code of 0 is not enough: the image file must also exist and hold data.
bool XdotoolDriver::screenshot(const QString& path) const {
    return runTool(QStringLiteral("import"),
                   {QStringLiteral("-window"), QStringLiteral("root"), path}, m_display)
                   .exitCode == 0 &&
           QFileInfo(path).size() > 0;
}

}  // namespace nimbrel
