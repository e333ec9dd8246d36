#pragma once

#include "core/web/WebPages.h"

class Form1;

// The main window's Web1 item array as the Web menu loader fills it.
class Form1WebMenu : public WebMenuItems {
  public:
    explicit Form1WebMenu(Form1& window) : m_window(window) {}

    int webItemCount() const override;
    QString webItemCaption(int index) const override;
    void setWebItemCaption(int index, const QString& caption) override;
    void setWebItemVisible(int index, bool visible) override;
    void addWebItem(const QString& caption) override;

  private:
    Form1& m_window;
};
