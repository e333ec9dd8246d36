// The main window's menus, their item states and the command of every item, button and
// clickable caption.

#include "core/remailers/RemailerList.h"
#include "core/state/AppState.h"
#include "core/state/MenuTable.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/qt/ClickableLabel.h"

#include "platform/HelpViewer.h"
#include "platform/ProgramPaths.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>

namespace nimbrel {

namespace {

// Commands that start a PGP run, directly or through the chain builder's encrypted layers.
const QStringList& pgpStarters() {
    // Keys of m_modelEnabled that applyBusyStates blocks during a PGP run. They must match the
    // design's item names letter for letter, "ReamilerAppend" included, since a name that matches
    // no key blocks nothing.
    static const QStringList items = {
        QStringLiteral("PGPEncrypt"),     QStringLiteral("PGPEnSign"),
        QStringLiteral("PGPSign"),        QStringLiteral("PGPDecrypt"),
        QStringLiteral("PGPAdd"),         QStringLiteral("PGPAddKey"),
        QStringLiteral("PGPDeleteKey"),   QStringLiteral("PGPInsertKey"),
        QStringLiteral("ReamilerAppend"), QStringLiteral("TransferAS"),
        QStringLiteral("TransferAT"),     QStringLiteral("TransferEncrypt"),
    };
    return items;
}

// Commands that open an SMTP dialogue.
const QStringList& smtpStarters() {
    // "TransferAS" is in both lists because it builds the chain and then sends, so either kind of
    // run blocks it.
    static const QStringList items = {QStringLiteral("TransferSend"), QStringLiteral("TransferAS")};
    return items;
}

}  // namespace

void MainWindow::createMenus() {
    for (const MenuItemDesign& d : mainMenuDesign()) {
        QAction* entry = createMenuEntry(d);
        entry->setObjectName(d.name);
        entry->setCheckable(d.checkable);
        entry->setChecked(d.checked);
        entry->setEnabled(d.enabled);
        entry->setVisible(d.visible);
        m_modelEnabled.insert(d.name, d.enabled);
        m_actions.insert(d.name, entry);
        QList<QKeySequence> keys;
        for (const QString& key : {d.shortcut, d.alternateShortcut}) {
            if (!key.isEmpty()) {
                keys.append(QKeySequence(key));
                m_menuShortcutKeys.append(keys.last()[0].toCombined());
            }
        }
        // The menu shows the first.
        entry->setShortcuts(keys);
    }
    m_webItems.append(action(QStringLiteral("Web1")));
}

// For a menu the result is its menuAction, so a whole menu can be hidden, disabled or renamed by
// name just like an item.
QAction* MainWindow::createMenuEntry(const MenuItemDesign& d) {
    if (d.kind == MenuItemDesign::Kind::Menu) {
        QMenu* menu = d.parent.isEmpty() ? menuBar()->addMenu(d.caption)
                                         : m_menus.value(d.parent)->addMenu(d.caption);
        menu->setObjectName(d.name);
        m_menus.insert(d.name, menu);
        return menu->menuAction();
    }
    QMenu* parent = m_menus.value(d.parent);
    if (d.kind == MenuItemDesign::Kind::Separator) {
        return parent->addSeparator();
    }
    QAction* item = parent->addAction(d.caption);
    // The lambda outlives this call, so it captures its own copy of the name and not the reference
    // d.
    const QString name = d.name;
    connect(item, &QAction::triggered, this, [this, item, name](bool checked) {
        // A check item's mark is the command's to set; undo the toolkit's own toggle first.
        if (item->isCheckable()) {
            // Clicking an unchecked item arrives here already checked, with checked = true;
            // setting it back to false lets a handler that inverts isChecked() turn it on exactly
            // once. setChecked does not emit triggered, so this causes no second command.
            item->setChecked(!checked);
        }
        onCommand(name);
    });
    return item;
}

QAction* MainWindow::addWebItem(const QString& caption) {
    QAction* item = m_menus.value(QStringLiteral("WebMenu"))->addAction(caption);
    m_webItems.append(item);
    // Counted after the append, so it is the new item's own 1-based number: with only "Web1"
    // present, the first added item gets 2 and the name "Web1_2". It is not entered in m_actions,
    // so it is reached through webItem and not by name.
    const int index = webItemCount();
    item->setObjectName(QStringLiteral("Web1_%1").arg(index));
    connect(item, &QAction::triggered, this, [this, index] { emit webItemTriggered(index); });
    return item;
}

// With three items, index 3 gives the list's element 2, while 0 and 4 give nullptr.
QAction* MainWindow::webItem(int index) const {
    return index >= 1 && index <= webItemCount() ? m_webItems.at(index - 1) : nullptr;
}

QAction* MainWindow::menuAction(const QString& item) const {
    return m_actions.value(item);
}

// The lookup for names that must exist: an unknown one stops a debug build here. Names that may be
// unknown go through menuAction, which returns nullptr for them.
QAction* MainWindow::action(const QString& item) const {
    QAction* a = m_actions.value(item);
    Q_ASSERT_X(a != nullptr, "Form1", qPrintable(item));
    return a;
}

bool MainWindow::isChecked(const QString& item) const {
    return action(item)->isChecked();
}
void MainWindow::setChecked(const QString& item, bool checked) {
    action(item)->setChecked(checked);
}
bool MainWindow::isEnabled(const QString& item) const {
    // Answers with the state the program asked for, so an item blocked by a running PGP or SMTP
    // job still counts as enabled. An unknown name gives false.
    return m_modelEnabled.value(item);
}

void MainWindow::setEnabled(const QString& item, bool enabled) {
    // Called only for its assertion: a misspelt name must not enter m_modelEnabled, because
    // applyBusyStates looks up an action for each key there.
    action(item);
    m_modelEnabled.insert(item, enabled);
    // Enabling an item during a run must not lift the block, so the action is set only through the
    // busy rules.
    applyBusyStates();
}

bool MainWindow::isVisible(const QString& item) const {
    return action(item)->isVisible();
}
void MainWindow::setVisible(const QString& item, bool visible) {
    action(item)->setVisible(visible);
}
QString MainWindow::caption(const QString& item) const {
    return action(item)->text();
}
void MainWindow::setCaption(const QString& item, const QString& text) {
    action(item)->setText(text);
}

void MainWindow::setPgpBusy(bool busy) {
    m_pgpBusy = busy;
    applyBusyStates();
}

void MainWindow::setSmtpBusy(bool busy) {
    m_smtpBusy = busy;
    applyBusyStates();
}

// Works out each action's state anew from the wanted state and both flags, so the order in which
// runs start and end does not matter. If both are busy, "TransferAS" stays disabled when PGP ends
// and returns when SMTP ends too, unless the program has disabled it itself.
void MainWindow::applyBusyStates() {
    for (auto it = m_modelEnabled.constBegin(); it != m_modelEnabled.constEnd(); ++it) {
        const bool blocked = (m_pgpBusy && pgpStarters().contains(it.key())) ||
                             (m_smtpBusy && smtpStarters().contains(it.key()));
        m_actions.value(it.key())->setEnabled(it.value() && !blocked);
    }
    // The button sends without building a chain, so a PGP run does not block it.
    m_sendButton->setEnabled(!m_smtpBusy);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The menu's Ctrl shortcuts win over the text fields' own key bindings, except Select all:
    // Ctrl+A in a text field selects its text as everywhere else; "Append info to message" has
    // Ctrl+Shift+A everywhere and keeps Ctrl+A wherever the focus is outside the fields.
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tested before the shortcut list, which would otherwise claim Ctrl+A for the menu.
        if (key->matches(QKeySequence::SelectAll)) {
            return QMainWindow::eventFilter(watched, event);
        }
        if (m_menuShortcutKeys.contains(key->keyCombination().toCombined())) {
            // Qt offers a shortcut key to the focused widget first, and a widget that accepts the
            // event keeps the key. Ignoring it and returning true hides the offer from the field,
            // so the key goes on to trigger the menu item.
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Handlers are looked up when the item is chosen, so they may be registered after the menus are
// made. An item without a handler does nothing.
void MainWindow::onCommand(const QString& item) {
    const auto handler = m_handlers.constFind(item);
    if (handler != m_handlers.constEnd()) {
        (*handler)();
    }
}

void MainWindow::setCommand(const char* item, const std::function<void()>& handler) {
    // Registering a name again replaces its earlier handler.
    m_handlers.insert(QLatin1String(item), handler);
}

void MainWindow::registerCommands() {
    MainCommands& c = m_commands;

    setCommand("FileImport", [this] { m_files.ImportMessage(); });
    setCommand("FileExport", [this] { m_files.ExportMessage(); });

    setCommand("EditCut", [this] { m_editing.Cut(focusedEditTarget()); });
    setCommand("EditCopy", [this] { m_editing.Copy(focusedEditTarget()); });
    setCommand("EditPaste", [this] { m_editing.Paste(focusedEditTarget()); });
    // A cleared window is a new message, begun at its first field.
    setCommand("EditClrAll", [this, &c] {
        if (c.ClearAll()) {
            focusFirstHeaderField();
        }
    });
    setCommand("EditClrMsg", [&c] { c.ClearMessage(); });
    setCommand("EditCopyMsg", [this] { m_editing.CopyMessage(); });
    setCommand("EditPasteMsg", [this] { m_editing.PasteMessage(); });
    setCommand("EditHeader", [this] { m_editing.InsertHeader(); });
    setCommand("EditSig", [this] { m_editing.InsertSignature(); });

    for (const char* item : {"PGPMultiple", "PGPSelf", "PGPEyes", "PGPConvent"}) {
        setCommand(item, [&c, item] { c.ToggleCheck(QLatin1String(item)); });
    }
    setCommand("PGPObscurity", [&c] { c.ToggleObscurity(); });
    setCommand("PGPFile", [&c] { c.ToggleFileInput(); });
    setCommand("PGPMin", [&c] { c.TogglePgpMinimized(); });
    setCommand("PGPClose", [&c] { c.TogglePgpAutoClose(); });

    setCommand("RemailersCP", [&c] { c.ChooseRemailerType(CypherpunkType); });
    setCommand("RemailersAnonSend", [&c] { c.ChooseRemailerType(AnonSendType); });
    setCommand("RemailersXAnon", [&c] { c.ChooseRemailerType(XAnonType); });
    setCommand("RemailersMix", [&c] { c.ChooseRemailerType(MixmasterType); });
    for (const char* item :
         {"RemailersPGP", "RemailersHash", "RemailersLatent", "RemailersCut", "RemailersPost"}) {
        setCommand(item, [&c, item] { c.ToggleRemailerOption(QLatin1String(item)); });
    }

    setCommand("USENETNone", [&c] { c.ChooseNewsRoute(NewsNone); });
    setCommand("UseNetAnonSend", [&c] { c.ChooseNewsRoute(NewsAnonSend); });
    setCommand("USENETXAnon", [&c] { c.ChooseNewsRoute(NewsXAnon); });

    setCommand("NymPass", [&c] { c.InsertNymPasswordTemplate(); });
    setCommand("TransferPrepare", [&c] { c.InsertNymMessageTemplate(); });

    setCommand("HelpInfo", [this] {
        m_help.showHelp(joinPath(m_state.ProgramDirectory, QStringLiteral("NIMBREL.HLP")),
                        HelpCommand::Contents);
    });
    setCommand("HelpSend", [this, &c] {
        c.InsertFeedbackTemplate();
        m_body->setFocus();
    });

    connect(m_rows.first().label, &ClickableLabel::clicked, this, &MainWindow::onToCaptionClicked);
    connect(m_nymReminder, &ClickableLabel::clicked, this, &MainWindow::onNymReminderClicked);
    connect(m_remailerInfoButton, &QPushButton::clicked, this, &MainWindow::onRemailerInfoClicked);
    connect(m_sendButton, &QPushButton::clicked, this, &MainWindow::onSendClicked);
}

void MainWindow::onToCaptionClicked() {
    m_commands.PickRecipient(m_dialogs);
}

void MainWindow::onNymReminderClicked() {
    m_commands.HideNymReminder();
}

void MainWindow::onRemailerInfoClicked() {
    m_remailerSelector->setFocus();
    ShowRemailerInfo(m_state, m_prompts);
}

// Sends the message as it stands. Unlike "TransferAS" it builds no chain first, but sendMail may
// still ask the user to confirm the route of an earlier build.
void MainWindow::onSendClicked() {
    m_body->setFocus();
    sendMail();
}

}  // namespace nimbrel
