#include "core/mail/MailOptions.h"

#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"

namespace nimbrel {

MailOptionsFields MailOptionsOnOpening(const AppState& state) {
    MailOptionsFields fields;
    fields.emailAddress = state.EmailAddress;
    fields.realName = state.RealName;
    fields.serverName = state.ServerName;
    fields.popAccount = PopAccountPlaceholder;
    fields.useAddressBook = !state.AddressBookPath.isEmpty();
    fields.addressBookPath = state.AddressBookPath;
    fields.useOs2Delay = state.Os2DelayFlag == QLatin1String("true");
    return fields;
}

void ApplyMailOptions(const MailOptionsFields& fields, AppState& state, SettingsStore& settings) {
    const QString section = QStringLiteral("Options");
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
    settings.WriteSetting(section, QStringLiteral("POPAccount"), fields.popAccount);
}

}  // namespace nimbrel
