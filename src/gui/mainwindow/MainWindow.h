#pragma once

#include "core/commands/MainCommands.h"
#include "core/commands/MessageEditing.h"
#include "core/commands/MessageFiles.h"
#include "core/state/MessageModel.h"
#include "gui/mainwindow/WizardLauncher.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace nimbrel {

class ChainBuilder;
struct BuiltRoute;
struct ChainPreview;
class ClickableLabel;
class Clipboard;
class EngineDialogs;
class PgpCommandLineWindow;
class HelpViewer;
class MenuSettings;
class MailHandOver;
class MessageEncryptor;
class PgpDriver;
class RemailerKeys;
class Prompts;
class SettingsStore;
class SmtpClient;
class WebPages;
class WindowSystem;
struct AppState;
struct MenuItemDesign;

// What the main window needs from the rest of the program.
struct MainWindowServices {
    AppState& state;
    Prompts& prompts;
    Clipboard& clipboard;
    HelpViewer& help;
    EngineDialogs& dialogs;
};

// The parts of the program that work on the window's message. They are made after the window,
// since each takes it as its message model, and attached once with MainWindow::attachParts;
// every one is required, so no menu item can be left without the part it calls.
struct MainWindowParts {
    SettingsStore& settings;               // the options dialogs
    MenuSettings& menuSettings;            // "Save settings"
    PgpDriver& pgp;                        // the PGP menu's runs
    MessageEncryptor& encryptor;           // the chain builder's layers and the nym message
    WindowSystem& windows;                 // the transfer options' window list
    SmtpClient& smtp;                      // sending; "Exit" closes its connection and log
    WizardLauncher& nymWizard;             // the Nym menu's account wizard
    PgpCommandLineWindow& pgpCommandLine;  // the About window's PGP command line
    WebPages& web;                         // the Web menu's pages
    MailHandOver& mailHandOver;            // "Transfer to e-mail app"
    RemailerKeys& remailerKeys;            // the keys of the fetched remailer key ring
};

