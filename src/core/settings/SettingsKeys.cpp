/*
 * Holds the settings table and answers lookups in it. Small row builders fill the common shapes of
 * a SettingKey, the other rows are written out in full, and the finished Table is only read.
 * Callers walk it through SettingsKeyTable() or fetch one row with FindSettingKey().
 * ReadSettingOrDefault() joins both sources of a value: the store supplies the text, and when that
 * is empty StartupDefault() works one out from the row.
 */
#include "core/settings/SettingsKeys.h"

#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"

#include <array>

namespace nimbrel {

namespace {

using S = SettingReader;
using D = SettingDefault;
namespace Sec = SettingsSection;

// QLatin1String keeps only a pointer and a length, so the characters must live as long as the
// table does; string literals do.
constexpr QLatin1String L(const char* text) {
    return QLatin1String(text);
}

// With no write-back, a key missing from the file stays missing after start-up. mirror is nullptr
// for values not kept as text: ServerPort, for example, is held in AppState as the number
// SmtpPort.
SettingKey text(QLatin1String section, const char* key, QString AppState::*mirror) {
    return {section, L(key), S::StartUp, D::Fixed, L(""), false, mirror};
}

// The write-back mark is set, so the default is meant for the file as well as for memory: a
// PGPTempFile that reads "" becomes "nimbrel" in both. Header1 to Header6 carry the mark with an
// empty default.
SettingKey withDefault(QLatin1String section, const char* key, QString AppState::*mirror,
                       const char* value) {
    return {section, L(key), S::StartUp, D::Fixed, L(value), true, mirror};
}

// key and menuItem are separate because their spellings can differ: key PreviewChain goes with
// menu item RemailersPreviewFirst, and USENETAnonSend with UseNetAnonSend. menuItem must match the
// name in the menu design letter for letter.
SettingKey flag(QLatin1String section, const char* key, const char* menuItem) {
    return {section, L(key), S::MenuLoader, D::Fixed, L(""), false, nullptr, L(menuItem)};
}

SettingKey menuText(const char* key, QString AppState::*mirror) {
    return {Sec::RemailerInfo, L(key), S::MenuLoader, D::Fixed, L(""), false, mirror};
}

// Neither mirrored nor marked for write-back: ReadSettingOrDefault() applies the default afresh at
// each read, so reading FingerHost while it is empty does not fill it in the file.
SettingKey onDemand(QLatin1String section, const char* key, const char* value = "") {
    return {section, L(key), S::OnDemand, D::Fixed, L(value)};
}

// Fields are filled by position, so a new SettingKey member placed before the end shifts the
// values in these rows. The array size is deduced, which needs each row to be a SettingKey.
// PGPPath's default is the name of a variable, not a path. PGPTempFile stands apart from the other
// PGP start-up rows because row order is reading order, not grouping by section.
const std::array Table{
    // Start-up, in the order it reads them.
    SettingKey{Sec::Window, L("Top"), S::StartUp, D::Fixed, L("0")},
    SettingKey{Sec::Window, L("Left"), S::StartUp, D::Fixed, L("0")},
    SettingKey{Sec::Window, L("Width"), S::StartUp, D::DesignValue},
    SettingKey{Sec::Window, L("Height"), S::StartUp, D::DesignValue},
    SettingKey{Sec::PgpInfo, L("PGPPath"), S::StartUp, D::Environment, L("PGPPATH"), true,
               &AppState::PgpPath},
    text(Sec::PgpInfo, "ViaCrypt", &AppState::ViaCryptFlag),
    SettingKey{Sec::PgpInfo, L("KeyID"), S::StartUp, D::FirstRunDialog, L(""), false,
               &AppState::OwnKeyId},
    SettingKey{Sec::MailerInfo, L("Emailer"), S::StartUp, D::FirstRunDialog, L(""), false,
               &AppState::MailerWindowTitle},
    withDefault(Sec::MailerInfo, "Header1", &AppState::MailHeader1, ""),
    withDefault(Sec::MailerInfo, "Header2", &AppState::MailHeader2, ""),
    withDefault(Sec::MailerInfo, "Header3", &AppState::MailHeader3, ""),
    withDefault(Sec::MailerInfo, "Header4", &AppState::MailHeader4, ""),
    withDefault(Sec::MailerInfo, "Header5", &AppState::MailHeader5, ""),
    withDefault(Sec::MailerInfo, "Header6", &AppState::MailHeader6, ""),
    text(Sec::MailerInfo, "tranScript", &AppState::TransferScript),
    // Asked for by the Options dialog on the first run, written back as "" on later ones.
    SettingKey{Sec::Options, L("AddressBook"), S::StartUp, D::FirstRunDialog, L(""), true,
               &AppState::AddressBookPath},
    text(Sec::Options, "OS2", &AppState::Os2DelayFlag),
    text(Sec::Options, "EmailAddress", &AppState::EmailAddress),
    text(Sec::Options, "RealName", &AppState::RealName),
    text(Sec::Options, "ServerName", &AppState::ServerName),
    withDefault(Sec::Options, "ServerDelay", nullptr, "2"),
    text(Sec::Options, "SMTPLog", nullptr),
    text(Sec::Options, "ServerPort", nullptr),
    text(Sec::Options, "ServerSecurity", &AppState::ServerSecurity),
    text(Sec::Options, "ServerUser", &AppState::ServerUser),
    text(Sec::Options, "ProxyHost", &AppState::ProxyHost),
    text(Sec::Options, "ProxyPort", nullptr),
    text(Sec::Options, "ServerCAFile", &AppState::ServerCaFile),
    text(Sec::NymServer, "nym", &AppState::NymName),
    text(Sec::NymServer, "fullNym", &AppState::NymFullName),
    withDefault(Sec::PgpInfo, "PGPTempFile", &AppState::PgpTempFile, "nimbrel"),
    withDefault(Sec::WebInfo, "BrowserPath", &AppState::BrowserPath, PlaceholderBrowserPath),
    withDefault(Sec::WebInfo, "BrowserString", &AppState::BrowserString, "Netscape - ["),
    withDefault(Sec::WebInfo, "URLStart", &AppState::UrlStart, "^l"),
    withDefault(Sec::WebInfo, "URLEnd", &AppState::UrlEnd, "~"),
    // Random hops: the least up time in percent and the longest latency in hours.
    SettingKey{Sec::RemailerStats, L("MinReliability"), S::StartUp, D::Fixed, L("98")},
    SettingKey{Sec::RemailerStats, L("MaxLatency"), S::StartUp, D::Fixed, L("36")},

    // Menu options.
    flag(Sec::PgpInfo, "PGPSelf", "PGPSelf"),
    flag(Sec::PgpInfo, "PGPMultiple", "PGPMultiple"),
    flag(Sec::PgpInfo, "PGPObscurity", "PGPObscurity"),
    flag(Sec::PgpInfo, "PGPMin", "PGPMin"),
    flag(Sec::PgpInfo, "PGPClose", "PGPClose"),
    flag(Sec::PgpInfo, "PGPEyes", "PGPEyes"),
    flag(Sec::RemailerInfo, "RemailersCP", "RemailersCP"),
    flag(Sec::RemailerInfo, "RemailersAnonSend", "RemailersAnonSend"),
    flag(Sec::RemailerInfo, "RemailersXAnon", "RemailersXAnon"),
    flag(Sec::RemailerInfo, "RemailersPGP", "RemailersPGP"),
    flag(Sec::RemailerInfo, "RemailersCut", "RemailersCut"),
    flag(Sec::RemailerInfo, "RemailersLatent", "RemailersLatent"),
    flag(Sec::RemailerInfo, "RemailersHash", "RemailersHash"),
    flag(Sec::RemailerInfo, "RemailersPost", "RemailersPost"),
    // Written as soon as it is toggled, not by "Save settings".
    flag(Sec::RemailerInfo, "PreviewChain", "RemailersPreviewFirst"),
    menuText("Remailer", nullptr),
    menuText("CutMarks", &AppState::Cutmarks),
    menuText("Latent", &AppState::LatentTime),
    flag(Sec::NewsPosters, "USENETNone", "USENETNone"),
    flag(Sec::NewsPosters, "USENETXAnon", "USENETXAnon"),
    flag(Sec::NewsPosters, "USENETGate", "USENETGate"),
    flag(Sec::NewsPosters, "USENETAnonSend", "UseNetAnonSend"),

    // Read when the remailer information and statistics windows open.
    onDemand(Sec::RemailerStats, "FingerHost", "remailer-list.example.net"),
    onDemand(Sec::RemailerStats, "CapabilitiesURL"),
    onDemand(Sec::RemailerStats, "StatisticsURL"),
    onDemand(Sec::RemailerStats, "KeyRingURL"),

    SettingKey{Sec::Options, L("POPAccount"), S::Never},
};

}  // namespace

std::span<const SettingKey> SettingsKeyTable() {
    return Table;
}

// A linear scan that returns the first match and respects case: "OS2" in Options is found, "Os2"
// gives nullptr. The pointer leads into Table, so it stays valid while the program runs.
const SettingKey* FindSettingKey(QLatin1String section, QLatin1String key) {
    for (const SettingKey& row : Table) {
        if (row.section == section && row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

QString StartupDefault(const SettingKey& key) {
    switch (key.defaultKind) {
        case SettingDefault::Fixed:
            return key.defaultValue;
        case SettingDefault::Environment:
            // data() is read up to a terminating zero, which QLatin1String itself does not promise
            // but the literals in Table have. An unset variable gives an empty string.
            return qEnvironmentVariable(key.defaultValue.data());
        case SettingDefault::FirstRunDialog:
        case SettingDefault::DesignValue:
            break;
    }
    return QString();
}

QString ReadSettingOrDefault(const SettingsStore& settings, QLatin1String section,
                             QLatin1String key) {
    QString value = settings.ReadSetting(section, key);
    // A key stored as "" counts the same as an absent one, so storing an empty text cannot switch
    // a default off.
    if (!value.isEmpty()) {
        return value;
    }
    const SettingKey* row = FindSettingKey(section, key);
    return row ? StartupDefault(*row) : QString();
}

}  // namespace nimbrel
