#include "core/mail/SmtpAddressLiteral.h"

namespace nimbrel {

QString AddressLiteral(const QHostAddress& address) {
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (isIpv4) {
        return QLatin1Char('[') + QHostAddress(ipv4).toString() + QLatin1Char(']');
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        QHostAddress withoutScope = address;
        // A scope such as "%eth0" has meaning on this machine alone and has no place in the
        // literal.
        withoutScope.setScopeId(QString());
        return QLatin1String("[IPv6:") + withoutScope.toString() + QLatin1Char(']');
    }
    // Not connected: the loopback address says nothing about the machine.
    return QStringLiteral("[127.0.0.1]");
}

}  // namespace nimbrel
