#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

class QProcess;
class QTemporaryDir;

namespace nimbrel {

// The desktop's own programs for opening things (Debian xdg-utils): xdg-email hands a message to
// the user's mail composer, xdg-open a page to the user's browser, whatever the desktop.
class DesktopLauncher {
  public:
    virtual ~DesktopLauncher() = default;

    // Starts program (a name looked up in PATH, or a path) with arguments, never through a
    // shell, and returns once it has ended well or a moment has passed: these programs often
    // wait for the composer or browser they started, which is then left running. Throws
    // RuntimeFailure naming the program and the reason when it cannot be started or ends in
    // failure meanwhile.
    virtual void launch(const QString& program, const QStringList& arguments) = 0;

    // The program run by the desktop's default handler of a URL scheme ("mailto"): the first
    // word of its desktop entry's Exec line. "" when there is none or it cannot be told.
    virtual QString schemeHandlerProgram(const QString& scheme) = 0;
};

// The real programs. A child still running when this object goes is left to run: only the
// xdg-utils script it started as is ended, not the composer or browser that script opened.
class SystemDesktopLauncher : public DesktopLauncher {
  public:
    // failureWait: how long a launch waits for a failure before it counts as handed over.
    explicit SystemDesktopLauncher(std::chrono::milliseconds failureWait = DefaultFailureWait);
    ~SystemDesktopLauncher() override;

    static constexpr std::chrono::milliseconds DefaultFailureWait{5000};

    void launch(const QString& program, const QStringList& arguments) override;
    QString schemeHandlerProgram(const QString& scheme) override;

  private:
    void forgetEnded();

    std::chrono::milliseconds m_failureWait;
    // The error output of the children goes to files here, not to pipes: a pipe would break
    // under a composer that outlives this program, and the next warning it printed would end it.
    std::unique_ptr<QTemporaryDir> m_outputFolder;
    QList<QProcess*> m_running;  // owned; deleted once ended
    int m_started = 0;
};

// The Exec line of a desktop entry file (its [Desktop Entry] group), "" when it has none.
QString desktopEntryExec(const QString& path);

}  // namespace nimbrel
