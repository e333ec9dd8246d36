#include "core/remailers/ChainBuilder.h"

#include "core/pgp/MessageEncryptor.h"
#include "core/remailers/ChainChoice.h"
#include "core/remailers/RandomHops.h"
#include "core/remailers/RemailerFilter.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"
#include "core/state/ProgramConstants.h"
#include "core/text/TextHelpers.h"
#include "platform/Prompts.h"

#include <algorithm>
#include <optional>

namespace nimbrel {

namespace {

const QString ForwardBlockStart = QStringLiteral(":: ");
// Opens the block in front of each encrypted layer.
const QString EncryptedLayerStart =
    QStringLiteral("::") + CRLF + QStringLiteral("Encrypted: PGP") + CRLF;
const QString RequestRemailingTo = QStringLiteral("Request-Remailing-To: ");
const QString EncryptOptions = QStringLiteral("-eatw");
const QString NoRemailer = QStringLiteral("none");
const QString ChainSelection = QStringLiteral("chain");

// Trailing blanks only; tabs and other white space stay, as the address was typed.
QString trimTrailingBlanks(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == u' ') {
        --end;
    }
    return text.left(end);
}

// One run of the builder over the shared state and the message.
class ChainBuild {
  public:
    ChainBuild(AppState& state, MessageModel& message, EngineDialogs& dialogs, Prompts& prompts,
               MessageEncryptor& encryptor)
        : m_state(state),
          m_message(message),
          m_dialogs(dialogs),
          m_prompts(prompts),
          m_encryptor(encryptor) {}

    // True when the message was wrapped to the end and every layer asked for was encrypted.
    bool run();

  private:
    bool checked(const char* item) const;
    QString destinationHeader();
    bool askAdvancedOptions();
    bool wrapForSingleRemailer(const QString& header);
    bool wrapForChain();
    void replaceTo(const QString& selector);
    QString hopAddress(int j) const;
    void insertForwardBlock(const QString& address);
    void insertLatentTime();
    void insertCutmarks();
    void insertReplacementSubject();
    void encryptLayer(const QString& address);

