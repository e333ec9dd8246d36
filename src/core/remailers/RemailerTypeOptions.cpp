/*
 * Decides which Remailers-menu options and news routes fit the chosen remailer type.
 * ShowMenusForRemailerType() adjusts the menus to the type, while RemailerOptionApplies() weighs
 * an item's check mark and the type together for the list filter.
 */
#include "core/remailers/RemailerTypeOptions.h"

#include "core/state/AppState.h"
#include "core/state/MessageModel.h"

#include <array>

namespace nimbrel {

namespace {

constexpr std::array<QLatin1String, 5> advancedCypherpunkOptions = {
    QLatin1String("RemailersPGP"), QLatin1String("RemailersHash"), QLatin1String("RemailersLatent"),
    QLatin1String("RemailersCut"), QLatin1String("RemailersPost"),
};

struct FittingNewsRoute {
    int remailerType;
    QLatin1String item;
};

// A type that is not in this table hides all three routes.
constexpr std::array<FittingNewsRoute, 3> fittingNewsRoutes = {{
    {CypherpunkType, QLatin1String("USENETGate")},
    {AnonSendType, QLatin1String("UseNetAnonSend")},
    {XAnonType, QLatin1String("USENETXAnon")},
}};

}  // namespace

bool IsAdvancedCypherpunkOption(const QString& item) {
    for (const QLatin1String option : advancedCypherpunkOptions) {
        if (item == option) {
            return true;
        }
    }
    return false;
}

bool RemailerOptionApplies(const MessageModel& message, const AppState& state,
                           const QString& item) {
    if (!message.isChecked(item)) {
        return false;
    }
    // Changing the type clears no check marks in ShowMenusForRemailerType(), so an advanced option
    // that is still checked must be ignored here. With AnonSendType, a checked RemailersPGP gives
    // false, but a checked RemailersCP gives true.
    return state.RemailerType == CypherpunkType || !IsAdvancedCypherpunkOption(item);
}

void ShowMenusForRemailerType(MessageModel& message, int remailerType) {
    for (const FittingNewsRoute& route : fittingNewsRoutes) {
        message.setVisible(route.item, route.remailerType == remailerType);
    }
    message.setEnabled(QStringLiteral("OptionsAdv"), remailerType == CypherpunkType);
}

}  // namespace nimbrel
