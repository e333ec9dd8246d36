/*
 * Moves the three source addresses between the settings store and a StatisticsSources, and builds
 * the proxy from two further settings. Addresses are trimmed on reading and on writing, so one
 * made of blanks counts as unset.
 */
#include "core/remailers/StatisticsSources.h"

#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"

namespace nimbrel {

namespace {

const QString CapabilitiesKey = QStringLiteral("CapabilitiesURL");
const QString StatisticsKey = QStringLiteral("StatisticsURL");
const QString KeyRingKey = QStringLiteral("KeyRingURL");
constexpr quint16 DefaultSocksPort = 1080;

}  // namespace

StatisticsSources ReadStatisticsSources(const SettingsStore& settings) {
    const QString section = SettingsSection::RemailerStats;
    // The values fill the struct by position, and all three are strings, so a changed order of
    // fields would compile and mix up the addresses.
    return {settings.ReadSetting(section, CapabilitiesKey).trimmed(),
            settings.ReadSetting(section, StatisticsKey).trimmed(),
            settings.ReadSetting(section, KeyRingKey).trimmed()};
}

void WriteStatisticsSources(SettingsStore& settings, const StatisticsSources& sources) {
    const QString section = SettingsSection::RemailerStats;
    settings.WriteSetting(section, CapabilitiesKey, sources.capabilitiesUrl.trimmed());
    settings.WriteSetting(section, StatisticsKey, sources.statisticsUrl.trimmed());
    settings.WriteSetting(section, KeyRingKey, sources.keyRingUrl.trimmed());
}

QNetworkProxy ConfiguredProxy(const SettingsStore& settings) {
    const QString section = SettingsSection::Options;
    const QString host = settings.ReadSetting(section, QStringLiteral("ProxyHost")).trimmed();
    if (host.isEmpty()) {
        // NoProxy asks for a direct connection; a default-constructed proxy would fall back on the
        // application-wide one.
        return QNetworkProxy(QNetworkProxy::NoProxy);
    }
    bool isNumber = false;
    const uint port = settings.ReadSetting(section, QStringLiteral("ProxyPort")).toUInt(&isNumber);
    // The range is tested before the value is narrowed, since 70000 would otherwise wrap to 4464.
    // Text, 0 and 65536 all give 1080.
    QNetworkProxy proxy(QNetworkProxy::Socks5Proxy, host,
                        isNumber && port > 0 && port <= 65535 ? quint16(port) : DefaultSocksPort);
    // The proxy looks the host names up, so no name of a statistics source leaks to the local
    // resolver.
    proxy.setCapabilities(proxy.capabilities() | QNetworkProxy::HostNameLookupCapability);
    return proxy;
}

}  // namespace nimbrel
