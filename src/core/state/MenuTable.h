#pragma once

#include <QList>
#include <QString>

namespace nimbrel {

// The main window's menu tree as data: the window builds its menus from it and the in-memory
// message model starts its item states from it, so both begin in the same design state.
struct MenuItemDesign {
    enum class Kind { Menu, Item, Separator };
    Kind kind;
    QString name;      // control name, e.g. "PGPEncrypt"
    QString parent;    // name of the enclosing menu; empty for the menu bar's menus
    QString caption;   // with "&" before the access key
    QString shortcut;  // e.g. "Ctrl+X", the one the menu shows; empty when none
    // A second key for the same item, kept where the first is newer; empty when none.
    QString alternateShortcut{};
    bool checkable = false;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
};

// Every menu, item and separator in menu order. The Web1 array's design item is included.
const QList<MenuItemDesign>& mainMenuDesign();

// The design entry of the item with that name, or nullptr.
const MenuItemDesign* findMenuDesign(const QString& name);

}  // namespace nimbrel
