#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// USENET.TXT in the program directory: a date line, then one mail-to-news gateway per line.
struct GatewayList {
    QString dateLine;
    QStringList entries;  // taken unchanged, empty lines included
};

// A missing, empty or unreadable file gives no date and no gateways: the dialog still opens, and
// the user can cancel it.
GatewayList ReadGatewayList(const QString& programDirectory);

}  // namespace nimbrel