// The main window: the message, the status line, the menus whose check marks are the program's
// options, and the command of every menu item, button and clickable caption. Menu actions carry
// their item names as object names ("PGPEncrypt", ...).
// Controls (object name: role): Label1 To: caption (a click picks a recipient), Combo2 To: box
// with the address book; Label2/Text2 Subject:, Label3/Text3 CC:, Label4/Text4 BCC:, Label7/Text1
// and Label8/Text6 the two extra header rows; Label6 remailer caption, Combo1 remailer selector,
// Label10-12 the selector's column headings; Command1 remailer info button, Command2 send button;
// Label13 status line, Label14 nym reminder, Label9 remailer list date (hidden); Label5 message
// caption, Text5 message body.
class MainWindow : public QMainWindow, public MessageModel {
    Q_OBJECT
  public:
    explicit MainWindow(const MainWindowServices& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Connects the commands to the parts of the program; called once, after construction and
    // before any command runs.
    void attachParts(const MainWindowParts& parts);

    // --- MessageModel ----------------------------------------------------------------------
    QString headerCaption(int row) const override;
    void setHeaderCaption(int row, const QString& caption) override;
    QString headerText(int row) const override;
    void setHeaderText(int row, const QString& text) override;
    bool headerVisible(int row) const override;
    void setHeaderVisible(int row, bool visible) override;
    void addAddressBookItem(const QString& address) override;
    QStringList addressBookItems() const override;

    QString bodyText() const override;
    void setBodyText(const QString& text) override;
    int caretPosition() const override;
    void setCaretPosition(int position) override;
    void insertAtCaret(const QString& text) override;

    QStringList selectorItems() const override;
    void clearSelector() override;
    void addSelectorItem(const QString& text) override;
    QString selectorText() const override;
    void selectSelectorItem(int index) override;

    QString statusText() const override;
    void setStatusText(const QString& text) override;
    bool reminderVisible() const override;
    void setReminderVisible(bool visible) override;

    bool isChecked(const QString& item) const override;
    void setChecked(const QString& item, bool checked) override;
    bool isEnabled(const QString& item) const override;
    void setEnabled(const QString& item, bool enabled) override;
    bool isVisible(const QString& item) const override;
    void setVisible(const QString& item, bool visible) override;
    QString caption(const QString& item) const override;
    void setCaption(const QString& item, const QString& text) override;

    // The window's own states stay reachable beside the menu items' of the same names.
    using QMainWindow::isEnabled;
    using QMainWindow::isVisible;
    using QMainWindow::setEnabled;
    using QMainWindow::setVisible;

    // --- menu items ------------------------------------------------------------------------
    // The menu, item or separator action with that name; nullptr for an unknown name.
    QAction* menuAction(const QString& item) const;
    // The Web1 item array, numbered from 1; item 1 is the design item "Web1".
    int webItemCount() const { return static_cast<int>(m_webItems.size()); }
    QAction* webItem(int index) const;
    // Adds item webItemCount() + 1 at the end of the Web menu.
    QAction* addWebItem(const QString& caption);

    // While a PGP run or an SMTP dialogue is in progress, the commands that would start
    // another one are unavailable.
    void setPgpBusy(bool busy);
    void setSmtpBusy(bool busy);

    // Design geometry in twips, converted with the screen's logical resolution.
    int twipsToPixels(int twips) const;
    int pixelsToTwips(int pixels) const;
    static constexpr int MinimumWidthTwips = 8880;
    static constexpr int MinimumHeightTwips = 7035;
    static constexpr int BodyWidthMarginTwips = 705;
    static constexpr int BodyHeightMarginTwips = 4005;

  signals:
    // An item of the Web1 array was chosen (1-based index).
    void webItemTriggered(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct HeaderRow {
        ClickableLabel* label;
        QWidget* field;
    };

    void createControls();
    void createMenus();
    QAction* createMenuEntry(const MenuItemDesign& design);
    void registerCommands();
    void registerEngineCommands();
    void registerDialogCommands();
    const MainWindowParts& parts() const;
    bool buildRemailerChain();
    void sendMail();
    void transferToMailer();
    bool readyToHandOn();
    bool routeConfirmed(const QString& goOnCaption);
    ChainPreview previewOf(const BuiltRoute& route) const;
    void previewChain();
    void onCommand(const QString& item);
    void onToCaptionClicked();
    void onNymReminderClicked();
    void onRemailerInfoClicked();
    void onSendClicked();
    void setCommand(const char* item, const std::function<void()>& handler);
    void applyBusyStates();
    void fitBodyToWindow();
    // The caret goes to the first header row shown (To: when it is), else to the body.
    void focusFirstHeaderField();
    EditTarget* focusedEditTarget();
    QString documentText() const;

    QLineEdit* headerLineEdit(int number) const;
    HeaderRow& row(int number);
    const HeaderRow& row(int number) const;
    QAction* action(const QString& item) const;

    AppState& m_state;
    Prompts& m_prompts;
    HelpViewer& m_help;
    EngineDialogs& m_dialogs;
    MainCommands m_commands;
    MessageFiles m_files;
    MessageEditing m_editing;
    std::optional<MainWindowParts> m_parts;
    std::unique_ptr<ChainBuilder> m_chainBuilder;

    QList<HeaderRow> m_rows;
    QComboBox* m_recipientBox = nullptr;
    QComboBox* m_remailerSelector = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QLabel* m_statusLine = nullptr;
    ClickableLabel* m_nymReminder = nullptr;
    QLabel* m_remailerListDate = nullptr;
    QPushButton* m_remailerInfoButton = nullptr;
    QPushButton* m_sendButton = nullptr;

    QHash<QString, QAction*> m_actions;
    QHash<QString, QMenu*> m_menus;
    QHash<QString, bool> m_modelEnabled;
    QList<QAction*> m_webItems;
    QHash<QString, std::function<void()>> m_handlers;
    QList<int> m_menuShortcutKeys;
    bool m_pgpBusy = false;
    bool m_smtpBusy = false;
    std::unique_ptr<EditTarget> m_focusTarget;
};

}  // namespace nimbrel
