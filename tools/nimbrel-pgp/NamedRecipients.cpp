#include "tools/nimbrel-pgp/NamedRecipients.h"

#include <algorithm>

#include "tools/nimbrel-pgp/KeyRing.h"

namespace nimbrel {

namespace {

bool gpgReadsAsSubstring(const QString& userId) {
    // A backslash may belong to the listing's escaped form, which gpg does not know.
    const bool printableAscii = std::all_of(userId.cbegin(), userId.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('\\');
    });
    return printableAscii && !userId.isEmpty() && userId.front() != QLatin1Char(' ') &&
           userId.back() != QLatin1Char(' ') && !isKeyIdForm(userId);
}

}  // namespace

std::optional<QStringList> namedRecipientArguments(const QStringList& userIds) {
    if (userIds.isEmpty() || !std::all_of(userIds.cbegin(), userIds.cend(), gpgReadsAsSubstring)) {
        return std::nullopt;
    }
    QStringList arguments;
    for (const QString& userId : userIds) {
        arguments << QStringLiteral("--recipient") << QLatin1Char('*') + userId;
    }
    return arguments;
}

}  // namespace nimbrel
