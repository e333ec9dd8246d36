#pragma once

#include "core/remailers/MixmasterRemailers.h"
#include "core/remailers/mix/MixPacket.h"

#include <QStringList>

namespace nimbrel {

class MessageModel;

// What the last hop of a Type II message delivers, from the message in the window: each
// address of the To: row a destination, the Subject: row and the other filled rows (except
// Bcc:) header lines, the body with LF line ends, as mail is kept on the remailers' systems.
MixDelivery MixDeliveryOf(const MessageModel& message);

// The mails that carry the message: one per packet, each to its first hop. error says why
// there are none.
struct MixmasterMail {
    QList<MixPacketMail> mails;
    QString error;
};
MixmasterMail BuildMixmasterMail(const MessageModel& message, const MixRoutes& routes, QDate today);

// What each hop of each route sees, and the expected delay from the statistics, one line each.
QStringList MixPreviewLines(const MixRoutes& routes, const MixmasterRemailers& remailers,
                            int packetsPerCopy);

}  // namespace nimbrel
