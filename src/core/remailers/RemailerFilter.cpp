#include "core/remailers/RemailerFilter.h"

#include "core/remailers/AddressOccurrences.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "core/text/TextHelpers.h"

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

// For each distinct address of the list: the keywords of the capability lines that name it,
// and whether any line names it at all. An empty address is part of every line.
struct AddressCapabilities {
    std::vector<OptionMask> keywords;
    std::vector<bool> named;
    OptionMask everyLine = 0;
    bool anyLine = false;

    bool offersAll(int id, OptionMask required) const {
        const bool isNamed = id < 0 ? anyLine : named[std::size_t(id)];
        const OptionMask found = id < 0 ? everyLine : keywords[std::size_t(id)];
        return isNamed && (found & required) == required;
    }
};

// For each Latin-1 character, the options whose keyword begins with it.
constexpr std::array<OptionMask, 256> keywordStarts() {
    std::array<OptionMask, 256> starts{};
    for (std::size_t k = 0; k < capabilityOptions.size(); ++k) {
        starts[std::size_t(capabilityOptions[k].keyword.front().unicode())] |= 1U << k;
    }
    return starts;
}

bool keywordAt(const char16_t* text, qsizetype room, QLatin1String keyword) {
    if (room < keyword.size()) {
        return false;
    }
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        if (text[i] != char16_t(keyword.data()[i])) {
            return false;
        }
    }
    return true;
}

// The checked options whose keyword the line contains, in one pass over the line: only where a
// character begins a checked keyword is that keyword compared.
OptionMask lineKeywords(const QString& line, OptionMask required) {
    static constexpr std::array<OptionMask, 256> starts = keywordStarts();
    OptionMask found = 0;
    const char16_t* const text = QStringView(line).utf16();
    const qsizetype size = line.size();
    for (qsizetype at = 0; at < size && found != required; ++at) {
        const char16_t c = text[at];
        OptionMask candidates = c < starts.size() ? starts[c] & required & ~found : 0;
        for (std::size_t k = 0; candidates != 0; ++k, candidates >>= 1) {
            if ((candidates & 1U) != 0 &&
                keywordAt(text + at, size - at, capabilityOptions[k].keyword)) {
                found |= 1U << k;
            }
        }
    }
    return found;
}

// One pass over the capability lines finds the addresses each one names, so the work grows
// with the size of the lists rather than with entries times lines. Found-marks from every line
// of a remailer add up, so the order of the lines does not matter. When some option is checked,
// a line holding none of the checked keywords cannot complete any marks and is skipped.
AddressCapabilities collectCapabilities(const AppState& state, const AddressOccurrences& index,
                                        OptionMask required) {
    AddressCapabilities result{std::vector<OptionMask>(std::size_t(index.count()), 0),
                               std::vector<bool>(std::size_t(index.count()), false)};
    const int count = std::clamp(state.RemailerCapsCount, 0, int(state.RemailerCaps.size()));
    std::vector<int> named;
    for (int i = 1; i <= count; ++i) {
        const QString& line = state.remailerCap(i);
        const OptionMask keywords = lineKeywords(line, required);
        if (required != 0 && keywords == 0) {
            continue;
        }
        result.everyLine |= keywords;
        result.anyLine = true;
        named.clear();
        index.findIn(line, named);
        for (const int id : named) {
            result.keywords[std::size_t(id)] |= keywords;
            result.named[std::size_t(id)] = true;
        }
    }
    return result;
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
    QStringList addresses;
    addresses.reserve(state.List1.size());
    for (const QString& entry : state.List1) {
        addresses.append(FirstWord(entry));
    }
    const AddressOccurrences index(addresses);
    const AddressCapabilities found = collectCapabilities(state, index, required);
    for (qsizetype i = 0; i < state.List1.size(); ++i) {
        if (found.offersAll(index.id(addresses.at(i)), required)) {
            message.addSelectorItem(state.List1.at(i));
        }
    }
    message.selectSelectorItem(0);
}

}  // namespace nimbrel
