#pragma once

#include <QString>
#include <QStringList>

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
    // How the mail server is reached.
    QString serverPort;      // Text6
    QString serverSecurity;  // Combo1: "none", "starttls" or "tls"
    QString serverUser;      // Text7
    QString proxyHost;       // Text8
    QString proxyPort;       // Text9
    QString serverCaFile;    // Text10
};

// The words of the security choice, in the order the dialog lists them.
inline const QStringList ServerSecurityChoices{QStringLiteral("none"), QStringLiteral("starttls"),
                                               QStringLiteral("tls")};

// The POP account box's text on every opening; the stored "POPAccount" is never shown.
inline const QString PopAccountPlaceholder =
    QStringLiteral("To be implemented in a future version");

// The port each security choice usually uses: 25, 587, 465.
int StandardServerPort(const QString& security);

// The port box after the security choice changed from one to the other: a port that is still
// the standard one of the old choice becomes that of the new one; any other port stays.
QString PortForSecurityChange(const QString& portText, const QString& oldSecurity,
                              const QString& newSecurity);

// What the Options dialog shows when it opens.
MailOptionsFields MailOptionsOnOpening(const AppState& state);

// OK of the Options dialog: all six "Options" keys are written every time, changed or not,
// in the order AddressBook, OS2, EmailAddress, RealName, ServerName, POPAccount, and then the
// connection keys ServerPort, ServerSecurity, ServerUser, ProxyHost, ProxyPort, ServerCAFile. The
// address book path counts only while "Use address book" is checked. A port box that does not hold
// a port number leaves the standard port in force.
void ApplyMailOptions(const MailOptionsFields& fields, AppState& state, SettingsStore& settings);

}  // namespace nimbrel
