#pragma once

#include "gui/mainwindow/WizardLauncher.h"

#include <QPoint>
#include <QRect>
#include <optional>

namespace nimbrel {

class MainWindow;
class NymAccount;

// The windows of the nym wizard in their order.
enum class NymStep { Intro, Nym, ReplyAddress, Route, Passphrase, Request };

// Opens the nym wizard's windows over the main window. Every window is modeless, so the user
// can fill in the To: line and choose the remailers in the main window between steps.
class NymWizard : public WizardLauncher {
  public:
    NymWizard(MainWindow& mainWindow, NymAccount& account);

    // TransferNym: the intro window. Each window's Next opens the following one.
    void Start() override;
    void open(NymStep step);

    MainWindow& mainWindow() { return m_mainWindow; }
    NymAccount& account() { return m_account; }

    // Where a window that stands beside the main window goes: directly to the right of the
    // main window's frame, on a screen at least this wide; nothing on a narrower one.
    static constexpr int BesideScreenWidthTwips = 9600;
    static std::optional<QPoint> besideMainWindow(int screenWidthTwips, const QRect& mainFrame);
    // The same for the real screen of the main window.
    std::optional<QPoint> besideMainWindow() const;

  private:
    MainWindow& m_mainWindow;
    NymAccount& m_account;
};

}  // namespace nimbrel
