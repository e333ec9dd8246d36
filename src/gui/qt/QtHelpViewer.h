#pragma once

#include "platform/HelpViewer.h"

#include <memory>

class QWidget;

namespace nimbrel {

class HelpWindow;

// Shows the help file in a small window of the program: the list of topics beside the text of
// the chosen one. The window is made on first use and reused afterwards.
class QtHelpViewer : public HelpViewer {
  public:
    QtHelpViewer();
    ~QtHelpViewer() override;

    void showHelp(const QString& helpFile, HelpCommand command, int context = 0) override;
    // The window, once help has been shown; nullptr before.
    QWidget* window() const;

  private:
    std::unique_ptr<HelpWindow> m_window;
};

}  // namespace nimbrel
