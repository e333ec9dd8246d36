#include "core/remailers/MixmasterChain.h"

#include "core/mail/SmtpClient.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"
#include "core/text/TextHelpers.h"
#include "platform/Prompts.h"

namespace nimbrel {

namespace {

void showMail(MessageModel& message, const MixPacketMail& mail) {
    for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
        message.setHeaderText(row, QString());
    }
    message.setHeaderText(1, mail.firstHop);
    message.setBodyText(QString::fromLatin1(mixWireBody(mail.packet)));
}

}  // namespace

MixmasterChain::MixmasterChain(AppState& state, MessageModel& message, EngineDialogs& dialogs,
                               Prompts& prompts)
    : m_state(state), m_message(message), m_dialogs(dialogs), m_prompts(prompts) {}

bool MixmasterChain::build() {
    const QString choice = m_message.selectorText();
    if (choice.isEmpty() || choice == QLatin1String("none")) {
        return true;
    }
    QStringList hops;
    if (choice == QLatin1String("chain")) {
        m_dialogs.showChainEditor();
        if (m_state.ChainCount == 0) {
            return false;
        }
        for (int j = 1; j <= m_state.ChainCount && j <= m_state.Chain.size(); ++j) {
            hops << FirstWord(m_state.chainEntry(j).trimmed());
        }
    } else {
        hops << FirstWord(choice);
    }
    QString problem;
    if (!m_state.MixRemailers) {
        problem = QStringLiteral("The Mixmaster remailers have not been read.");
    } else {
        const MixRoutes routes = ResolveMixRoutes(*m_state.MixRemailers, hops, 1,
                                                  m_state.MinReliability, m_state.MaxLatencyHours);
        const MixmasterMail mail = BuildMixmasterMail(m_message, routes, QDate::currentDate());
        problem = mail.error;
        if (problem.isEmpty()) {
            m_routes = routes;
            m_mails = mail.mails;
        }
    }
    if (!problem.isEmpty()) {
        m_prompts.messageBox(problem + QStringLiteral("  The message was not changed."),
                             programTitle(), PromptIcon::Exclamation, PromptButtons::Ok);
        return false;
    }
    showMail(m_message, m_mails.first());
    m_shownBody = m_message.bodyText();
    if (m_mails.size() > 1) {
        m_message.setStatusText(
            QStringLiteral("The message takes %1 Mixmaster packets; the first is shown, and "
                           "sending sends them all.")
                .arg(m_mails.size()));
    }
    return true;
}

bool MixmasterChain::showsLastBuild() const {
    return !m_mails.isEmpty() && m_message.headerText(1) == m_mails.first().firstHop &&
           m_message.bodyText() == m_shownBody;
}

QStringList MixmasterChain::previewLines() const {
    if (m_mails.isEmpty() || !m_state.MixRemailers) {
        return {};
    }
    return MixPreviewLines(m_routes, *m_state.MixRemailers,
                           int(m_mails.size() / std::max<qsizetype>(1, m_routes.routes.size())));
}

bool MixmasterChain::sendAll(SmtpClient& smtp) {
    const QString problem = sendMails(m_message, smtp, m_mails);
    if (!problem.isEmpty()) {
        m_message.setStatusText(problem);
        return false;
    }
    m_mails.clear();
    return true;
}

QString MixmasterChain::sendMails(MessageModel& message, SmtpClient& smtp,
                                  const QList<MixPacketMail>& mails) {
    for (qsizetype i = 0; i < mails.size(); ++i) {
        showMail(message, mails.at(i));
        smtp.SendMail();
        if (message.statusText() != QLatin1String("Mail successfully sent.")) {
            return QStringLiteral(
                       "Mixmaster packet %1 of %2 was not sent (%3); packets %1 to "
                       "%2 did not go out.")
                .arg(i + 1)
                .arg(mails.size())
                .arg(message.statusText());
        }
    }
    return {};
}

}  // namespace nimbrel
