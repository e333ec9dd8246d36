#pragma once

#include "platform/DesktopSession.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace nimbrel {

// The program's shared state: every value that more than one part of the program reads or
// writes, under the names the rest of the code uses. The application owns one instance and
// hands it by reference to each part; tests make their own.
struct MixmasterRemailers;

struct AppState {
    // --- Settings file -------------------------------------------------------------------
    QString SettingsFileName = QStringLiteral("NIMBREL.INI");  // bare name, resolved by paths
    QString SettingsFilePath;  // the full path the settings store reads and writes
    QString ProgramDirectory;  // where the data files live

    // --- Settings mirrors ----------------------------------------------------------------
    QString PgpPath;            // "PGP Info"/"PGPPath", no trailing separator
    QString ViaCryptFlag;       // "PGP Info"/"ViaCrypt"
    QString OwnKeyId;           // "PGP Info"/"KeyID", held inside one pair of double quotes
    QString PgpTempFile;        // "PGP Info"/"PGPTempFile"
    QString Cutmarks;           // "Remailer Info"/"CutMarks"
    QString LatentTime;         // "Remailer Info"/"Latent"; "zip" after a cancelled dialog
    QString MailerWindowTitle;  // "Mailer Info"/"Emailer"
    QString MailHeader1, MailHeader2, MailHeader3, MailHeader4, MailHeader5, MailHeader6;
    QString TransferScript;   // "Mailer Info"/"tranScript"
    QString AddressBookPath;  // "Options"/"AddressBook"
    QString Os2DelayFlag;     // "Options"/"OS2"
    QString EmailAddress;     // "Options"/"EmailAddress"
    QString RealName;         // "Options"/"RealName"
    QString ServerName;       // "Options"/"ServerName"
    int SmtpPort = 25;        // "Options"/"ServerPort" when it holds a port number
    QString ServerSecurity;   // "Options"/"ServerSecurity": "" or "none", "starttls", "tls"
    QString ServerUser;       // "Options"/"ServerUser": the login name; "" logs in not at all
    QString ProxyHost;        // "Options"/"ProxyHost": a SOCKS5 proxy; "" connects directly
    QString ServerCaFile;     // "Options"/"ServerCAFile": PEM certificate authorities trusted
                              // besides the system's, for the mail server; "" the system's alone
    int ProxyPort = 1080;     // "Options"/"ProxyPort" when it holds a port number
    double ServerDelay = 0;   // "Options"/"ServerDelay", seconds
    int SmtpLogOn = 0;        // 1 when "Options"/"SMTPLog" is non-empty
    QString NymName;          // "NYMSRV"/"nym"
    QString NymFullName;      // "NYMSRV"/"fullNym"
    QString BrowserPath;      // "Web Info"/"BrowserPath"
    QString BrowserString;    // "Web Info"/"BrowserString"
    QString UrlStart;         // "Web Info"/"URLStart"
    QString UrlEnd;           // "Web Info"/"URLEnd"

    // --- Values derived from menu options ------------------------------------------------
    int ObscurityOn = 0;   // 1 while "Obscurity" is checked
    int RemailerType = 1;  // 1 Cypherpunk, 2 Anon-Send, 3 X-Anon, 4 Mixmaster (Type II)
    // The Type II remailers, read from the program directory when that type is chosen.
    std::shared_ptr<const MixmasterRemailers> MixRemailers;
    int NewsPostType = 0;    // 0 None, 2 Anon-Send, 3 X-Anon, 4 Gateway
    int PgpWindowStyle = 1;  // 1 normal, 2 minimised
    QString PifName = QStringLiteral("nmpgp.pif");
    int ReplyWatchdogSeconds = 65;
    double MinReliability = 98;   // "Remailer Stats"/"MinReliability": least up time, percent
    double MaxLatencyHours = 36;  // "Remailer Stats"/"MaxLatency": longest latency, hours

    // --- Results handed back by dialogs --------------------------------------------------
    QString SelectedKeyIds;      // user IDs for a PGP run; "null" when the chooser was cancelled
    QString ReplacementSubject;  // advanced remailer options
    QStringList Chain;           // chain editor: remailer entries, first hop first
    int ChainCount = 0;          // 0 when the editor was cancelled
    // While the chain builder encrypts a remailer's layer: only that remailer's key will do, so
    // the key chooser proposes none.
    bool KeyForRemailerLayer = false;

    // The session the program runs in: whether other programs' windows can be typed into.
    DesktopSession Session;

    // --- Remailer stores -----------------------------------------------------------------
    QStringList List1;  // remailer list entries, in file order
    QString Label9 = QStringLiteral(" Last Updated - 2/1/95 - 11:00 AM");  // list's date line
    QStringList RemailerCaps;  // capability lines, in file order
    int RemailerCapsCount = 0;

    // --- Texts ---------------------------------------------------------------------------
    QString HeaderText;
    QString SignatureText;
    QString NymPassphrase;

    // File name last chosen in any of the main window's file dialogs; each proposes it.
    QString DialogFileName;

    // 1-based access, as the chain and capability stores are numbered.
    const QString& chainEntry(int j) const { return Chain.at(j - 1); }
    const QString& remailerCap(int i) const { return RemailerCaps.at(i - 1); }
    // MailHeader1 .. MailHeader6 by number.
    QString& mailHeader(int k);
    const QString& mailHeader(int k) const;
};

inline constexpr int CypherpunkType = 1;
inline constexpr int AnonSendType = 2;
inline constexpr int XAnonType = 3;
inline constexpr int MixmasterType = 4;

inline constexpr int NewsNone = 0;
inline constexpr int NewsAnonSend = 2;
inline constexpr int NewsXAnon = 3;
inline constexpr int NewsGateway = 4;

// Line end of every line the program writes into the body or a text file.
inline const QString CRLF = QStringLiteral("\r\n");

}  // namespace nimbrel
