/*
 * Maps the numbers 1 to 6 onto the separate MailHeader members.
 */
#include "core/state/AppState.h"

#include <array>

namespace nimbrel {

QString& AppState::mailHeader(int k) {
    // Shares the const lookup; the cast removes only the const added here.
    return const_cast<QString&>(std::as_const(*this).mailHeader(k));
}

const QString& AppState::mailHeader(int k) const {
    const std::array<const QString*, 6> headers = {&MailHeader1, &MailHeader2, &MailHeader3,
                                                   &MailHeader4, &MailHeader5, &MailHeader6};
    Q_ASSERT(k >= 1 && k <= 6);
    return *headers.at(static_cast<std::size_t>(k - 1));
}

}  // namespace nimbrel
