#include "gui/mainwindow/WebMenu.h"

#include "gui/mainwindow/MainWindow.h"

#include <QAction>

namespace nimbrel {

namespace {

const QString SeparatorCaption = QStringLiteral("-");

// A separator keeps no text: some styles draw a separator's text as a section heading, which
// showed as a stray "-".
void showCaption(QAction& item, const QString& caption) {
    const bool separator = caption == SeparatorCaption;
    item.setSeparator(separator);
    item.setText(separator ? QString() : caption);
}

}  // namespace

int WebMenu::webItemCount() const {
    return m_window.webItemCount();
}

QString WebMenu::webItemCaption(int index) const {
    const QAction* item = m_window.webItem(index);
    if (item == nullptr) {
        return {};
    }
    return item->isSeparator() ? SeparatorCaption : item->text();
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
