#pragma once

#include "core/remailers/RandomHops.h"
#include "core/remailers/mix/MixKeyRing.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace nimbrel {

// The Type II remailers the program knows, from three files in its directory beside
// CPMAILERS.TXT: the keys (pubring.mix), the list that vouches for them (type2.list, when
// present) and their statistics (mlist.txt, the table of CPMAILERS.TXT's shape).
inline constexpr const char* MixKeyRingFile = "pubring.mix";
inline constexpr const char* MixListFile = "type2.list";
inline constexpr const char* MixStatisticsFile = "mlist.txt";

struct MixmasterRemailers {
    MixKeyRing ring;                        // the keys in use today
    QHash<QString, HopFigures> statistics;  // by remailer address
    QHash<QString, QString> listedFigures;  // by address: "latency uptime" as mlist.txt gives them
    QString error;                          // why there are none; "" when the files were read

    // The keys a random hop may be: listed with an up time of at least minReliability and a
    // latency of at most maxLatencyHours, and of the key size packets are made for.
    QList<const MixKey*> reliable(double minReliability, double maxLatencyHours) const;
    // The selector's entries: each usable key's address in the address column, then its
    // latency and up time where mlist.txt lists them.
    QStringList selectorEntries() const;
};

// Reads the three files. A key not valid on that day (before its first date or after its
// expiry) is left out with the reason among ring.refused, as a refused key is.
MixmasterRemailers LoadMixmasterRemailers(const QString& programDirectory, QDate today);

// The routes of a message: the chain (names or addresses of known remailers, or "random")
// resolved for each of copies copies. Every copy ends at the same remailer and starts at a
// different one; a random hop is never the remailer of either of the two hops before it, nor
// of a fixed hop after it within two.
struct MixRoutes {
    QList<QList<MixKey>> routes;
    QString error;
};
MixRoutes ResolveMixRoutes(const MixmasterRemailers& remailers, const QStringList& chain,
                           int copies, double minReliability, double maxLatencyHours,
                           const HopDraw& draw = SystemHopDraw);

}  // namespace nimbrel
