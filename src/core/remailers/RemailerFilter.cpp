#include "core/remailers/RemailerFilter.h"

#include "core/remailers/MixmasterRemailers.h"

#include "core/remailers/AddressOccurrences.h"
#include "core/remailers/RemailerTypeOptions.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "core/text/TextHelpers.h"

#include <algorithm>
#include <array>
#include <bit>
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

// Letters and digits, by Unicode's table; ASCII, which capability lines are made of, from a
// table of our own, without a branch for each class of character.
constexpr std::array<bool, 128> asciiWordCharacters = [] {
    std::array<bool, 128> table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
        table.at(c) = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    }
    return table;
}();

bool isWordCharacter(char16_t c) {
    return c < asciiWordCharacters.size() ? asciiWordCharacters[c] : QChar(c).isLetterOrNumber();
}

// For each ASCII character, the options whose keyword begins with it.
constexpr std::array<OptionMask, 128> keywordsByInitial = [] {
    std::array<OptionMask, 128> table{};
    for (std::size_t k = 0; k < capabilityOptions.size(); ++k) {
        table.at(capabilityOptions.at(k).keyword.front().unicode()) |= 1U << k;
    }
    return table;
}();

bool beginsWith(const char16_t* word, qsizetype length, QLatin1String keyword) {
    if (length < keyword.size()) {
        return false;
    }
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        if (word[i] != keyword[i].unicode()) {
            return false;
        }
    }
    return true;
}

// The checked options whose keyword begins a word of the line, in one pass without copies. The
// words are the blank-separated ones without the quotes and punctuation around them, made of
// letters and digits only; that leaves out the address (and any word with "@" in it) and the
// list's $remailer{"name"} prefix, so "eric" is not found in "generic@..." nor "post" in
// "postmaster@...". A keyword begins a longer word too: "cut" in "cutmarks".
OptionMask lineKeywords(QStringView line, OptionMask required) {
    OptionMask found = 0;
    const char16_t* const chars = line.utf16();
    const qsizetype size = line.size();
    const auto inToken = [&](qsizetype at) { return at < size && chars[at] != u' '; };
    const auto skipToken = [&](qsizetype at) {
        const qsizetype blank = line.indexOf(u' ', at);
        return blank < 0 ? size : blank;
    };
    qsizetype at = 0;
    while (at < size && found != required) {
        while (at < size && chars[at] == u' ') {
            ++at;
        }
        while (inToken(at) && !isWordCharacter(chars[at])) {
            ++at;
        }
        if (!inToken(at)) {
            continue;  // a token without letters or digits
        }
        // The keywords still wanted that the word begins with; a token with none is passed
        // over unread. A keyword is all letters, so a match lies within the word.
        const OptionMask candidates =
            (chars[at] < keywordsByInitial.size() ? keywordsByInitial[chars[at]] : 0) & required &
            ~found;
        OptionMask matched = 0;
        for (OptionMask left = candidates; left != 0; left &= left - 1) {
            const int k = std::countr_zero(left);
            if (beginsWith(chars + at, size - at, capabilityOptions.at(std::size_t(k)).keyword)) {
                matched |= 1U << k;
            }
        }
        if (matched == 0) {
            at = skipToken(at);
            continue;
        }
        while (inToken(at) && isWordCharacter(chars[at])) {
            ++at;
        }
        bool oneWord = true;  // nothing but punctuation after the word
        for (; inToken(at); ++at) {
            oneWord = oneWord && !isWordCharacter(chars[at]);
        }
        if (oneWord) {
            found |= matched;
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
    if (message.isChecked(QStringLiteral("RemailersMix"))) {
        // Type II remailers come from their own key ring; Type I options do not apply.
        message.addSelectorItem(QStringLiteral("chain"));
        if (state.MixRemailers) {
            for (const QString& entry : state.MixRemailers->selectorEntries()) {
                message.addSelectorItem(entry);
            }
        }
        message.selectSelectorItem(0);
        return;
    }
    if (message.isChecked(QStringLiteral("RemailersCP")) &&
        !message.isChecked(QStringLiteral("RemailersPost"))) {
        message.addSelectorItem(QStringLiteral("chain"));
    }

    const OptionMask required = checkedOptions(message, state);
    // The entries' first words, as views: the index refers to them while it is used here.
    QList<QStringView> addresses;
    addresses.reserve(state.List1.size());
    for (const QString& entry : state.List1) {
        addresses.append(FirstWord(QStringView(entry)));
    }
    const AddressOccurrences index(addresses);
    const AddressCapabilities found = collectCapabilities(state, index, required);
    for (qsizetype i = 0; i < state.List1.size(); ++i) {
        if (found.offersAll(index.idAt(i), required)) {
            message.addSelectorItem(state.List1.at(i));
        }
    }
    message.selectSelectorItem(0);
}

}  // namespace nimbrel
