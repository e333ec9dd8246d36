#include "gui/mainwindow/WebMenu.h"

#include "gui/mainwindow/MainWindow.h"

#include <QAction>

namespace nimbrel {

namespace {

void showCaption(QAction& item, const QString& caption) {
    item.setText(caption);
    item.setSeparator(caption == QLatin1String("-"));
}

}  // namespace

int WebMenu::webItemCount() const {
    return m_window.webItemCount();
}

QString WebMenu::webItemCaption(int index) const {
    const QAction* item = m_window.webItem(index);
    return item != nullptr ? item->text() : QString();
}

void WebMenu::setWebItemCaption(int index, const QString& caption) {
    if (QAction* item = m_window.webItem(index)) {
        showCaption(*item, caption);
    }
}

void WebMenu::setWebItemVisible(int index, bool visible) {
    if (QAction* item = m_window.webItem(index)) {
        item->setVisible(visible);
    }
}

void WebMenu::addWebItem(const QString& caption) {
    showCaption(*m_window.addWebItem(caption), caption);
}

}  // namespace nimbrel
