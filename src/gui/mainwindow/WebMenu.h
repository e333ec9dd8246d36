#pragma once

#include "core/web/WebPages.h"

namespace nimbrel {

class MainWindow;

// The main window's Web1 item array as the Web menu loader fills it.
class WebMenu : public WebMenuItems {
  public:
    explicit WebMenu(MainWindow& window) : m_window(window) {}

    int webItemCount() const override;
    QString webItemCaption(int index) const override;
    void setWebItemCaption(int index, const QString& caption) override;
    void setWebItemVisible(int index, bool visible) override;
    void addWebItem(const QString& caption) override;

  private:
    MainWindow& m_window;
};

}  // namespace nimbrel
