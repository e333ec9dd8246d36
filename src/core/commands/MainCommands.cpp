/*
 * Carries out the main window's menu, button and caption commands by changing marks, captions,
 * header rows and body text in the message model, and mirrors several of the choices in AppState.
 * The choice commands walk constant tables that pair a code or an item name with what the model is
 * told. Choosing a remailer type drives the most: it sets the type, loads the Mixmaster data if
 * that type was picked, rebuilds the remailer list and resets the news route. The clearing
 * commands share one confirmation helper, and the templates address header rows by number.
 */
#include "core/commands/MainCommands.h"

#include "core/pgp/MessageEncryptor.h"
#include "core/remailers/MixmasterRemailers.h"
#include "core/remailers/RemailerFilter.h"
#include "core/remailers/RemailerTypeOptions.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"
#include "core/state/ProgramConstants.h"
#include "platform/Prompts.h"

#include <array>

namespace nimbrel {

namespace {

// One menu item per type code. ChooseRemailerType sets every mark to the result of a comparison,
// so a code without a row here leaves all the items unchecked.
struct RemailerTypeItem {
    int type;
    QLatin1String typeItem;
};

constexpr std::array<RemailerTypeItem, 4> remailerTypes = {{
    {CypherpunkType, QLatin1String("RemailersCP")},
    {AnonSendType, QLatin1String("RemailersAnonSend")},
    {XAnonType, QLatin1String("RemailersXAnon")},
    {MixmasterType, QLatin1String("RemailersMix")},
}};

struct NewsRouteItem {
    int newsPostType;
    QLatin1String item;
};

// These are menu item names, not settings keys: the NewsAnonSend item is UseNetAnonSend here,
// while MenuSettings stores it under the key USENETAnonSend and translates with menuItemOf.
constexpr std::array<NewsRouteItem, 4> newsRoutes = {{
    {NewsNone, QLatin1String("USENETNone")},
    {NewsGateway, QLatin1String("USENETGate")},
    {NewsAnonSend, QLatin1String("UseNetAnonSend")},
    {NewsXAnon, QLatin1String("USENETXAnon")},
}};

struct PgpActionCaptions {
    QLatin1String item;
    QLatin1String messageCaption;
    QLatin1String fileCaption;
};

// Both captions of an item keep the same mnemonic letter (the one after &), so the keyboard access
// does not change when ToggleFileInput swaps them.
constexpr std::array<PgpActionCaptions, 4> pgpActions = {{
    {QLatin1String("PGPEncrypt"), QLatin1String("&Encrypt message"),
     QLatin1String("&Encrypt file...")},
    {QLatin1String("PGPDecrypt"), QLatin1String("&Decrypt message"),
     QLatin1String("&Decrypt file...")},
    {QLatin1String("PGPEnSign"), QLatin1String("Encrypt and &sign message"),
     QLatin1String("Encrypt and &sign file...")},
    {QLatin1String("PGPSign"), QLatin1String("&Clear sign message"),
     QLatin1String("&Clear sign file...")},
}};

// Header rows count from 1, as in the loop of ClearAll.
constexpr int ToRow = 1;
constexpr int SubjectRow = 2;

}  // namespace

QString FeedbackGreeting() {
    return QStringLiteral("Dear author of Nimbrel,");
}

MainCommands::MainCommands(AppState& state, MessageModel& message, Prompts& prompts)
    : m_state(state), m_message(message), m_prompts(prompts) {}

void MainCommands::ChooseRemailerType(int type) {
    for (const RemailerTypeItem& t : remailerTypes) {
        m_message.setChecked(t.typeItem, t.type == type);
    }
    // The filter reads which options apply from the type, so the type comes first.
    m_state.RemailerType = type;
    // Loaded before the list is rebuilt, so that the filter runs with the fresh MixRemailers
    // already in the state.
    if (type == MixmasterType) {
        readMixmasterRemailers();
    }
    FilterRemailerList(m_message, m_state);
    ShowMenusForRemailerType(m_message, type);
    ChooseNewsRoute(NewsNone);
}

// The keys, list and statistics are read afresh each time the type is chosen, so that files
// just imported are used; what was left out, and why, is said once here.
void MainCommands::readMixmasterRemailers() {
    auto remailers = std::make_shared<MixmasterRemailers>(
        LoadMixmasterRemailers(m_state.ProgramDirectory, QDate::currentDate()));
    // Copied out while the pointer is still ours: after the move into the state below, remailers
    // is null.
    QStringList problems = remailers->ring.refused;
    if (!remailers->error.isEmpty()) {
        problems.prepend(remailers->error);
    }
    // The new result replaces the former one even when it carries an error, so an earlier
    // successful load does not linger.
    m_state.MixRemailers = std::move(remailers);
    if (!problems.isEmpty()) {
        m_prompts.messageBox(problems.join(u'\n'), programTitle(), PromptIcon::Exclamation,
                             PromptButtons::Ok);
    }
}

// Only the marks and the state change here; which route items are visible is left to
// ShowMenusForRemailerType and to loading the settings.
void MainCommands::ChooseNewsRoute(int newsPostType) {
    for (const NewsRouteItem& r : newsRoutes) {
        m_message.setChecked(r.item, r.newsPostType == newsPostType);
    }
    m_state.NewsPostType = newsPostType;
}

void MainCommands::ToggleCheck(const QString& item) {
    m_message.setChecked(item, !m_message.isChecked(item));
}

void MainCommands::ToggleRemailerOption(const QString& item) {
    // The mark is flipped first, so the rebuild works from the new choice.
    ToggleCheck(item);
    FilterRemailerList(m_message, m_state);
}

// Obscurity and encrypting to the remailers exclude each other. Switching it on unchecks
// RemailersPGP and locks it; switching it off only unlocks it, so an item that was checked before
// comes back enabled but unchecked.
void MainCommands::ToggleObscurity() {
    const QString obscurity = QStringLiteral("PGPObscurity");
    const QString encryptToRemailers = QStringLiteral("RemailersPGP");
    if (m_message.isChecked(obscurity)) {
        m_message.setChecked(obscurity, false);
        m_message.setEnabled(encryptToRemailers, true);
        m_state.ObscurityOn = 0;
    } else {
        m_message.setChecked(obscurity, true);
        m_message.setChecked(encryptToRemailers, false);
        m_message.setEnabled(encryptToRemailers, false);
        m_state.ObscurityOn = 1;
    }
}

void MainCommands::ToggleFileInput() {
    const QString fileInput = QStringLiteral("PGPFile");
    // The mark still shows the old mode at this point, so its negation is the mode being entered:
    // with PGPFile unchecked, toFiles is true and PGPEncrypt becomes "&Encrypt file...".
    const bool toFiles = !m_message.isChecked(fileInput);
    for (const PgpActionCaptions& a : pgpActions) {
        m_message.setCaption(a.item, toFiles ? a.fileCaption : a.messageCaption);
    }
    m_message.setChecked(fileInput, toFiles);
}

void MainCommands::TogglePgpMinimized() {
    const QString item = QStringLiteral("PGPMin");
    ToggleCheck(item);
    // The same codes as at start-up: setStartValues sets 1 and loadPgpOptions sets 2 when the
    // stored PGPMin flag is on. Change them together.
    m_state.PgpWindowStyle = m_message.isChecked(item) ? 2 : 1;
}

void MainCommands::TogglePgpAutoClose() {
    const QString item = QStringLiteral("PGPClose");
    ToggleCheck(item);
    // loadPgpOptions makes the same choice between the two names, so both places must agree.
    m_state.PifName =
        m_message.isChecked(item) ? QStringLiteral("nmpgpx.pif") : QStringLiteral("nmpgp.pif");
}

// Anything but Yes counts as a refusal.
bool MainCommands::confirmClearing(const QString& question) {
    return m_prompts.messageBox(question + QStringLiteral("  This cannot be undone."),
                                programTitle(), PromptIcon::Question,
                                PromptButtons::YesNo) == PromptAnswer::Yes;
}

bool MainCommands::ClearAll() {
    // An entirely empty message is cleared without a question and still returns true; one filled
    // header row, such as Subject alone, is enough to ask. The rows are cleared one by one below,
    // so an additional header row would need its own line there.
    bool anythingToLose = !m_message.bodyText().isEmpty();
    for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
        anythingToLose = anythingToLose || !m_message.headerText(row).isEmpty();
    }
    if (anythingToLose &&
        !confirmClearing(QStringLiteral("Clear the message and all its header fields?"))) {
        return false;
    }
    // Combo2, Text1, Text2, Text3, Text4, Text5, Text6: the fields in the order of their names.
    m_message.setHeaderText(1, QString());
    m_message.setHeaderText(5, QString());
    m_message.setHeaderText(2, QString());
    m_message.setHeaderText(3, QString());
    m_message.setHeaderText(4, QString());
    m_message.setBodyText(QString());
    m_message.setHeaderText(6, QString());
    return true;
}