    AppState& m_state;
    MessageModel& m_message;
    EngineDialogs& m_dialogs;
    Prompts& m_prompts;
    MessageEncryptor& m_encryptor;
    bool m_everyLayerEncrypted = true;
};

bool ChainBuild::run() {
    const QString header = destinationHeader();
    if (!askAdvancedOptions()) {
        return false;
    }

    const QString selector = m_message.selectorText();
    const bool single = selector != ChainSelection && selector != NoRemailer;
    if (single) {
        if (!wrapForSingleRemailer(header)) {
            return false;
        }
    } else if (selector == ChainSelection) {
        if (!wrapForChain()) {
            return false;
        }
    }

    if (selector != NoRemailer) {
        replaceTo(selector);
    }
    if (single && checked("RemailersPGP")) {
        encryptLayer(FirstWord(m_message.toText()));
        m_message.setCaretPosition(0);
        m_message.insertAtCaret(EncryptedLayerStart + CRLF);
    }
    FilterRemailerList(m_message, m_state);
    return m_everyLayerEncrypted;
}

bool ChainBuild::checked(const char* item) const {
    return m_message.isChecked(QLatin1String(item));
}

QString ChainBuild::destinationHeader() {
    switch (m_state.RemailerType) {
        case CypherpunkType:
            if (checked("RemailersPost")) {
                // Posting applies to this one build only.
                m_message.setChecked(QStringLiteral("RemailersPost"), false);
                return QStringLiteral("Post-To: ");
            }
            return RequestRemailingTo;
        case AnonSendType:
            return m_state.NewsPostType == NewsAnonSend ? QStringLiteral("Anon-Post-To: ")
                                                        : QStringLiteral("Anon-Send-To: ");
        case XAnonType:
            return QStringLiteral("X-Anon-To: ");
        default:
            return {};
    }
}

bool ChainBuild::askAdvancedOptions() {
    if (!checked("RemailersCut") && !checked("RemailersLatent") && !checked("RemailersHash")) {
        return true;
    }
    m_dialogs.showAdvancedOptions();
    return m_state.LatentTime != QLatin1String("zip");
}

bool ChainBuild::wrapForSingleRemailer(const QString& header) {
    m_message.setCaretPosition(0);
    const QString to = trimTrailingBlanks(m_message.toText());
    QString block = ForwardBlockStart + CRLF + header + to + CRLF;
    if (m_state.RemailerType == XAnonType) {
        const QString server = XAnonServerName();
        const std::optional<QString> password = m_prompts.inputBox(
            QStringLiteral("You need an account and password to use ") + server +
                QStringLiteral(".") + CRLF + CRLF + QStringLiteral("Enter your ") + server +
                QStringLiteral(" password."),
            server, QString(), true);
        if (!password || password->isEmpty()) {
            return false;
        }
        block = header + to + CRLF + QStringLiteral("X-Anon-Password: ") + *password + CRLF + CRLF;
    }
    m_message.insertAtCaret(block);
    insertLatentTime();
    if (checked("RemailersCut")) {
        insertCutmarks();
    }
    m_message.insertAtCaret(CRLF);
    insertReplacementSubject();
    return true;
}

bool ChainBuild::wrapForChain() {
    m_dialogs.showChainEditor();
    const int hops = std::min<qsizetype>(m_state.ChainCount, m_state.Chain.size());
    if (hops <= 0) {
        return false;
    }
    if (const QString problem =
            ResolveRandomHops(m_state, ChainCandidates(m_message.selectorItems()));
        !problem.isEmpty()) {
        m_prompts.messageBox(problem, programTitle(), PromptIcon::Exclamation, PromptButtons::Ok);
        return false;
    }
    m_message.setCaretPosition(0);
    const QString to = m_message.toText();
    if (!checked("RemailersPGP")) {
        // Hop 1 obeys the first block and passes the rest on; the last block is the last hop's.
        for (int j = 2; j <= hops; ++j) {
            insertForwardBlock(hopAddress(j));
        }
        m_message.insertAtCaret(ForwardBlockStart + CRLF + RequestRemailingTo + to + CRLF + CRLF);
        insertReplacementSubject();
        return true;
    }

    // Innermost layer first; each hop's layer is wrapped around the one of the hop after it.
    insertForwardBlock(to);
    insertReplacementSubject();
    for (int k = hops; k >= 1; --k) {
        encryptLayer(hopAddress(k));
        m_message.setCaretPosition(0);
        if (k != 1) {
            insertForwardBlock(hopAddress(k));
        }
        m_message.insertAtCaret(EncryptedLayerStart);
        if (k == 1 && checked("RemailersCut")) {
            insertCutmarks();
        }
        m_message.insertAtCaret(CRLF);
    }
    return true;
}

void ChainBuild::replaceTo(const QString& selector) {
    switch (m_state.RemailerType) {
        case XAnonType:
        case AnonSendType:
            m_message.setToText(FirstWord(selector));
            break;
        case CypherpunkType:
            m_message.setToText(selector == ChainSelection ? hopAddress(1) : FirstWord(selector));
            break;
        default:
            break;
    }
}

QString ChainBuild::hopAddress(int j) const {
    return FirstWord(m_state.chainEntry(j));
}

void ChainBuild::insertForwardBlock(const QString& address) {
    m_message.insertAtCaret(ForwardBlockStart + CRLF + RequestRemailingTo + address + CRLF);
    insertLatentTime();
    m_message.insertAtCaret(CRLF);
}

void ChainBuild::insertLatentTime() {
    if (checked("RemailersLatent")) {
        m_message.insertAtCaret(QStringLiteral("Latent-Time: ") + m_state.LatentTime + CRLF);
    }
}

void ChainBuild::insertCutmarks() {
    m_message.insertAtCaret(QStringLiteral("Cutmarks: ") + m_state.Cutmarks + CRLF);
}

void ChainBuild::insertReplacementSubject() {
    if (checked("RemailersHash")) {
        m_message.insertAtCaret(QStringLiteral("##") + CRLF + QStringLiteral("Subject: ") +
                                m_state.ReplacementSubject + CRLF + CRLF);
    }
}

// The build goes on after a layer that was not encrypted (the failure has been reported), but it
// no longer counts as complete, so nothing sends the half-protected message on.
void ChainBuild::encryptLayer(const QString& address) {
    if (!m_encryptor.EncryptMessage(address, EncryptOptions)) {
        m_everyLayerEncrypted = false;
    }
}

}  // namespace

ChainBuilder::ChainBuilder(AppState& state, MessageModel& message, EngineDialogs& dialogs,
                           Prompts& prompts, MessageEncryptor& encryptor)
    : m_state(state),
      m_message(message),
      m_dialogs(dialogs),
      m_prompts(prompts),
      m_encryptor(encryptor) {}

bool ChainBuilder::BuildRemailerChain() {
    return ChainBuild(m_state, m_message, m_dialogs, m_prompts, m_encryptor).run();
}

}  // namespace nimbrel
