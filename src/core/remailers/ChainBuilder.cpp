#include "core/remailers/ChainBuilder.h"

#include "core/mail/HeaderFields.h"
#include "core/mail/MimeText.h"
#include "core/pgp/MessageEncryptor.h"
#include "core/remailers/ChainChoice.h"
#include "core/remailers/RandomHops.h"
#include "core/remailers/RemailerFilter.h"
#include "core/remailers/RemailerTypeOptions.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"
#include "core/state/MessageSnapshot.h"
#include "core/state/ProgramConstants.h"
#include "core/text/TextHelpers.h"
#include "platform/Prompts.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <optional>
#include <utility>

namespace nimbrel {

namespace {

// Every command block starts with a line of exactly two colons: a remailer reads the first line
// of what it opened as a command line only then, and with a blank behind the colons it takes the
// next hop's block for its own and drops the message.
const QString CommandBlockStart = QStringLiteral("::");
const QString ForwardBlockStart = CommandBlockStart;
// Opens the block in front of each encrypted layer.
const QString EncryptedLayerStart =
    CommandBlockStart + CRLF + QStringLiteral("Encrypted: PGP") + CRLF;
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
               MessageEncryptor& encryptor, BuiltRoute& route)
        : m_state(state),
          m_message(message),
          m_dialogs(dialogs),
          m_prompts(prompts),
          m_encryptor(encryptor),
          m_route(route),
          m_before(message) {}

    // True when the message was wrapped to the end and every layer asked for was encrypted.
    bool run();

    // Whether the run made a new route, the message before it, and whether it used "Post to
    // USENET".
    bool madeRoute() const { return m_madeRoute; }
    const MessageSnapshot& before() const { return m_before; }
    bool usedPost() const { return m_postWasChecked; }

  private:
    bool checked(const char* item) const;
    QString destinationHeader();
    bool askAdvancedOptions();
    bool encryptsForRemailers(const QString& selector) const;
    bool settleSubject();
    void putPostBack();
    bool wrapForSingleRemailer(const QString& header);
    bool wrapForChain();
    void replaceTo(const QString& selector);
    QString hopAddress(int j) const;
    void insertForwardBlock(const QString& address);
    void insertLatentTime();
    void insertCutmarks();
    void insertReplacementSubject();
    bool encryptLayer(const QString& address, const QString& hopName);
    void undoForFailedLayer(const QString& hopName);

    AppState& m_state;
    MessageModel& m_message;
    EngineDialogs& m_dialogs;
    Prompts& m_prompts;
    MessageEncryptor& m_encryptor;
    BuiltRoute& m_route;
    const MessageSnapshot m_before;
    bool m_postWasChecked = false;
    bool m_madeRoute = false;
    int m_subjectRow = 0;      // the Subject: row that must not go to hop 1; 0 when none
    QString m_carriedSubject;  // the typed subject, for the recipient's "##" block
    BuiltRoute m_built;        // becomes m_route when the build completes
};

bool ChainBuild::run() {
    const QString header = destinationHeader();
    if (!askAdvancedOptions()) {
        return false;
    }
    if (!settleSubject()) {
        return false;
    }

    const QString selector = m_message.selectorText();
    const bool single = selector != ChainSelection && selector != NoRemailer;
    if (single) {
        if (!wrapForSingleRemailer(header)) {
            return false;
        }
        m_built.hopEntries = QStringList{selector};
    } else if (selector == ChainSelection) {
        if (!wrapForChain()) {
            return false;
        }
    }

    if (selector != NoRemailer) {
        replaceTo(selector);
    }
    if (single && checked("RemailersPGP")) {
        const QString address = FirstWord(m_message.toText());
        if (!encryptLayer(address, QStringLiteral("the remailer ") + address)) {
            return false;
        }
        m_message.setCaretPosition(0);
        m_message.insertAtCaret(EncryptedLayerStart + CRLF);
    }
    if (!m_built.isEmpty()) {
        // A build for "none" wraps nothing, so the message keeps the route it had.
        m_built.firstHop = m_message.toText();
        m_built.body = m_message.bodyText();
        m_built.toNewsGateway = m_state.NewsPostType == NewsGateway;
        m_route = std::move(m_built);
        m_madeRoute = true;
    }
    if (m_subjectRow > 0) {
        m_message.setHeaderText(m_subjectRow, QString());
    }
    FilterRemailerList(m_message, m_state);
    return true;
}

