#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace nimbrel {

struct AppState;

// "random" hops of a chain: at build time each becomes a remailer of the selector that the
// statistics show as reliable enough and fast enough, never the remailer of a neighbouring hop.

// The chain editor's entry for a hop chosen at build time.
QString RandomHopEntry();

// The figures of a list entry: the latency in hours and the up time in percent, from the
// columns behind the 33-character address column; nullopt when they are not figures.
struct HopFigures {
    double latencyHours = 0;
    double upTime = 0;
};
std::optional<HopFigures> EntryFigures(const QString& entry);

// A number below bound, every one equally likely; the program draws from the system's
// cryptographic source, a test may draw from its own.
using HopDraw = std::function<quint32(quint32 bound)>;
quint32 SystemHopDraw(quint32 bound);

// Replaces every "random" entry among Chain 1 .. ChainCount, first to last, by a candidate with
// up time >= MinReliability and latency <= MaxLatencyHours whose address differs from the
// hops before and after it. "" when done; otherwise the message for the user, and the chain
// is left as it was.
QString ResolveRandomHops(AppState& state, const QStringList& candidates,
                          const HopDraw& draw = SystemHopDraw);

}  // namespace nimbrel
