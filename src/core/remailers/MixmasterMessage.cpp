#include "core/remailers/MixmasterMessage.h"

#include "core/mail/HeaderFields.h"
#include "core/state/MessageModel.h"

namespace nimbrel {

MixDelivery MixDeliveryOf(const MessageModel& message) {
    MixDelivery delivery;
    const int toRow = FindHeaderRow(message, HeaderKind::To);
    const int bccRow = FindHeaderRow(message, HeaderKind::Bcc);
    for (const QString& address : message.headerText(toRow).split(u',', Qt::SkipEmptyParts)) {
        delivery.destinations << address.trimmed();
    }
    for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
        const QString text = message.headerText(row).trimmed();
        if (row == toRow || row == bccRow || !message.headerVisible(row) || text.isEmpty()) {
            continue;
        }
        QString caption = message.headerCaption(row).trimmed();
        if (!caption.endsWith(u':')) {
            caption += u':';
        }
        delivery.headerLines << caption + u' ' + text;
    }
    QString body = message.bodyText();
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    delivery.body = body.toUtf8();
    return delivery;
}

MixmasterMail BuildMixmasterMail(const MessageModel& message, const MixRoutes& routes,
                                 QDate today) {
    MixmasterMail mail;
    mail.error = routes.error;
    const MixDelivery delivery = MixDeliveryOf(message);
    if (mail.error.isEmpty() && delivery.destinations.isEmpty()) {
        mail.error = QStringLiteral("The To: row names no recipient for the last remailer.");
    }
    QByteArray payload;
    if (mail.error.isEmpty()) {
        payload = mixPayload(delivery, mail.error);
    }
    if (!mail.error.isEmpty()) {
        return mail;
    }
    MixMessage built = buildMixMessage(routes.routes, payload, today);
    mail.error = built.error;
    mail.mails = std::move(built.mails);
    return mail;
}

QStringList MixPreviewLines(const MixRoutes& routes, const MixmasterRemailers& remailers,
                            int packetsPerCopy) {
    QStringList lines;
    for (qsizetype copy = 0; copy < routes.routes.size(); ++copy) {
        const QList<MixKey>& route = routes.routes.at(copy);
        lines << QStringLiteral("Copy %1 of %2, %3 packet(s) of %4 bytes each:")
                     .arg(copy + 1)
                     .arg(routes.routes.size())
                     .arg(packetsPerCopy)
                     .arg(MixPacketSize);
        double hours = 0;
        bool known = true;
        for (qsizetype hop = 0; hop < route.size(); ++hop) {
            const MixKey& key = route.at(hop);
            const QString from = hop == 0 ? QStringLiteral("you") : route.at(hop - 1).name;
            const QString sees =
                hop + 1 < route.size()
                    ? QStringLiteral(
                          "sees a packet of %1 bytes from %2 and the next hop, %3 "
                          "(%4); nothing of the message")
                          .arg(MixPacketSize)
                          .arg(from, route.at(hop + 1).name, route.at(hop + 1).address)
                    : QStringLiteral(
                          "sees a packet of %1 bytes from %2, then the recipients, "
                          "the header lines and the body it delivers")
                          .arg(MixPacketSize)
                          .arg(from);
            lines << QStringLiteral("  %1. %2 (%3) %4.")
                         .arg(hop + 1)
                         .arg(key.name, key.address, sees);
            const auto figures = remailers.statistics.constFind(key.address);
            if (figures == remailers.statistics.cend()) {
                known = false;
            } else {
                hours += figures->latencyHours;
            }
        }
        const int minutes = qRound(hours * 60);
        lines << (known ? QStringLiteral("  Expected delay: %1:%2 hours.")
                              .arg(minutes / 60)
                              .arg(minutes % 60, 2, 10, QLatin1Char('0'))
                        : QStringLiteral("  Expected delay: unknown (a hop has no statistics "
                                         "in mlist.txt)."));
    }
    return lines;
}

}  // namespace nimbrel
