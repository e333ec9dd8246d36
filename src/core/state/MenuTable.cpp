/*
 * Describes the main window's menus as one flat list of rows, built once and then shared
 * read-only. Each row names its parent, so the tree is given by names while the order of the rows
 * gives the order within a menu. Small builders make the kinds of row, and withAlternate() and
 * hidden() adjust a finished one. Callers take the whole list from mainMenuDesign() or a single
 * row from findMenuDesign().
 */
#include "core/state/MenuTable.h"

#include "core/state/ProgramConstants.h"

namespace nimbrel {

namespace {

using Kind = MenuItemDesign::Kind;

// An empty parent marks a top-level menu; OptionsAdv names RemailerMenu instead and so becomes a
// submenu. Names and captions are read as Latin-1, so a caption with characters outside ASCII in a
// UTF-8 source would come out garbled.
MenuItemDesign menu(const char* name, const char* caption, const char* parent = "") {
    return {Kind::Menu, QLatin1String(name), QLatin1String(parent), QLatin1String(caption), {}};
}

// An empty shortcut means the item has none. The & in a caption marks the letter that picks the
// item from the keyboard, as x does in "E&xit".
MenuItemDesign item(const char* parent, const char* name, const char* caption,
                    const char* shortcut = "") {
    return {Kind::Item, QLatin1String(name), QLatin1String(parent), QLatin1String(caption),
            QLatin1String(shortcut)};
}

// Works on its own copy of the row and returns it, so it can be wrapped around item() inside the
// list.
MenuItemDesign withAlternate(MenuItemDesign design, const char* alternateShortcut) {
    design.alternateShortcut = QLatin1String(alternateShortcut);
    return design;
}

// checked is the state in the design, before any stored option is applied. Only RemailersCP and
// USENETNone start checked, which agrees with the initial RemailerType of 1 and NewsPostType of 0
// in AppState; change such a pair together.
MenuItemDesign check(const char* parent, const char* name, const char* caption,
                     bool checked = false) {
    MenuItemDesign d = item(parent, name, caption);
    d.checkable = true;
    d.checked = checked;
    return d;
}

// Separators have names too, so that each can be found and, like TransferNull1, hidden.
MenuItemDesign separator(const char* parent, const char* name) {
    return {Kind::Separator, QLatin1String(name), QLatin1String(parent), {}, {}};
}

// Visibility and enabling are set apart: with the default argument a row is out of sight but still
// enabled, as are the three hidden rows of TransferMenu.
MenuItemDesign hidden(MenuItemDesign d, bool enabled = true) {
    d.visible = false;
    d.enabled = enabled;
    return d;
}

// Each parent stands before its children; keep that order when adding rows. Names are identifiers,
// not display text: the settings table refers to check items by them, so renaming one here means
// changing its flag() row as well, and ReamilerAppend is found only under that spelling.
// PGPConvent, PGPFile and RemailersMix have no row in the settings table. The TransferNym row is
// written out in full because its caption is joined from NymServerHost() at run time, while item()
// takes plain character pointers.
QList<MenuItemDesign> buildDesign() {
    return {
        menu("FileMenu", "&File"),
        item("FileMenu", "FileImport", "&Import message..."),
        item("FileMenu", "FileExport", "&Export message..."),
        separator("FileMenu", "FileNull1"),
        item("FileMenu", "FileSave", "&Save settings"),
        item("FileMenu", "FileOptions", "&Options..."),
        separator("FileMenu", "FileNull"),
        item("FileMenu", "FileExit", "E&xit"),

        menu("EditMenu", "&Edit"),
        item("EditMenu", "EditCut", "Cu&t", "Ctrl+X"),
        item("EditMenu", "EditCopy", "&Copy", "Ctrl+C"),
        item("EditMenu", "EditPaste", "&Paste", "Ctrl+V"),
        separator("EditMenu", "EditSep"),
        item("EditMenu", "EditClrAll", "Clear &all", "Ctrl+R"),
        item("EditMenu", "EditClrMsg", "Clea&r message", "Ctrl+L"),
        item("EditMenu", "EditCopyMsg", "Cop&y message", "Ctrl+M"),
        item("EditMenu", "EditPasteMsg", "Past&e message", "Ctrl+P"),
        separator("EditMenu", "EditSep1"),
        item("EditMenu", "EditHeader", "Insert header", "Ctrl+H"),
        item("EditMenu", "EditSig", "Insert signature", "Ctrl+G"),
        item("EditMenu", "EditOptions", "Options..."),

        menu("PGPMenu", "&PGP"),
        item("PGPMenu", "PGPEncrypt", "&Encrypt message"),
        item("PGPMenu", "PGPEnSign", "Encrypt and &sign message"),
        item("PGPMenu", "PGPSign", "&Clear sign message"),
        item("PGPMenu", "PGPDecrypt", "&Decrypt message"),
        separator("PGPMenu", "PGPSep"),
        check("PGPMenu", "PGPMultiple", "Use multiple keys"),
        check("PGPMenu", "PGPSelf", "Encrypt to self"),
        check("PGPMenu", "PGPEyes", "Eyes only"),
        check("PGPMenu", "PGPConvent", "Conventional encrypt"),
        check("PGPMenu", "PGPObscurity", "Obscurity"),
        check("PGPMenu", "PGPFile", "File as input"),
        separator("PGPMenu", "PGPSep1"),
        item("PGPMenu", "PGPAdd", "Update public &key ring"),
        item("PGPMenu", "PGPAddKey", "&Add key from message"),
        item("PGPMenu", "PGPDeleteKey", "Delete key..."),
        item("PGPMenu", "PGPInsertKey", "&Insert key in message..."),
        separator("PGPMenu", "PGP2"),
        check("PGPMenu", "PGPMin", "Run PGP minimized"),
        check("PGPMenu", "PGPClose", "Auto-close PGP"),
        item("PGPMenu", "PGPOptions", "&Options..."),

        menu("RemailerMenu", "&Remailers"),
        check("RemailerMenu", "RemailersCP", "Cypherpunk", true),
        check("RemailerMenu", "RemailersMix", "Mixmaster"),
        check("RemailerMenu", "RemailersAnonSend", "Anon-Send"),
        check("RemailerMenu", "RemailersXAnon", "X-Anon"),
        separator("RemailerMenu", "RemailersNull"),
        menu("OptionsAdv", "Advanced C&ypherpunk", "RemailerMenu"),
        check("OptionsAdv", "RemailersPGP", "Encrypt to remailer(s)"),
        check("OptionsAdv", "RemailersHash", "Replace subject"),
        check("OptionsAdv", "RemailersLatent", "Use latent time"),
        check("OptionsAdv", "RemailersCut", "Use cutmarks"),
        check("OptionsAdv", "RemailersPost", "Post to USENET"),
        separator("RemailerMenu", "RMNull1"),
        item("RemailerMenu", "RemailersUpdate", "Get remailer info..."),
        item("RemailerMenu", "RemailersStats", "Update &statistics..."),
        item("RemailerMenu", "RemailersPreview", "&Preview chain..."),
        check("RemailerMenu", "RemailersPreviewFirst", "Preview &before sending"),

        menu("UseNetMenu", "&Newsgroups"),
        check("UseNetMenu", "USENETNone", "None", true),
        check("UseNetMenu", "USENETGate", "E-mail gateway"),
        check("UseNetMenu", "UseNetAnonSend", "Anon-Send"),
        check("UseNetMenu", "USENETXAnon", "X-Anon"),

        menu("TransferMenu", "E-&mail"),
        item("TransferMenu", "TransferSend", "&Send message", "Ctrl+S"),
        // Ctrl+Shift+A works in every field, where Ctrl+A selects all; Ctrl+A still appends
        // outside the fields.
        withAlternate(
            item("TransferMenu", "ReamilerAppend", "&Append info to message", "Ctrl+Shift+A"),
            "Ctrl+A"),
        item("TransferMenu", "TransferAS", "A&ppend and send"),
        separator("TransferMenu", "TransferNull2"),
        item("TransferMenu", "TransferEu", "Transfer to &e-mail app", "Ctrl+T"),
        item("TransferMenu", "TransferAT", "Append and &transfer"),
        item("TransferMenu", "TransferOptions", "T&ransfer options..."),
        hidden(separator("TransferMenu", "TransferNull1")),
        hidden(item("TransferMenu", "TransferCheck", "&Check for encrypted mail")),
        hidden(item("TransferMenu", "TransferGet", "&Get message (1 of 1)")),

        menu("NymMenu", "N&ym"),
        {Kind::Item,
         QStringLiteral("TransferNym"),
         QStringLiteral("NymMenu"),
         QStringLiteral("&Create ") + NymServerHost() + QStringLiteral(" nym..."),
         {}},
        item("NymMenu", "NymPass", "C&hange nym password"),
        separator("NymMenu", "NymNull1"),
        item("NymMenu", "TransferPrepare", "&Prepare nym message ", "Ctrl+N"),
        item("NymMenu", "TransferEncrypt", "&Encrypt nym message"),

        menu("WebMenu", "&Web"),
        item("WebMenu", "WebOptions", "&Options..."),
        item("WebMenu", "Web1", "Web1"),

        menu("HelpMenu", "&Help"),
        item("HelpMenu", "HelpAbout", "&About..."),
        item("HelpMenu", "HelpInfo", "&Information..."),
        item("HelpMenu", "HelpSend", "&Send feedback"),
    };
}

}  // namespace

// The list is built on the first call, not during static initialisation, and C++ guarantees that
// this happens once even when threads race. The caption with the server's host is therefore fixed
// from then on. The reference stays valid until the program's statics are destroyed.
const QList<MenuItemDesign>& mainMenuDesign() {
    static const QList<MenuItemDesign> design = buildDesign();
    return design;
}

// Compares exact names, case included: "UseNetAnonSend" is found, but the settings key
// "USENETAnonSend" gives nullptr, so look up by a row's menuItem rather than its key. Menus and
// separators are found as well as items. The pointer leads into the shared list, which is const
// and does not move its rows.
const MenuItemDesign* findMenuDesign(const QString& name) {
    for (const MenuItemDesign& d : mainMenuDesign()) {
        if (d.name == name) {
            return &d;
        }
    }
    return nullptr;
}

}  // namespace nimbrel
