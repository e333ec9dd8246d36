#pragma once

#include <QString>

namespace nimbrel {

class MessageModel;
struct AppState;

// The "Advanced Cypherpunk" options (encrypt to remailers, replace subject, latent time,
// cutmarks, post to USENET) are commands that only Cypherpunk remailers understand. Under
// Anon-Send and X-Anon their submenu is greyed, so their check marks can no longer be changed,
// and they do not apply: a check mark left from Cypherpunk neither wraps nor filters anything.
bool IsAdvancedCypherpunkOption(const QString& item);

// True when the Remailers-menu item is checked and applies to the current remailer type.
bool RemailerOptionApplies(const MessageModel& message, const AppState& state, const QString& item);

// The menus that go with a remailer type: the Advanced Cypherpunk submenu enabled for
// Cypherpunk only, and of the three news routes only the one that fits the type visible.
void ShowMenusForRemailerType(MessageModel& message, int remailerType);

}  // namespace nimbrel
