#include "tools/nimbrel-send/SendOptions.h"

#include "core/remailers/AdvancedOptions.h"
#include "core/remailers/RandomHops.h"
#include "core/state/AppState.h"

#include <QCommandLineParser>

namespace nimbrel {

namespace {

// The match is exact and case-sensitive, so "X-Anon" is unknown. Here nullopt means a wrong name,
// while in SendOptions it means that no type was given.
std::optional<int> remailerTypeNamed(const QString& name) {
    if (name == QLatin1String("cypherpunk")) {
        return CypherpunkType;
    }
    if (name == QLatin1String("anon-send")) {
        return AnonSendType;
    }
    if (name == QLatin1String("x-anon")) {
        return XAnonType;
    }
    return std::nullopt;
}

// Keeps "not given" apart from "given as empty": --subject "" yields a set, empty string that
// replaces the subject, while leaving the option out yields nullopt and keeps it. value() alone
// returns an empty string in both cases.
std::optional<QString> given(const QCommandLineParser& parser, const QString& name) {
    return parser.isSet(name) ? std::optional<QString>(parser.value(name)) : std::nullopt;
}

}  // namespace

std::optional<SendOptions> ParseSendOptions(const QStringList& arguments, QString& error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Wraps a message for anonymous remailers, encrypts each layer and sends "
                       "it over SMTP, with the settings and data files of Nimbrel."));
    const auto option = [&parser](const char* name, const char* description,
                                  const char* value = nullptr) {
        parser.addOption(value
                             ? QCommandLineOption(QLatin1String(name), QLatin1String(description),
                                                  QLatin1String(value))
                             : QCommandLineOption(QLatin1String(name), QLatin1String(description)));
    };
    option("home", "Keep the settings and data files in DIR.", "DIR");
    option("to", "The final recipient (or a mail-to-news gateway).", "ADDRESS");
    option("subject", "The Subject: line.", "TEXT");
    option("type", "cypherpunk, anon-send, x-anon or mixmaster.", "TYPE");
    option("remailer", "Send through this one remailer.", "ADDRESS");
    option("chain",
           "Send through these remailers, first hop first; \"random\" for a hop chosen "
           "among the reliable ones.",
           "ADDRESS,...");
    option("copies",
           "mixmaster: send N copies, each through another first hop to the same last hop.", "N");
    option("latent", "Latent-Time: for each hop.", "TIME");
    option("cutmarks", "Cutmarks: for the first hop.", "TEXT");
    option("replace-subject", "The subject the last hop puts on the message.", "TEXT");
    option("encrypt", "Encrypt to each remailer.");
    option("no-encrypt", "Do not encrypt to the remailers.");
    option("post", "Post to USENET through a single Cypherpunk remailer.");
    option("password-file", "The X-Anon password, in the first line of FILE.", "FILE");
    option("smtp-password-file",
           "The password of the mail server login (ServerUser of the settings), in the first "
           "line of FILE.",
           "FILE");
    option("stdout", "Write the wrapped message to standard output instead of sending it.");
    option("preview",
           "Before sending, print on standard error what each hop receives, obeys and passes "
           "on, and the expected delay.");
    parser.addPositionalArgument(QStringLiteral("message"),
                                 QStringLiteral("The message body; standard input when absent or "
                                                "\"-\"."));
    parser.addHelpOption();
    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        error = parser.helpText();
        return std::nullopt;
    }

    SendOptions options;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        error = QStringLiteral("Only one message file can be given.");
        return std::nullopt;
    }
    options.messageFile = positional.value(0);
    options.to = parser.value(QStringLiteral("to"));
    options.subject = given(parser, QStringLiteral("subject"));
    if (const std::optional<QString> type = given(parser, QStringLiteral("type"))) {
        options.mixmaster = *type == QLatin1String("mixmaster");
        options.remailerType = remailerTypeNamed(*type);
        if (!options.remailerType && !options.mixmaster) {
            error = QStringLiteral(
                        "Unknown remailer type \"%1\": use cypherpunk, anon-send, x-anon or "
                        "mixmaster.")
                        .arg(*type);
            return std::nullopt;
        }
    }
    if (const std::optional<QString> copies = given(parser, QStringLiteral("copies"))) {
        bool number = false;
        options.copies = copies->toInt(&number);
        if (!number || options.copies < 1 || options.copies > 10 || !options.mixmaster) {
            error = QStringLiteral("--copies takes 1 to 10, with --type mixmaster.");
            return std::nullopt;
        }
    }
    if (options.mixmaster) {
        for (const char* typeOne : {"latent", "cutmarks", "replace-subject", "encrypt",
                                    "no-encrypt", "post", "password-file"}) {
            if (parser.isSet(QLatin1String(typeOne))) {
                error = QStringLiteral(
                            "--%1 is not for --type mixmaster: a Mixmaster packet "
                            "carries no Type I commands.")
                            .arg(QLatin1String(typeOne));
                return std::nullopt;
            }
        }
    }
    options.remailer = parser.value(QStringLiteral("remailer"));
    if (parser.isSet(QStringLiteral("chain"))) {
        options.chain = parser.value(QStringLiteral("chain")).split(u',', Qt::SkipEmptyParts);
        for (QString& hop : options.chain) {
            hop = hop.trimmed();
        }
    }
    if (!options.remailer.isEmpty() && parser.isSet(QStringLiteral("chain"))) {
        error = QStringLiteral("Give either --remailer or --chain, not both.");
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("chain")) && options.chain.isEmpty()) {
        error = QStringLiteral("The chain names no remailer.");
        return std::nullopt;
    }
    options.latentTime = given(parser, QStringLiteral("latent"));
    if (options.latentTime) {
        error = LatentTimeRefusal(*options.latentTime);
        if (!error.isEmpty()) {
            return std::nullopt;
        }
    }
    options.cutmarks = given(parser, QStringLiteral("cutmarks"));
    options.replacementSubject = given(parser, QStringLiteral("replace-subject"));
    if (parser.isSet(QStringLiteral("encrypt")) && parser.isSet(QStringLiteral("no-encrypt"))) {
        error = QStringLiteral("Give either --encrypt or --no-encrypt, not both.");
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("encrypt")) || parser.isSet(QStringLiteral("no-encrypt"))) {
        options.encrypt = parser.isSet(QStringLiteral("encrypt"));
    }
    options.post = parser.isSet(QStringLiteral("post"));
    options.passwordFile = parser.value(QStringLiteral("password-file"));
    options.smtpPasswordFile = parser.value(QStringLiteral("smtp-password-file"));
    options.toStandardOutput = parser.isSet(QStringLiteral("stdout"));
    options.preview = parser.isSet(QStringLiteral("preview"));
    return options;
}

}  // namespace nimbrel
