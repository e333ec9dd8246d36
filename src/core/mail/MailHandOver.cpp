#include "core/mail/MailHandOver.h"

#include "core/mail/HeaderFields.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "platform/Clipboard.h"
#include "platform/FailureReport.h"
#include "platform/WindowSystem.h"

namespace nimbrel {

namespace {

const QString PasteKeys = QStringLiteral("^v");
const QString TabKeys = QStringLiteral("{TAB}");
// How long a paste gets to fetch the clipboard before the next text replaces it.
constexpr std::chrono::milliseconds PasteFetchLimit{2000};

// The script tokens that paste a header: the token and the header whose row it reads.
struct HeaderToken {
    const char* token;
    HeaderKind kind;
};
constexpr HeaderToken HeaderTokens[] = {
    {"to", HeaderKind::To}, {"from", HeaderKind::From}, {"subject", HeaderKind::Subject},
    {"cc", HeaderKind::Cc}, {"bcc", HeaderKind::Bcc},
};

// The script tokens that stand for plain keys.
struct KeyToken {
    const char* token;
    const char* keys;
};
constexpr KeyToken KeyTokens[] = {
    {"tab", "{TAB}"},
    {"+tab", "+{TAB}"},
    {"enter", "~"},
};

}  // namespace

MailHandOver::MailHandOver(const Services& services)
    : m_services(services), m_desktopMail(services.desktop, services.prompts) {}

void MailHandOver::TransferToMailer() {
    const AppState& state = m_services.state;
    const MessageModel& message = m_services.message;
    if (state.MailerWindowTitle == DesktopMailerTitle) {
        try {
            m_desktopMail.handOver(DesktopMailFields::fromMessage(message));
        } catch (const RuntimeFailure& failure) {
            reportFailure(m_services.prompts, failure.description(), QStringLiteral("transfer"),
                          QStringLiteral("Couldn't hand the message to the desktop's mail "
                                         "program.  Is xdg-email (xdg-utils) installed, and a "
                                         "mail program the desktop's default for e-mail?"));
        }
        return;
    }
    QStringList rows;
    for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
        rows.append(message.headerText(row));
    }
    const QString body = message.bodyText();
    try {
        WindowSystem& windows = m_services.windows;
        windows.raiseWindow(windows.activateWindow(state.MailerWindowTitle));
        if (state.TransferScript.isEmpty()) {
            runPlainSequence(rows, body);
        } else {
            RunTransferScript(state.TransferScript);
        }
    } catch (const RuntimeFailure& failure) {
        QString sentence = QStringLiteral("Mailer not available to activate.");
        if (!state.Session.typesIntoWindows()) {
            sentence += QStringLiteral(
                            "  On this desktop (a Wayland session, or no X11 display) "
                            "the windows of other programs cannot be typed into.  "
                            "Choose \"") +
                        DesktopMailerName +
                        QStringLiteral(
                            "\" in Transfer options: it hands the message to the "
                            "desktop's mail program.");
        }
        reportFailure(m_services.prompts, failure.description(), QStringLiteral("transfer"),
                      sentence);
    }
}

// The header rows are in the mail program's tab order: row 1 always, the other rows when
// they have a caption, then the body.
void MailHandOver::runPlainSequence(const QStringList& rows, const QString& body) {
    WindowSystem& windows = m_services.windows;
    pasteAndTab(rows.at(0));
    for (int row = 2; row <= MessageModel::HeaderRowCount; ++row) {
        // The clipboard takes the text of a hidden row too; only the paste is left out.
        m_services.clipboard.setText(rows.at(row - 1));
        if (m_services.message.headerVisible(row)) {
            pasteLoaded();
            windows.sendKeys(TabKeys);
        }
    }
    paste(body);
}

void MailHandOver::RunTransferScript(const QString& script) {
    const MessageModel& message = m_services.message;
    // Tokens are taken as they stand: " to" is not "to" but keys to send.
    for (const QString& token : script.split(QLatin1Char(','))) {
        if (token.isEmpty()) {
            continue;
        }
        if (token == QLatin1String("msg")) {
            paste(message.bodyText());
            continue;
        }
        bool known = false;
        for (const HeaderToken& header : HeaderTokens) {
            if (token == QLatin1String(header.token)) {
                pasteAndTab(FindHeaderField(message, header.kind));
                known = true;
            }
        }
        for (const KeyToken& key : KeyTokens) {
            if (token == QLatin1String(key.token)) {
                m_services.windows.sendKeys(QLatin1String(key.keys));
                known = true;
            }
        }
        if (!known) {
            m_services.windows.sendKeys(token);
        }
    }
}

void MailHandOver::paste(const QString& text) {
    m_services.clipboard.setText(text);
    pasteLoaded();
}

// A busy mail program fetches the text some time after the keys: the next text must not take
// its place before that, or it lands in the wrong field. A program that did not paste at all
// costs the limit.
void MailHandOver::pasteLoaded() {
    m_services.windows.sendKeys(PasteKeys);
    m_services.clipboard.waitUntilFetched(PasteFetchLimit);
}

void MailHandOver::pasteAndTab(const QString& text) {
    paste(text);
    m_services.windows.sendKeys(TabKeys);
}

}  // namespace nimbrel
