/*
 * Carries the mail settings between AppState and the text boxes of a dialog. MailOptionsOnOpening
 * turns the state into box contents, ports becoming text; ApplyMailOptions goes the other way,
 * checks or trims some of the values, and writes each one to the settings store as soon as it is
 * known. PortForSecurityChange works on box text alone, with StandardServerPort giving the default
 * for a security word.
 */
#include "core/mail/MailOptions.h"

#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"

namespace nimbrel {

int StandardServerPort(const QString& security) {
    if (security == QLatin1String("starttls")) {
        return 587;
    }
    // The words are compared case-sensitively, and any word but the two known ones gets 25.
    return security == QLatin1String("tls") ? 465 : 25;
}

QString PortForSecurityChange(const QString& portText, const QString& oldSecurity,
                              const QString& newSecurity) {
    // The comparison is between texts: going from "starttls" to "tls" turns "587" into "465",
    // while "2525" comes back as typed.
    if (portText.trimmed() != QString::number(StandardServerPort(oldSecurity))) {
        return portText;
    }
    return QString::number(StandardServerPort(newSecurity));
}

MailOptionsFields MailOptionsOnOpening(const AppState& state) {
    MailOptionsFields fields;
    fields.emailAddress = state.EmailAddress;
    fields.realName = state.RealName;
    fields.serverName = state.ServerName;
    fields.popAccount = PopAccountPlaceholder;
    fields.useAddressBook = !state.AddressBookPath.isEmpty();
    fields.addressBookPath = state.AddressBookPath;
    fields.useOs2Delay = state.Os2DelayFlag == QLatin1String("true");
    fields.serverPort = QString::number(state.SmtpPort);
    // The stored word may differ in case or have blanks around it, so " TLS " selects "tls"; an
    // unknown word selects the first choice, "none".
    const QString security = state.ServerSecurity.trimmed().toLower();
    fields.serverSecurity =
        ServerSecurityChoices.contains(security) ? security : ServerSecurityChoices.first();
    fields.serverUser = state.ServerUser;
    fields.proxyHost = state.ProxyHost;
    fields.proxyPort = QString::number(state.ProxyPort);
    fields.serverCaFile = state.ServerCaFile;
    return fields;
}

void ApplyMailOptions(const MailOptionsFields& fields, AppState& state, SettingsStore& settings) {
    const QString section = QStringLiteral("Options");
    // Unchecking the box clears the path in the state and in the store, and MailOptionsOnOpening
    // later derives the unchecked box from that empty path.
    state.AddressBookPath = fields.useAddressBook ? fields.addressBookPath : QString();
    settings.WriteSetting(section, QStringLiteral("AddressBook"), state.AddressBookPath);
    state.Os2DelayFlag = fields.useOs2Delay ? QStringLiteral("true") : QStringLiteral("false");
    settings.WriteSetting(section, QStringLiteral("OS2"), state.Os2DelayFlag);
    state.EmailAddress = fields.emailAddress;
    settings.WriteSetting(section, QStringLiteral("EmailAddress"), state.EmailAddress);
    state.RealName = fields.realName;
    settings.WriteSetting(section, QStringLiteral("RealName"), state.RealName);
    state.ServerName = fields.serverName;
    settings.WriteSetting(section, QStringLiteral("ServerName"), state.ServerName);
    // This text goes straight from the box to the store; no state member is set from it here.
    settings.WriteSetting(section, QStringLiteral("POPAccount"), fields.popAccount);

    // toInt clears ok for an empty box, for letters and for a number too big for an int; 0 and
    // 70000 fail the range test. Each of these yields the standard port.
    const auto port = [](const QString& text, int standard) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        return ok && value > 0 && value <= 65535 ? value : standard;
    };
    state.SmtpPort = port(fields.serverPort, 25);
    // The checked number is stored, not the typed text: " 587 " is written as "587".
    settings.WriteSetting(section, QStringLiteral("ServerPort"), QString::number(state.SmtpPort));
    state.ServerSecurity = fields.serverSecurity;
    settings.WriteSetting(section, QStringLiteral("ServerSecurity"), state.ServerSecurity);
    state.ServerUser = fields.serverUser.trimmed();
    settings.WriteSetting(section, QStringLiteral("ServerUser"), state.ServerUser);
    state.ProxyHost = fields.proxyHost.trimmed();
    settings.WriteSetting(section, QStringLiteral("ProxyHost"), state.ProxyHost);
    state.ProxyPort = port(fields.proxyPort, 1080);
    settings.WriteSetting(section, QStringLiteral("ProxyPort"), QString::number(state.ProxyPort));
    state.ServerCaFile = fields.serverCaFile.trimmed();
    settings.WriteSetting(section, QStringLiteral("ServerCAFile"), state.ServerCaFile);
}

}  // namespace nimbrel
