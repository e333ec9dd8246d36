#pragma once

#include <QList>
#include <QString>

namespace nimbrel {

// One recipient of an address row: the bare address for the envelope, and the address as
// typed for the header line (with its display name, when it has one).
struct Mailbox {
    QString address;      // "alias@nym.example.net"
    QString displayName;  // "Pseudonymous Remailer"; empty for a bare address
    QString typed;        // "Pseudonymous Remailer <alias@nym.example.net>"
};

struct AddressList {
    QList<Mailbox> mailboxes;
    QString error;  // why the row is not an address list; empty when it is one
    // The row uses nothing but bare addresses, blanks and commas.
    bool bareOnly = true;
};

// Reads an address row the way mail headers write address lists: mailboxes separated by
// commas, each a bare address or a display name (words or a quoted name, which may hold blanks
// and commas) followed by an address in angle brackets; comments in parentheses are skipped.
// Bare addresses may also be separated by blanks alone, as in "a@x.org b@x.org". Empty pieces
// between commas are skipped. A row holding a control character other than the tab (which
// counts as a blank) is no address list.
AddressList ParseAddressList(const QString& row);

}  // namespace nimbrel
