#pragma once

#include "platform/FailureReport.h"

#include <QList>
#include <QString>

namespace nimbrel {

class Clipboard;
class DesktopLauncher;
class Prompts;
class WindowSystem;
struct AppState;

inline const QString WebPageListFileName = QStringLiteral("URLS.TXT");

// The Web menu's item array Web1, numbered from 1. Element 1 exists from the start.
class WebMenuItems {
  public:
    virtual ~WebMenuItems() = default;
    virtual int webItemCount() const = 0;
    virtual QString webItemCaption(int index) const = 0;
    // The caption "-" makes the item a separator.
    virtual void setWebItemCaption(int index, const QString& caption) = 0;
    virtual void setWebItemVisible(int index, bool visible) = 0;
    // Creates element webItemCount() + 1.
    virtual void addWebItem(const QString& caption) = 0;
};

// Starts the browser without waiting for it.
class BrowserStarter {
  public:
    virtual ~BrowserStarter() = default;
    // Throws BrowserNotFound when the command line's program is no file that can be run, and
    // RuntimeFailure when it cannot be started.
    virtual void startBrowser(const QString& commandLine, int windowStyle) = 0;
};

class BrowserNotFound : public RuntimeFailure {
  public:
    explicit BrowserNotFound(QString program);
    const QString& program() const { return m_program; }

  private:
    QString m_program;
};

// Starts real programs, split by the command-line rules of the child process layer and never
// through a shell. A program named without a folder is looked for in PATH.
class SystemBrowserStarter : public BrowserStarter {
  public:
    void startBrowser(const QString& commandLine, int windowStyle) override;
};

// The Web menu's captions from the lines of URLS.TXT, in file order: "-" is a separator,
// another line gives the text before its first comma. Lines without a comma name no page and
// make no item.
QStringList WebMenuCaptions(const QStringList& lines);

// The address of the first line that contains caption (case-sensitive): the text after that
// line's first comma. "" when no line with a comma contains it.
QString WebPageAddress(const QStringList& lines, const QString& caption);

// The lines of URLS.TXT in the program directory. Throws RuntimeFailure when it cannot be read.
QStringList ReadWebPageList(const QString& programDirectory);

// The Web menu and the pages it opens in the user's browser.
class WebPages {
  public:
    struct Services {
        AppState& state;
        WebMenuItems& menu;
        Prompts& prompts;
        Clipboard& clipboard;
        WindowSystem& windows;
        BrowserStarter& starter;
        DesktopLauncher& desktop;
    };

    explicit WebPages(const Services& services);

    // Builds the Web1 items from URLS.TXT. Failures travel to the caller (start-up's report).
    // With no page in the file, element 1 is hidden.
    void LoadWebMenu();

    // Element index of Web1 was chosen: opens the page whose line carries its caption.
    void openWebItem(int index);

    // Shows the address in a running browser, or starts the browser when none is found. While
    // no browser is set (BrowserPath empty or still the placeholder) the desktop's browser
    // opens it through xdg-open.
    void LaunchBrowser(const QString& address);

  private:
    void openWithDesktop(const QString& address);
    void sendToBrowser(const QString& address);

    Services m_services;
};

}  // namespace nimbrel
