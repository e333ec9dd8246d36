#include "core/remailers/UnwrappedMessage.h"

#include "core/state/MessageModel.h"
#include "platform/Prompts.h"

#include <QStringList>

#include <array>

namespace nimbrel {

namespace {

// The headers with which a remailer's block, or a message written for one by hand, opens.
constexpr std::array<QLatin1String, 7> destinationHeaders = {
    QLatin1String("Request-Remailing-To:"),
    QLatin1String("Anon-To:"),
    QLatin1String("Anon-Send-To:"),
    QLatin1String("Anon-Post-To:"),
    QLatin1String("Post-To:"),
    QLatin1String("X-Anon-To:"),
    QLatin1String("Encrypted: PGP"),
};

}  // namespace

bool StartsWithRemailerBlock(const QString& body) {
    for (const QStringView line : QStringView(body).split(QLatin1Char('\n'))) {
        const QStringView text = line.trimmed();
        if (text.isEmpty()) {
            continue;
        }
        if (text == QLatin1String("::")) {
            return true;
        }
        for (const QLatin1String header : destinationHeaders) {
            if (text.startsWith(header, Qt::CaseInsensitive)) {
                return true;
            }
        }
        return false;
    }
    return false;
}

bool IsUnwrappedForChosenRoute(const MessageModel& message) {
    const QString selector = message.selectorText();
    return !selector.isEmpty() && selector != QLatin1String("none") &&
           !StartsWithRemailerBlock(message.bodyText());
}

UnwrappedAnswer AskAboutUnwrappedMessage(Prompts& prompts, const QString& to, const QString& from) {
    const QString text = QStringLiteral(
                             "This message is not wrapped for the remailer(s) yet. "
                             "Send would deliver it directly to ") +
                         to + QStringLiteral(", from ") + from + QStringLiteral(".");
    const QStringList buttons = {QStringLiteral("Wrap and send"), QStringLiteral("Send as it is"),
                                 QStringLiteral("Cancel")};
    switch (prompts.choiceBox(text, programTitle(), PromptIcon::Exclamation, buttons, 0, 2)) {
        case 0:
            return UnwrappedAnswer::Wrap;
        case 1:
            return UnwrappedAnswer::AsItIs;
        default:
            return UnwrappedAnswer::Cancel;
    }
}

}  // namespace nimbrel
