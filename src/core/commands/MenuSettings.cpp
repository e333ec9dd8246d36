/*
 * Moves the menu choices between the settings store and the message model, and stores the window's
 * placement. Flags are looked up by settings key and translated to menu item names, since the two
 * can differ. Loading runs in a fixed order: the type and option marks first, then the rebuild of
 * the remailer list, then the stored remailer, which can only be selected once the list exists.
 * Saving reads the marks back from the model and is refused until a load has run to its end.
 */
#include "core/commands/MenuSettings.h"

#include "core/remailers/AdvancedOptions.h"
#include "core/remailers/RemailerFilter.h"
#include "core/remailers/RemailerTypeOptions.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"
#include "core/settings/WindowGeometry.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "platform/Prompts.h"

#include <QStringList>
#include <array>

namespace nimbrel {

namespace {

namespace Sec = SettingsSection;

// The menu item whose check mark a flag key stores.
QString menuItemOf(QLatin1String section, QLatin1String key) {
    // Every key passed here needs a row in the settings table with a menu item. The fallback to
    // the key itself covers only a missing row in builds without assertions.
    const SettingKey* row = FindSettingKey(section, key);
    Q_ASSERT(row && !row->menuItem.isEmpty());
    return row ? QString(row->menuItem) : QString(key);
}

struct RemailerTypeOption {
    QLatin1String key;
    int type;
};
// The order matters when loading: if several flags are set in the file, the last one in this table
// wins.
constexpr std::array RemailerTypes{
    RemailerTypeOption{QLatin1String("RemailersCP"), CypherpunkType},
    RemailerTypeOption{QLatin1String("RemailersAnonSend"), AnonSendType},
    RemailerTypeOption{QLatin1String("RemailersXAnon"), XAnonType},
};

struct NewsRoute {
    QLatin1String key;
    int type;
    bool showsOnlyItself;  // the route's item becomes the only visible route item
};
// As with the types, the last set flag wins. NewsNone does not restrict visibility, so loading it
// leaves the route items shown or hidden as they were.
constexpr std::array NewsRoutes{
    NewsRoute{QLatin1String("USENETNone"), NewsNone, false},
    NewsRoute{QLatin1String("USENETXAnon"), NewsXAnon, true},
    NewsRoute{QLatin1String("USENETGate"), NewsGateway, true},
    NewsRoute{QLatin1String("USENETAnonSend"), NewsAnonSend, true},
};

constexpr std::array RemailerOptions{
    QLatin1String("RemailersPGP"),    QLatin1String("RemailersCut"),
    QLatin1String("RemailersLatent"), QLatin1String("RemailersHash"),
    QLatin1String("RemailersPost"),   QLatin1String("PreviewChain"),
};

// The orders in which "Save settings" writes the flags.
constexpr std::array SavedRemailerFlags{
    QLatin1String("RemailersCut"),   QLatin1String("RemailersLatent"),
    QLatin1String("RemailersHash"),  QLatin1String("RemailersPGP"),
    QLatin1String("RemailersCP"),    QLatin1String("RemailersAnonSend"),
    QLatin1String("RemailersXAnon"), QLatin1String("RemailersPost"),
};
constexpr std::array SavedPgpFlags{
    QLatin1String("PGPSelf"),  QLatin1String("PGPObscurity"), QLatin1String("PGPMin"),
    QLatin1String("PGPClose"), QLatin1String("PGPMultiple"),  QLatin1String("PGPEyes"),
};

}  // namespace

MenuSettings::MenuSettings(AppState& state, MessageModel& message, SettingsStore& settings,
                           Prompts& prompts)
    : m_state(state), m_message(message), m_settings(settings), m_prompts(prompts) {}

void MenuSettings::LoadMenuSettings() {
    loadPgpOptions();
    loadRemailerType();
    for (const QLatin1String key : RemailerOptions) {
        if (m_settings.ReadFlag(Sec::RemailerInfo, key)) {
            m_message.setChecked(menuItemOf(Sec::RemailerInfo, key), true);
        }
    }
    // Needs the type and the option marks set above. It also resets the selector to item 0, so the
    // stored remailer is selected only afterwards.
    FilterRemailerList(m_message, m_state);
    loadRemailerSelection();
    m_state.Cutmarks =
        StoredAdvancedValue(m_settings.ReadSetting(Sec::RemailerInfo, QStringLiteral("CutMarks")));
    m_state.LatentTime =
        StoredAdvancedValue(m_settings.ReadSetting(Sec::RemailerInfo, QStringLiteral("Latent")));
    loadNewsRoute();
    // Set last on purpose: if any step above throws, it stays false and SaveMenuSettings will not
    // overwrite the stored options with half-restored menus.
    m_loaded = true;
}

void MenuSettings::loadPgpOptions() {
    // Checks the item when the flag is on but does not uncheck it when off, which is why the menus
    // must start in their design state. The result lets the caller set the matching state value.
    const auto loadFlag = [this](const char* key) {
        const QLatin1String name(key);
        const bool on = m_settings.ReadFlag(Sec::PgpInfo, name);
        if (on) {
            m_message.setChecked(menuItemOf(Sec::PgpInfo, name), true);
        }
        return on;
    };
    loadFlag("PGPSelf");
    loadFlag("PGPMultiple");
    // Only the "on" values are assigned here and for PGPMin; the "off" values, 0 and 1, come from
    // Startup::setStartValues, which must have run before.
    if (loadFlag("PGPObscurity")) {
        m_state.ObscurityOn = 1;
    }
    if (loadFlag("PGPMin")) {
        m_state.PgpWindowStyle = 2;
    }
    m_state.PifName =
        loadFlag("PGPClose") ? QStringLiteral("nmpgpx.pif") : QStringLiteral("nmpgp.pif");
    loadFlag("PGPEyes");
}

void MenuSettings::loadRemailerType() {
    // With no flag set, the type, the marks and the menus stay as start-up left them. With both
    // RemailersCP and RemailersXAnon set, the loop applies the first and then overrides it, ending
    // with RemailersXAnon checked alone.
    for (const RemailerTypeOption& option : RemailerTypes) {
        if (!m_settings.ReadFlag(Sec::RemailerInfo, option.key)) {
            continue;
        }
        for (const RemailerTypeOption& other : RemailerTypes) {
            // Comparing addresses works because both loops take references into the same table.
            m_message.setChecked(menuItemOf(Sec::RemailerInfo, other.key), &other == &option);
        }
        m_state.RemailerType = option.type;
        ShowMenusForRemailerType(m_message, option.type);
    }
}

void MenuSettings::loadRemailerSelection() {
    const QString stored = m_settings.ReadSetting(Sec::RemailerInfo, QStringLiteral("Remailer"));
    if (stored.isEmpty()) {
        return;
    }
    // Without a match the selector stays on item 0, as the rebuild left it.
    const qsizetype index = m_message.selectorItems().indexOf(stored);
    if (index >= 0) {
        m_message.selectSelectorItem(static_cast<int>(index));
    }
}

void MenuSettings::loadNewsRoute() {
    for (const NewsRoute& route : NewsRoutes) {
        if (!m_settings.ReadFlag(Sec::NewsPosters, route.key)) {
            continue;
        }
        for (const NewsRoute& other : NewsRoutes) {
            const QString item = menuItemOf(Sec::NewsPosters, other.key);
            m_message.setChecked(item, &other == &route);
            // Only items that take part in the exclusive display are shown or hidden. With
            // USENETGate stored, it is checked and visible, USENETXAnon and USENETAnonSend are
            // hidden, and USENETNone is merely unchecked.
            if (route.showsOnlyItself && other.showsOnlyItself) {
                m_message.setVisible(item, &other == &route);
            }
        }
        m_state.NewsPostType = route.type;
    }
}

void MenuSettings::SaveMenuSettings() {
    // Without this guard, a session whose start-up failed would store the design state over the
    // user's options.
    if (!m_loaded) {
        m_prompts.messageBox(
            QStringLiteral("The menu options were not loaded at start-up because of the error "
                           "reported then, so they were not saved: the stored options are kept.  "
                           "Start Nimbrel again once that error is mended."),
            programTitle(), PromptIcon::Exclamation, PromptButtons::Ok);
        return;
    }
    // The marks in the model are what is saved, not the mirrored values in AppState, so whatever
    // changes an option has to update its mark too.
    const auto saveFlag = [this](QLatin1String section, QLatin1String key) {
        m_settings.WriteFlag(section, key, m_message.isChecked(menuItemOf(section, key)));
    };
    // Some thirty keys: the file is replaced once for all of them.
    m_settings.HoldWrites();
    // Stored as text rather than as an index, because FilterRemailerList rebuilds the list and
    // positions shift; loadRemailerSelection looks up the same text.
    m_settings.WriteSetting(Sec::RemailerInfo, QStringLiteral("Remailer"),
                            m_message.selectorText());
    m_settings.WriteSetting(Sec::RemailerInfo, QStringLiteral("CutMarks"), m_state.Cutmarks);
    m_settings.WriteSetting(Sec::RemailerInfo, QStringLiteral("Latent"), m_state.LatentTime);
    for (const QLatin1String key : SavedRemailerFlags) {
        saveFlag(Sec::RemailerInfo, key);
    }
    for (const NewsRoute& route : NewsRoutes) {
        saveFlag(Sec::NewsPosters, route.key);
    }
    for (const QLatin1String key : SavedPgpFlags) {
        saveFlag(Sec::PgpInfo, key);
    }
    // Ends the hold begun above; until this call the writes are only collected.
    m_settings.CommitWrites();
}

void MenuSettings::SaveWindowPlacement(const WindowGeometry& window) {
    // The coordinates of a minimised or maximised window are not the ones to return to at the next
    // start.
    if (window.windowState() != WindowGeometry::State::Normal) {
        return;
    }
    // Held so that the four values reach the file together. They are in twips, 1/1440 inch, the
    // unit Startup::readWindowPlacement expects from these keys.
    m_settings.HoldWrites();
    m_settings.WriteSetting(Sec::Window, QStringLiteral("Top"), QString::number(window.topTwips()));
    m_settings.WriteSetting(Sec::Window, QStringLiteral("Left"),
                            QString::number(window.leftTwips()));
    m_settings.WriteSetting(Sec::Window, QStringLiteral("Width"),
                            QString::number(window.widthTwips()));
    m_settings.WriteSetting(Sec::Window, QStringLiteral("Height"),
                            QString::number(window.heightTwips()));
    m_settings.CommitWrites();
}

}  // namespace nimbrel
