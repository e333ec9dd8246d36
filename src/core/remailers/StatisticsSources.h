#pragma once

#include <QNetworkProxy>
#include <QString>

namespace nimbrel {

class SettingsStore;

// Where the remailer statistics are fetched from: "Remailer Stats"/"CapabilitiesURL" and
// "StatisticsURL". Both may name the same page: pingers often publish the capability list and
// the statistics table in one file, which is then fetched once. "KeyRingURL", when set, names
// the armoured key ring of the remailers' public keys, fetched with them or on its own.
struct StatisticsSources {
    QString capabilitiesUrl;
    QString statisticsUrl;
    QString keyRingUrl;
};

StatisticsSources ReadStatisticsSources(const SettingsStore& settings);
void WriteStatisticsSources(SettingsStore& settings, const StatisticsSources& sources);

// The SOCKS5 proxy of "Options"/"ProxyHost" and "ProxyPort" (1080 when the port is not a
// number), host names resolved by the proxy; no proxy when the host is empty.
QNetworkProxy ConfiguredProxy(const SettingsStore& settings);

}  // namespace nimbrel
