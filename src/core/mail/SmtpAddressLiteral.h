#pragma once

#include <QHostAddress>
#include <QString>

namespace nimbrel {

// The address as an SMTP address literal for EHLO: "[192.0.2.7]", "[IPv6:2001:db8::7]"; an
// IPv4 address seen through an IPv6 socket is written as IPv4.
QString AddressLiteral(const QHostAddress& address);

}  // namespace nimbrel
