#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace nimbrel {

// What nimbrel-send was asked to do. Options left out keep what the settings file says (the
// Remailers-menu options saved with "Save settings", the latent time and cutmarks).
struct SendOptions {
    QString messageFile;  // "" or "-": standard input
    QString to;
    std::optional<QString> subject;
    std::optional<int> remailerType;  // CypherpunkType, AnonSendType or XAnonType
    bool mixmaster = false;           // Type II packets instead of a Type I remailer type
    int copies = 1;                   // Type II: copies through different first hops
    QString remailer;                 // a single remailer's address
    QStringList chain;                // hop addresses, or "random", first hop first
    std::optional<QString> latentTime;
    std::optional<QString> cutmarks;
    std::optional<QString> replacementSubject;
    std::optional<bool> encrypt;  // "Encrypt to remailer(s)"
    bool post = false;            // "Post to USENET"
    QString passwordFile;         // the X-Anon password, first line of the file
    QString smtpPasswordFile;     // the mail server login's password, first line of the file
    bool toStandardOutput = false;
    bool preview = false;  // the route hop by hop on standard error before it goes out
};

// The options of the command line (arguments[0] is the program). nullopt with error set when
// they cannot be used; error empty and nullopt for --help, whose text is in error's place.
std::optional<SendOptions> ParseSendOptions(const QStringList& arguments, QString& error);

}  // namespace nimbrel