void MainCommands::ClearMessage() {
    if (!m_message.bodyText().isEmpty() &&
        !confirmClearing(QStringLiteral("Clear the message text?"))) {
        return;
    }
    m_message.setBodyText(QString());
}

void MainCommands::InsertNymPasswordTemplate() {
    // The caret goes to the start first, because insertAtCaret would otherwise put the template
    // wherever the user was typing. Existing text ends up below the blank line that closes the
    // template.
    m_message.setCaretPosition(0);
    m_message.insertAtCaret(QStringLiteral("From: ") + m_state.NymName + CRLF +
                            QStringLiteral("Password: ") + CRLF + QStringLiteral("New-Password: ") +
                            CRLF + CRLF);
    m_message.setHeaderText(ToRow, NymAliasAddress());
    m_message.setReminderVisible(true);
}

void MainCommands::InsertNymMessageTemplate() {
    // Read before row 1 is overwritten with the nym alias address further down: the real recipient
    // moves into the template's "To: " line, and the message itself goes to the alias.
    const QString recipient = m_message.headerText(ToRow);
    m_message.setCaretPosition(0);
    m_message.insertAtCaret(QStringLiteral("From: ") + m_state.NymName + QLatin1Char('@') +
                            NymServerHost() + QStringLiteral(" (") + m_state.NymFullName +
                            QLatin1Char(')') + CRLF + QStringLiteral("Password: ") + CRLF +
                            QStringLiteral("To: ") + recipient + CRLF +
                            QStringLiteral("Subject: ") + CRLF + CRLF);
    m_message.setHeaderText(ToRow, NymAliasAddress());
    m_message.setReminderVisible(true);
}