bool ChainBuild::checked(const char* item) const {
    return RemailerOptionApplies(m_message, m_state, QString::fromLatin1(item));
}

bool ChainBuild::encryptsForRemailers(const QString& selector) const {
    return selector != NoRemailer && checked("RemailersPGP");
}

// The outer Subject: reaches hop 1 in the clear and no remailer passes it on, so a message
// encrypted for remailers goes without one. A subject the user typed can travel inside, to the
// recipient, when "Replace subject" does not already give one there: the user says which.
bool ChainBuild::settleSubject() {
    if (!encryptsForRemailers(m_message.selectorText())) {
        return true;
    }
    const int row = FindHeaderRow(m_message, HeaderKind::Subject);
    const QString typed = row > 0 ? m_message.headerText(row) : QString();
    if (typed.trimmed().isEmpty()) {
        m_subjectRow = row;
        return true;
    }
    if (!checked("RemailersHash")) {
        const int answer = m_prompts.choiceBox(
            QStringLiteral("The Subject: line would go to the first remailer in the clear, and "
                           "remailers do not pass it on.  Carry \"") +
                typed +
                QStringLiteral("\" to the recipient inside the encrypted message (as a \"##\" "
                               "Subject: line), or leave it out?"),
            programTitle(), PromptIcon::Question,
            {QStringLiteral("Carry it inside"), QStringLiteral("Leave it out"),
             QStringLiteral("Cancel")},
            0, 2);
        if (answer == 2) {
            putPostBack();
            return false;
        }
        if (answer == 0) {
            m_carriedSubject = isAscii(typed) ? typed : EncodedWords(typed);
        }
    }
    m_subjectRow = row;
    return true;
}

// Has a side effect besides choosing the header, so it is called once per build: after "Post-To: "
// the posting item is unchecked, and a second call would give "Request-Remailing-To: ".
QString ChainBuild::destinationHeader() {
    switch (m_state.RemailerType) {
        case CypherpunkType:
            if (checked("RemailersPost")) {
                // Posting applies to this one build only.
                m_postWasChecked = true;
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
    return m_dialogs.showAdvancedOptions();
}

// Writes from the top of the body downwards. For a recipient a@b and no further options the
// Cypherpunk form is a "::" line, "Request-Remailing-To: a@b", a blank line and then the old body.
// Latent time and cutmarks belong above that blank line, the replacement subject below it.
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
        // Nothing has been inserted yet, so a cancelled or empty password leaves the body as it
        // was.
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
    // The smaller number counts, so that no hop is looked up beyond the list: a ChainCount of 4
    // with three entries gives three hops.
    const int hops =
        static_cast<int>(std::min<qsizetype>(m_state.ChainCount, m_state.Chain.size()));
    if (hops <= 0) {
        return false;
    }
    // Has to come before hopEntries is filled and addresses are read, so that the recorded route
    // and the blocks name the same remailers. An empty text means success.
    if (const QString problem =
            ResolveRandomHops(m_state, ChainCandidates(m_message.selectorItems()));
        !problem.isEmpty()) {
        m_prompts.messageBox(problem, programTitle(), PromptIcon::Exclamation, PromptButtons::Ok);
        return false;
    }
    m_built.hopEntries = m_state.Chain.mid(0, hops);
    m_message.setCaretPosition(0);
    const QString to = m_message.toText();
    if (!checked("RemailersPGP")) {
        // Hop 1 obeys the first block and passes the rest on; the last block is the last hop's.
        for (int j = 2; j <= hops; ++j) {
            // With three hops this writes a block naming hop 2 and then one naming hop 3; the
            // block after the loop names the real recipient. Hop 1 needs none, as the message is
            // mailed to it through the To: field.
            insertForwardBlock(hopAddress(j));
        }
        m_message.insertAtCaret(ForwardBlockStart + CRLF + RequestRemailingTo + to + CRLF + CRLF);
        insertReplacementSubject();
        return true;
    }

    // Innermost layer first; each hop's layer is wrapped around the one of the hop after it.
    insertForwardBlock(to);
    // Goes in before the first encryption, so only the last hop can read the new subject.
    insertReplacementSubject();
    // With two hops, the first pass encrypts the block for the recipient and the text to hop 2,
    // then puts a block naming hop 2 and the encryption lines in front. The second pass encrypts
    // all of that to hop 1 and adds only the encryption lines. Each hop thus learns just the next
    // address.
    for (int k = hops; k >= 1; --k) {
        const QString address = hopAddress(k);
        if (!encryptLayer(address,
                          QStringLiteral("hop %1 of the chain (%2)").arg(k).arg(address))) {
            return false;
        }
        // The body is now the armoured text, so the caret has to go back to the top before the
        // lines in front of it are inserted.
        m_message.setCaretPosition(0);
        // The address of hop k is for hop k - 1 to read, so it stands outside this layer and is
        // covered by the next one.
        if (k != 1) {
            insertForwardBlock(hopAddress(k));
        }
        m_message.insertAtCaret(EncryptedLayerStart);
        // Only the outermost lines, which hop 1 reads before it decrypts, carry the cutmarks.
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
            // For a chain the selector holds only the word "chain", so the address comes from the
            // first hop.
            m_message.setToText(selector == ChainSelection ? hopAddress(1) : FirstWord(selector));
            break;
        default:
            break;
    }
}

// Hops are counted from 1, as in the loops of wrapForChain.
QString ChainBuild::hopAddress(int j) const {
    return FirstWord(m_state.chainEntry(j));
}

// The blank line at the end closes the block, so the latent time has to be inserted before it.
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
    const QString subject =
        checked("RemailersHash") ? m_state.ReplacementSubject : m_carriedSubject;
    if (checked("RemailersHash") || !m_carriedSubject.isEmpty()) {
        m_message.insertAtCaret(QStringLiteral("##") + CRLF + QStringLiteral("Subject: ") +
                                subject + CRLF + CRLF);
    }
}

