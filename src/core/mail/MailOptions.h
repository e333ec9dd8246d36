#pragma once

#include <QString>

namespace nimbrel {

class SettingsStore;
struct AppState;

// The Options dialog's boxes.
struct MailOptionsFields {
    QString emailAddress;         // Text2
    QString realName;             // Text3
    QString serverName;           // Text4
    QString popAccount;           // Text5
    bool useAddressBook = false;  // Check1
    QString addressBookPath;      // Text1
    bool useOs2Delay = false;     // Check2
};

// The POP account box's text on every opening; the stored "POPAccount" is never shown.
inline const QString PopAccountPlaceholder =
    QStringLiteral("To be implemented in a future version");

// What the Options dialog shows when it opens.
MailOptionsFields MailOptionsOnOpening(const AppState& state);

// OK of the Options dialog: all six "Options" keys are written every time, changed or not,
// in the order AddressBook, OS2, EmailAddress, RealName, ServerName, POPAccount. The address
// book path counts only while "Use address book" is checked.
void ApplyMailOptions(const MailOptionsFields& fields, AppState& state, SettingsStore& settings);

}  // namespace nimbrel