void MainCommands::EncryptNymMessage(MessageEncryptor& encryptor) {
    // In PGP's classic command syntax, e encrypts, a gives ASCII armor, t treats the input as text
    // and w wipes the plaintext file.
    encryptor.EncryptMessage(m_message.headerText(ToRow), QStringLiteral("-eatw"));
    HideNymReminder();
}

void MainCommands::HideNymReminder() {
    m_message.setReminderVisible(false);
}

void MainCommands::InsertFeedbackTemplate() {
    m_message.setHeaderText(ToRow, FeedbackAddress());
    m_message.setHeaderText(SubjectRow, QStringLiteral("Nimbrel feedback"));
    // Unlike the nym templates, the greeting goes in at the current caret position, and text
    // already in the body is kept.
    m_message.insertAtCaret(FeedbackGreeting() + CRLF + CRLF);
    m_message.setCaretPosition(static_cast<int>(m_message.bodyText().size()));
}

void MainCommands::PickRecipient(EngineDialogs& dialogs) {
    // The answer comes back through SelectedKeyIds. The text "null" means cancelled and leaves the
    // To: row alone; a chooser that returns without setting the field leaves this placeholder,
    // which is then used as the recipient.
    m_state.SelectedKeyIds = QStringLiteral("an unknown recepient");
    dialogs.showKeyChooser();
    if (m_state.SelectedKeyIds != QLatin1String("null")) {
        m_message.setHeaderText(ToRow, m_state.SelectedKeyIds);
    }
}

}  // namespace nimbrel
