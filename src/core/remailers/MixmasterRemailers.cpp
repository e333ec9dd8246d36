#include "core/remailers/MixmasterRemailers.h"

#include "core/remailers/StatisticsFormats.h"
#include "core/remailers/mix/MixPacket.h"
#include "platform/ProgramPaths.h"

#include <QFile>

namespace nimbrel {

namespace {

std::optional<QByteArray> fileIn(const QString& directory, const char* name, QString& error) {
    QFile file(joinPath(directory, QLatin1String(name)));
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.fileName() + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

// The statistics table: one row per remailer, "name address history latency uptime". The
// words are read rather than the columns, since the table comes from more than one source.
void readStatistics(const QByteArray& table, MixmasterRemailers& remailers) {
    for (const QByteArray& raw : table.split('\n')) {
        const QStringList words = QString::fromLatin1(raw).simplified().split(u' ');
        if (words.size() < 5 || !words.at(1).contains(u'@')) {
            continue;
        }
        const QString entry = words.at(1).leftJustified(AddressColumnWidth) + u' ' +
                              words.at(words.size() - 2) + u' ' + words.last();
        if (const std::optional<HopFigures> found = EntryFigures(entry)) {
            remailers.statistics.insert(words.at(1), *found);
            remailers.listedFigures.insert(
                words.at(1), words.at(words.size() - 2).rightJustified(LatencyColumnWidth) + u' ' +
                                 words.last().rightJustified(UpTimeColumnWidth));
        }
    }
}

bool sameRemailer(const MixKey* a, const MixKey* b) {
    return a && b && a->keyId == b->keyId;
}

}  // namespace

QList<const MixKey*> MixmasterRemailers::reliable(double minReliability,
                                                  double maxLatencyHours) const {
    QList<const MixKey*> keys;
    for (const MixKey& key : ring.keys) {
        const auto found = statistics.constFind(key.address);
        if (found != statistics.cend() && found->upTime >= minReliability &&
            found->latencyHours <= maxLatencyHours && key.rsa.bits() == MixKeyBits) {
            keys.append(&key);
        }
    }
    return keys;
}

QStringList MixmasterRemailers::selectorEntries() const {
    QStringList entries;
    for (const MixKey& key : ring.keys) {
        if (key.rsa.bits() == MixKeyBits) {
            entries << key.address.leftJustified(AddressColumnWidth) +
                           listedFigures.value(key.address);
        }
    }
    return entries;
}

MixmasterRemailers LoadMixmasterRemailers(const QString& programDirectory, QDate today) {
    MixmasterRemailers remailers;
    const std::optional<QByteArray> pubring =
        fileIn(programDirectory, MixKeyRingFile, remailers.error);
    const std::optional<QByteArray> list = fileIn(programDirectory, MixListFile, remailers.error);
    const std::optional<QByteArray> table =
        fileIn(programDirectory, MixStatisticsFile, remailers.error);
    if (!remailers.error.isEmpty()) {
        return remailers;
    }
    if (!pubring) {
        remailers.error = QStringLiteral(
            "There are no Mixmaster keys: pubring.mix is not in the program directory.");
        return remailers;
    }
    const MixKeyRing ring = readMixKeyRing(*pubring, list ? &*list : nullptr);
    remailers.ring.refused = ring.refused;
    for (const MixKey& key : ring.keys) {
        if ((key.validFrom.isValid() && key.validFrom > today) ||
            (key.expires.isValid() && key.expires < today)) {
            remailers.ring.refused << QStringLiteral("%1 (%2): its key is not valid today.")
                                          .arg(key.name, key.address);
        } else {
            remailers.ring.keys << key;
        }
    }
    if (table) {
        readStatistics(*table, remailers);
    }
    return remailers;
}

MixRoutes ResolveMixRoutes(const MixmasterRemailers& remailers, const QStringList& chain,
                           int copies, double minReliability, double maxLatencyHours,
                           const HopDraw& draw) {
    MixRoutes result;
    if (chain.isEmpty() || chain.size() > MixMaxHops) {
        result.error = QStringLiteral("A Mixmaster chain has 1 to %1 remailers.").arg(MixMaxHops);
        return result;
    }
    if (copies < 1 || (copies > 1 && chain.size() < 2)) {
        result.error = copies < 1 ? QStringLiteral("At least one copy must be sent.")
                                  : QStringLiteral(
                                        "Copies go through different first hops "
                                        "to the same last hop: the chain needs at "
                                        "least two remailers.");
        return result;
    }
    QList<const MixKey*> fixed;
    for (const QString& hop : chain) {
        const MixKey* key = hop == RandomHopEntry() ? nullptr : remailers.ring.named(hop);
        if (hop != RandomHopEntry() && !key) {
            result.error = QStringLiteral(
                               "%1 is not among the Mixmaster remailers with a usable "
                               "key (pubring.mix).")
                               .arg(hop);
            return result;
        }
        fixed << key;
    }
    const QList<const MixKey*> reliable = remailers.reliable(minReliability, maxLatencyHours);
    QList<const MixKey*> firstHops;
    QList<const MixKey*> lastHop;
    for (int copy = 0; copy < copies; ++copy) {
        QList<const MixKey*> route = fixed;
        if (copy > 0) {
            route[0] = nullptr;  // each copy starts elsewhere
        }
        if (!lastHop.isEmpty()) {
            route.last() = lastHop.first();
        }
        for (qsizetype j = 0; j < route.size(); ++j) {
            if (route.at(j)) {
                continue;
            }
            QList<const MixKey*> choices;
            for (const MixKey* candidate : reliable) {
                bool near = (j == 0 && firstHops.contains(candidate));
                for (qsizetype k = std::max<qsizetype>(0, j - 2);
                     k <= std::min(route.size() - 1, j + 2); ++k) {
                    near = near || (k != j && sameRemailer(route.at(k), candidate));
                }
                if (!near) {
                    choices << candidate;
                }
            }
            if (choices.isEmpty()) {
                result.error = QStringLiteral(
                                   "Not enough Mixmaster remailers for hop %1 of copy %2: %3 "
                                   "have an up time of at least %4% and a latency of at most "
                                   "%5 hours in mlist.txt, and none of them may stand there.")
                                   .arg(j + 1)
                                   .arg(copy + 1)
                                   .arg(reliable.size())
                                   .arg(minReliability)
                                   .arg(maxLatencyHours);
                result.routes.clear();
                return result;
            }
            route[j] = choices.at(qsizetype(draw(quint32(choices.size()))));
        }
        firstHops << route.first();
        lastHop = {route.last()};
        QList<MixKey> keys;
        for (const MixKey* key : route) {
            keys << *key;
        }
        result.routes << keys;
    }
    return result;
}

}  // namespace nimbrel
