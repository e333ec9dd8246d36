#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// One address row split into the addresses that get a "RCPT TO:<".
struct RecipientRow {
    // The row separates with blanks and with commas at once: nothing of it may be sent.
    bool mixedSeparators = false;
    QStringList addresses;
};

// Addresses are separated by blanks or by commas, not both; an address is used exactly as
// typed. Splitting stops at the first empty piece, so a row that begins with a blank yields
// no address at all.
RecipientRow SplitRecipients(const QString& rowText);

inline QString addressErrorText() {
    return QStringLiteral(
        "You must use either a space or comma (but not both) to seperate e-mail addresses.");
}
inline QString addressErrorTitle() {
    return QStringLiteral("Address error");
}

}  // namespace nimbrel