// A message with a layer missing must never look wrapped: "Append info" would keep it and a
// later Send would carry it without the protection the user asked for. So the build stops at
// the first layer that was not encrypted (the PGP failure itself has been reported, a cancelled
// key selection needs no report) and puts the message back as it was.
bool ChainBuild::encryptLayer(const QString& address, const QString& hopName) {
    QString plaintext = m_message.bodyText();
    const QScopedValueRollback<bool> forRemailer(m_state.KeyForRemailerLayer, true);
    if (m_encryptor.EncryptRemailerLayer(address, EncryptOptions)) {
        m_built.layers.append({m_message.bodyText(), std::move(plaintext)});
        return true;
    }
    undoForFailedLayer(hopName);
    return false;
}

void ChainBuild::putPostBack() {
    if (m_postWasChecked) {
        // Nothing was built, so the posting choice is still to be used.
        m_message.setChecked(QStringLiteral("RemailersPost"), true);
    }
}

void ChainBuild::undoForFailedLayer(const QString& hopName) {
    m_before.restore(m_message);
    putPostBack();
    m_prompts.messageBox(QStringLiteral("The layer for ") + hopName +
                             QStringLiteral(" could not be encrypted, so the message was not "
                                            "wrapped for the remailers.  It is as it was "
                                            "before."),
                         programTitle(), PromptIcon::Exclamation, PromptButtons::Ok);
}

}  // namespace

ChainBuilder::ChainBuilder(AppState& state, MessageModel& message, EngineDialogs& dialogs,
                           Prompts& prompts, MessageEncryptor& encryptor)
    : m_state(state),
      m_message(message),
      m_dialogs(dialogs),
      m_prompts(prompts),
      m_encryptor(encryptor),
      m_mixmaster(state, message, dialogs, prompts) {}

bool ChainBuilder::BuildRemailerChain() {
    if (m_state.RemailerType == MixmasterType) {
        return m_mixmaster.build();
    }
    ChainBuild build(m_state, m_message, m_dialogs, m_prompts, m_encryptor, m_route);
    const bool built = build.run();
    if (build.madeRoute()) {
        m_beforeRoute.emplace(build.before());
        m_routeUsedPost = build.usedPost();
    }
    return built;
}

void ChainBuilder::undoLastBuild() {
    if (m_route.isEmpty() || !m_beforeRoute) {
        return;
    }
    const bool unchanged =
        m_message.toText() == m_route.firstHop && m_message.bodyText() == m_route.body;
    if (unchanged) {
        if (m_routeUsedPost) {
            // The posting choice was not used after all, and the selector follows it again.
            m_message.setChecked(QStringLiteral("RemailersPost"), true);
            FilterRemailerList(m_message, m_state);
        }
        m_beforeRoute->restore(m_message);
    }
    m_route = BuiltRoute{};
    m_beforeRoute.reset();
}

}  // namespace nimbrel
