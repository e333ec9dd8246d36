#include "core/remailers/RemailerFilter.h"

#include "core/remailers/RemailerTypeOptions.h"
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

OptionMask checkedOptions(const MessageModel& message, const AppState& state) {
    OptionMask mask = 0;
    for (std::size_t i = 0; i < capabilityOptions.size(); ++i) {
        if (RemailerOptionApplies(message, state, QString(capabilityOptions.at(i).menuItem))) {
            mask |= 1U << i;
        }
    }
    return mask;
}

// The words of a capability line that can be keywords: the blank-separated words without the
// quotes and punctuation around them, made of letters and digits only. That leaves out the
// address (and any word with "@" in it) and the list's $remailer{"name"} prefix, so "eric" is not
// found in "generic@..." nor "post" in "postmaster@...".
QList<QStringView> keywordWords(QStringView line) {
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber(); };
    QList<QStringView> words;
    for (QStringView token : line.split(u' ', Qt::SkipEmptyParts)) {
        while (!token.isEmpty() && !isWordCharacter(token.front())) {
            token = token.sliced(1);
        }
        while (!token.isEmpty() && !isWordCharacter(token.back())) {
            token.chop(1);
        }
        if (!token.isEmpty() && std::all_of(token.begin(), token.end(), isWordCharacter)) {
            words.append(token);
        }
    }
    return words;
}

// A keyword is found in a word that begins with it: "cut" in "cutmarks", "pgp" in "pgponly".
bool offersKeyword(const QList<QStringView>& words, QLatin1String keyword) {
    return std::any_of(words.begin(), words.end(),
                       [keyword](QStringView word) { return word.startsWith(keyword); });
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
        const QList<QStringView> words = required == 0 ? QList<QStringView>() : keywordWords(line);
        OptionMask found = 0;
        for (std::size_t k = 0; k < capabilityOptions.size(); ++k) {
            if ((required & (1U << k)) != 0 &&
                offersKeyword(words, capabilityOptions.at(k).keyword)) {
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

    const OptionMask required = checkedOptions(message, state);
    const std::vector<CapabilityLine> lines = relevantLines(state, required);
    for (const QString& entry : state.List1) {
        if (offersAll(FirstWord(entry), lines, required)) {
            message.addSelectorItem(entry);
        }
    }
    message.selectSelectorItem(0);
}

}  // namespace nimbrel
