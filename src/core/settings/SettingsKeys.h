#pragma once

#include <QLatin1String>
#include <QString>
#include <span>

namespace nimbrel {

struct AppState;

// Every key of NIMBREL.INI in one table: where it lives, who reads it, and what it becomes
// when it reads "" at start-up. Start-up walks the start-up rows in table order (the order in
// which it reads them); the menu-option loader and "Save settings" use the menu rows.

namespace SettingsSection {
inline constexpr QLatin1String Window{"Settings"};
inline constexpr QLatin1String PgpInfo{"PGP Info"};
inline constexpr QLatin1String RemailerInfo{"Remailer Info"};
inline constexpr QLatin1String NewsPosters{"News Posters"};
inline constexpr QLatin1String MailerInfo{"Mailer Info"};
inline constexpr QLatin1String Options{"Options"};
inline constexpr QLatin1String NymServer{"NYMSRV"};
inline constexpr QLatin1String WebInfo{"Web Info"};
inline constexpr QLatin1String RemailerStats{"Remailer Stats"};
}  // namespace SettingsSection

// The browser that "BrowserPath" names until the user sets one. No desktop of today has it, so
// while it stands there the desktop's own browser opens the pages.
inline constexpr char PlaceholderBrowserPath[] = "c:\\netscape\\netscape.exe";

enum class SettingReader {
    StartUp,     // read once by start-up into its mirror
    MenuLoader,  // read by the menu-option loader
    OnDemand,    // read by the command that uses it, each time it runs
    Never,       // written only ("POPAccount")
};

enum class SettingDefault {
    Fixed,           // defaultValue is the text itself ("" for none)
    Environment,     // defaultValue names an environment variable ("PGPPATH")
    FirstRunDialog,  // an options dialog asks for it on the first run
    DesignValue,     // the window keeps its design position or size
};

struct SettingKey {
    QLatin1String section;
    QLatin1String key;
    SettingReader readBy;
    SettingDefault defaultKind = SettingDefault::Fixed;
    QLatin1String defaultValue = QLatin1String("");
    // The default is stored into the file when the key reads "" at start-up.
    bool writtenBack = false;
    // The in-memory text mirror, when the value is kept as text.
    QString AppState::*mirror = nullptr;
    // For menu-option flags: the menu item whose check mark is the state.
    QLatin1String menuItem = QLatin1String("");
};

// All keys: the start-up reads in their order, the menu options, the keys read on demand, then
// the write-only key.
std::span<const SettingKey> SettingsKeyTable();

// The row of section/key (exact names), or nullptr.
const SettingKey* FindSettingKey(QLatin1String section, QLatin1String key);

// What a key that reads "" becomes at start-up: the fixed text or the environment variable's
// value; "" for keys whose value comes from a dialog or from the window's design.
QString StartupDefault(const SettingKey& key);

class SettingsStore;
// An on-demand key's stored value, or its fixed default when it reads "".
QString ReadSettingOrDefault(const SettingsStore& settings, QLatin1String section,
                             QLatin1String key);

}  // namespace nimbrel
