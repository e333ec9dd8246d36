#include "core/remailers/RandomHops.h"

#include "core/state/AppState.h"
#include "core/text/TextHelpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <limits>

namespace nimbrel {

namespace {

constexpr qsizetype AddressColumn = 33;

bool isRandom(const QString& entry) {
    return entry.trimmed() == RandomHopEntry();
}

}  // namespace

QString RandomHopEntry() {
    return QStringLiteral("random");
}

std::optional<HopFigures> EntryFigures(const QString& entry) {
    static const QRegularExpression figures(
        QStringLiteral("^\\s*(?:(\\d+):)?(\\d{1,2}):(\\d\\d)\\s+(\\d{1,3}(?:\\.\\d+)?)%\\s*$"));
    const QRegularExpressionMatch match = figures.match(entry.mid(AddressColumn));
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const double hours = match.captured(1).toDouble() + match.captured(2).toDouble() / 60 +
                         match.captured(3).toDouble() / 3600;
    return HopFigures{hours, match.captured(4).toDouble()};
}

quint32 SystemHopDraw(quint32 bound) {
    // Rejection keeps every number equally likely: the draws above the last whole multiple of
    // bound are thrown away.
    const quint32 limit = std::numeric_limits<quint32>::max() -
                          (std::numeric_limits<quint32>::max() % bound + 1) % bound;
    quint32 value = 0;
    do {
        value = QRandomGenerator::system()->generate();
    } while (value > limit);
    return value % bound;
}

QString ResolveRandomHops(AppState& state, const QStringList& candidates, const HopDraw& draw) {
    QStringList eligible;
    for (const QString& candidate : candidates) {
        const std::optional<HopFigures> figures = EntryFigures(candidate);
        if (figures && figures->upTime >= state.MinReliability &&
            figures->latencyHours <= state.MaxLatencyHours) {
            eligible.append(candidate);
        }
    }
    const int hops = int(std::min<qsizetype>(state.ChainCount, state.Chain.size()));
    QStringList chain = state.Chain.mid(0, hops);
    for (int j = 0; j < hops; ++j) {
        if (!isRandom(chain.at(j))) {
            continue;
        }
        const QString before = j > 0 ? FirstWord(chain.at(j - 1).trimmed()) : QString();
        const QString after = j + 1 < hops && !isRandom(chain.at(j + 1))
                                  ? FirstWord(chain.at(j + 1).trimmed())
                                  : QString();
        QStringList choices;
        for (const QString& candidate : eligible) {
            const QString address = FirstWord(candidate);
            if (address != before && address != after) {
                choices.append(candidate);
            }
        }
        if (choices.isEmpty()) {
            return QStringLiteral(
                       "Not enough remailers for random hop %1: of the %2 remailers "
                       "offered, %3 have an up time of at least %4% and a latency of "
                       "at most %5 hours, and none of them differs from the hops "
                       "next to it.  Choose the hop yourself or change "
                       "MinReliability and MaxLatency.")
                .arg(j + 1)
                .arg(candidates.size())
                .arg(eligible.size())
                .arg(state.MinReliability)
                .arg(state.MaxLatencyHours);
        }
        chain[j] = choices.at(qsizetype(draw(quint32(choices.size()))));
    }
    for (int j = 0; j < hops; ++j) {
        state.Chain[j] = chain.at(j);
    }
    return QString();
}

}  // namespace nimbrel
