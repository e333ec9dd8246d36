/*
 * Builds the selector's list by brute force, with no index or cache. For each listed remailer it
 * scans the capability lines that contain its address, turns their words into option bits, and
 * offers the entry once the checked bits are covered. The list keeps the order of the state's
 * entries, after the fixed ones.
 */
#include "tests/support/LineByLineSearch.h"

#include "core/state/AppState.h"

#include <algorithm>
#include <array>

namespace nimbrel {

namespace {

// A keyword's position is its bit number in checked, so the order must not change.
const std::array<QLatin1String, 8> keywords = {
    QLatin1String("cpunk"), QLatin1String("eric"),   QLatin1String("penet"), QLatin1String("pgp"),
    QLatin1String("cut"),   QLatin1String("latent"), QLatin1String("hash"),  QLatin1String("post")};

// The words of a line that can be keywords: blank-separated, the punctuation around them taken
// off, letters and digits only.
QList<QStringView> keywordWords(const QString& line) {
    // A token such as pgp"; is trimmed to pgp, while an address is dropped for the @ inside it.
    // The views point into line, which must outlive them.
    const auto isWordCharacter = [](QChar c) { return c.isLetterOrNumber(); };
    QList<QStringView> words;
    for (QStringView token : QStringView(line).split(u' ', Qt::SkipEmptyParts)) {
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

// A prefix is enough, in the same letter case: "pgponly" counts as pgp.
bool beginsAWord(const QList<QStringView>& words, QLatin1String keyword) {
    return std::any_of(words.begin(), words.end(),
                       [keyword](QStringView word) { return word.startsWith(keyword); });
}

constexpr unsigned CypherpunkBit = 1U << 0;
constexpr unsigned PostBit = 1U << 7;

}  // namespace

QStringList LineByLineSelector(const AppState& state, unsigned checked) {
    QStringList offered{QStringLiteral("none")};
    if ((checked & CypherpunkBit) != 0 && (checked & PostBit) == 0) {
        offered.append(QStringLiteral("chain"));
    }
    for (const QString& listed : state.List1) {
        const QString address = listed.section(QLatin1Char(' '), 0, 0);
        unsigned found = 0;
        // Capability lines are numbered from 1 through the count.
        for (int i = 1; i <= state.RemailerCapsCount; ++i) {
            const QString& line = state.remailerCap(i);
            if (!line.contains(address)) {
                continue;
            }
            const QList<QStringView> words = keywordWords(line);
            for (std::size_t k = 0; k < keywords.size(); ++k) {
                if ((checked & (1U << k)) != 0 && beginsAWord(words, keywords.at(k))) {
                    found |= 1U << k;
                }
            }
            // Marks add up over lines: cpunk (1) on one and pgp (8) on another satisfy checked 9.
            // With nothing checked, the first line holding the address is enough, but an entry
            // without such a line is left out.
            if ((found & checked) == checked) {
                offered.append(listed);
                break;
            }
        }
    }
    return offered;
}

}  // namespace nimbrel
