#include "core/remailers/RemailerFilter.h"

#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "core/text/TextHelpers.h"

#include <QStringMatcher>

#include <algorithm>
#include <array>
#include <vector>

namespace nimbrel {

namespace {

struct CapabilityOption {
    QLatin1String menuItem;
    QLatin1String keyword;
};

// The Remailers-menu options and the keyword each one looks for in a capability line.
constexpr std::array<CapabilityOption, 8> capabilityOptions = {{
    {QLatin1String("RemailersCP"), QLatin1String("cpunk")},
    {QLatin1String("RemailersAnonSend"), QLatin1String("eric")},
    {QLatin1String("RemailersXAnon"), QLatin1String("penet")},
    {QLatin1String("RemailersPGP"), QLatin1String("pgp")},
    {QLatin1String("RemailersCut"), QLatin1String("cut")},
    {QLatin1String("RemailersLatent"), QLatin1String("latent")},
    {QLatin1String("RemailersHash"), QLatin1String("hash")},
    {QLatin1String("RemailersPost"), QLatin1String("post")},
}};

using OptionMask = unsigned;

OptionMask checkedOptions(const MessageModel& message) {
    OptionMask mask = 0;
    for (std::size_t i = 0; i < capabilityOptions.size(); ++i) {
        if (message.isChecked(QString(capabilityOptions.at(i).menuItem))) {
            mask |= 1U << i;
        }
    }
    return mask;
}

struct CapabilityLine {
    QStringView text;
    OptionMask keywords;  // the checked options whose keyword the line contains
};

// A line's keywords do not depend on the entry being tested, so each line is scanned for them
// once. When some option is checked, a line holding none of the checked keywords can never
// complete an entry's found-marks, so it is left out of the per-entry search altogether.
std::vector<CapabilityLine> relevantLines(const AppState& state, OptionMask required) {
    const int count = std::clamp(state.RemailerCapsCount, 0, int(state.RemailerCaps.size()));
    std::vector<CapabilityLine> lines;
    lines.reserve(std::size_t(count));
    for (int i = 1; i <= count; ++i) {
        const QString& line = state.remailerCap(i);
        OptionMask found = 0;
        for (std::size_t k = 0; k < capabilityOptions.size(); ++k) {
            if ((required & (1U << k)) != 0 && line.contains(capabilityOptions.at(k).keyword)) {
                found |= 1U << k;
            }
        }
        if (required == 0 || found != 0) {
            lines.push_back({QStringView(line), found});
        }
    }
    return lines;
}

// True when the capability lines that name address, taken in order, together hold every
// required keyword. Marks found on earlier lines of the same remailer count.
bool offersAll(const QString& address, const std::vector<CapabilityLine>& lines,
               OptionMask required) {
    const QStringMatcher matcher(address, Qt::CaseSensitive);
    OptionMask found = 0;
    for (const CapabilityLine& line : lines) {
        if (matcher.indexIn(line.text) < 0) {
            continue;
        }
        found |= line.keywords;
        if ((found & required) == required) {
            return true;
        }
    }
    return false;
}

}  // namespace

void FilterRemailerList(MessageModel& message, const AppState& state) {
    message.clearSelector();
    message.addSelectorItem(QStringLiteral("none"));
    if (message.isChecked(QStringLiteral("RemailersCP")) &&
        !message.isChecked(QStringLiteral("RemailersPost"))) {
        message.addSelectorItem(QStringLiteral("chain"));
    }

    const OptionMask required = checkedOptions(message);
    const std::vector<CapabilityLine> lines = relevantLines(state, required);
    for (const QString& entry : state.List1) {
        if (offersAll(FirstWord(entry), lines, required)) {
            message.addSelectorItem(entry);
        }
    }
    message.selectSelectorItem(0);
}

}  // namespace nimbrel
