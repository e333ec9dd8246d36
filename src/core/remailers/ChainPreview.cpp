#include "core/remailers/ChainPreview.h"

#include "core/mail/OutgoingMail.h"
#include "core/pgp/MessageEncryptor.h"
#include "core/state/AppState.h"
#include "core/text/TextHelpers.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace nimbrel {

namespace {

const QString EncryptedHeader = QStringLiteral("Encrypted: PGP");
const QString LatentHeader = QStringLiteral("Latent-Time: ");
const QString PasswordHeader = QStringLiteral("X-Anon-Password: ");
const QString PastedHeadersStart = QStringLiteral("##");

// The headers that name where a remailer sends the rest; the posting ones send it to Usenet.
struct Destination {
    QLatin1String header;
    bool posts;
};
constexpr Destination Destinations[] = {
    {QLatin1String("Request-Remailing-To: "), false},
    {QLatin1String("Anon-Send-To: "), false},
    {QLatin1String("X-Anon-To: "), false},
    {QLatin1String("Post-To: "), true},
    {QLatin1String("Anon-Post-To: "), true},
};

// The line that starts at from, without its line end (a remailer on any system reads CRLF and
// LF alike); *next is where the following line starts.
QString lineAt(const QString& text, qsizetype from, qsizetype* next) {
    qsizetype end = text.indexOf(u'\n', from);
    *next = end < 0 ? text.size() : end + 1;
    if (end < 0) {
        end = text.size();
    }
    if (end > from && text.at(end - 1) == u'\r') {
        --end;
    }
    return text.mid(from, end - from);
}

bool namesDestination(const QString& line) {
    for (const Destination& destination : Destinations) {
        if (line.startsWith(destination.header)) {
            return true;
        }
    }
    return false;
}

struct HeaderBlock {
    QStringList headers;
    QString rest;
};

// The header lines from from up to the empty line, and what follows it.
HeaderBlock headersFrom(const QString& text, qsizetype from) {
    HeaderBlock block;
    qsizetype position = from;
    while (position < text.size()) {
        qsizetype next = 0;
        const QString line = lineAt(text, position, &next);
        position = next;
        if (line.isEmpty()) {
            break;
        }
        block.headers.append(line);
    }
    block.rest = text.mid(position);
    return block;
}

// A "::" block (blanks after the colons are allowed), or the bare destination lines of an
// X-Anon message; nullopt when the text opens with neither.
std::optional<HeaderBlock> commandBlock(const QString& text) {
    qsizetype next = 0;
    const QString first = lineAt(text, 0, &next);
    if (first.trimmed() == QLatin1String("::")) {
        return headersFrom(text, next);
    }
    if (namesDestination(first)) {
        return headersFrom(text, 0);
    }
    return std::nullopt;
}

QString shown(const QString& header) {
    return header.startsWith(PasswordHeader) ? PasswordHeader + QStringLiteral("(not shown)")
                                             : header;
}

void obey(HopPreview& hop, const QStringList& headers) {
    for (const QString& header : headers) {
        hop.obeys.append(shown(header));
        if (header.startsWith(LatentHeader)) {
            hop.latentTime = header.mid(LatentHeader.size());
        }
        for (const Destination& destination : Destinations) {
            if (header.startsWith(destination.header)) {
                hop.forwardsTo = header.mid(destination.header.size());
                hop.posts = destination.posts;
            }
        }
    }
}

bool opensEncryptedLayer(const QString& text) {
    const std::optional<HeaderBlock> block = commandBlock(text);
    return block && block->headers.contains(EncryptedHeader);
}

HopPreview peel(const QString& received, const BuiltRoute& route) {
    HopPreview hop;
    hop.received = received;
    QString readable = received;
    if (const std::optional<HeaderBlock> outer = commandBlock(received);
        outer && outer->headers.contains(EncryptedHeader)) {
        hop.encrypted = true;
        obey(hop, outer->headers);
        const BuiltRoute::Layer* layer = nullptr;
        for (const BuiltRoute::Layer& candidate : route.layers) {
            if (!candidate.armoured.isEmpty() && outer->rest.startsWith(candidate.armoured)) {
                layer = &candidate;
            }
        }
        if (!layer) {
            hop.unreadable = true;
            return hop;
        }
        readable = PgpInputText(layer->plaintext);
    }
    hop.opened = readable;
    const std::optional<HeaderBlock> block = commandBlock(readable);
    if (!block) {
        hop.passedOn = readable;
        return hop;
    }
    obey(hop, block->headers);
    hop.passedOn = block->rest;
    qsizetype next = 0;
    if (lineAt(block->rest, 0, &next) == PastedHeadersStart) {
        // Pasted into the header of what the hop sends on.
        const HeaderBlock pasted = headersFrom(block->rest, next);
        obey(hop, QStringList{PastedHeadersStart} + pasted.headers);
        hop.passedOn = pasted.rest;
    }
    hop.passesOnEncrypted = opensEncryptedLayer(hop.passedOn);
    return hop;
}

std::optional<double> relativeLatentHours(const QString& latentTime, bool* random) {
    static const QRegularExpression relative(
        QStringLiteral("^\\s*\\+(\\d{1,2}):(\\d\\d)(r?)\\s*$"));
    const QRegularExpressionMatch match = relative.match(latentTime);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    *random = !match.captured(3).isEmpty();
    return match.captured(1).toDouble() + match.captured(2).toDouble() / 60;
}

bool isClockTime(const QString& latentTime) {
    static const QRegularExpression clock(QStringLiteral("^\\s*\\d{1,2}:\\d\\d\\s*$"));
    return clock.match(latentTime).hasMatch();
}

QString duration(double hours) {
    const qint64 seconds = std::llround(hours * 3600);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString bytes(const QString& text) {
    const qsizetype size = text.toUtf8().size();
    return QString::number(size) + (size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
}

QString statistics(const HopPreview& hop) {
    if (!hop.figures) {
        return QStringLiteral("latency unknown, no statistics");
    }
    return QStringLiteral("latency %1, up time %2%")
        .arg(duration(hop.figures->latencyHours))
        .arg(hop.figures->upTime);
}

QString destination(const HopPreview& hop, bool last, bool toNewsGateway) {
    if (hop.posts) {
        return QStringLiteral("posts %1 to Usenet: %2").arg(bytes(hop.passedOn), hop.forwardsTo);
    }
    QString text = QStringLiteral("forwards %1 (%2) to %3")
                       .arg(bytes(hop.passedOn),
                            hop.passesOnEncrypted ? QStringLiteral("encrypted")
                                                  : QStringLiteral("not encrypted"),
                            hop.forwardsTo);
    if (last) {
        text += toNewsGateway ? QStringLiteral(", a mail-to-news gateway")
                              : QStringLiteral(", the recipient");
    }
    return text;
}

// The list entry of the remailer at that address: the build's entry for this hop, else any
// entry of the build with that address (the message was changed since); "" when none.
QString entryFor(const QString& address, const QString& built, const QStringList& entries) {
    if (FirstWord(built.trimmed()) == address) {
        return built;
    }
    for (const QString& entry : entries) {
        if (FirstWord(entry.trimmed()) == address) {
            return entry;
        }
    }
    return QString();
}

// What of the body hop 1 reads without its key: the command block above its layer, or the
// whole body when it has no layer.
QString clearBodyText(const HopPreview& first) {
    const std::optional<HeaderBlock> outer = commandBlock(first.received);
    if (!first.encrypted || !outer) {
        return QStringLiteral("the whole message, %1, not encrypted").arg(bytes(first.received));
    }
    return QStringLiteral("the lines above its layer: ::, ") +
           outer->headers.join(QLatin1String(", "));
}

QStringList clearLines(const ChainPreview& preview) {
    if (preview.hops.isEmpty() ||
        (preview.clearHeaderLines.isEmpty() && preview.mailProblem.isEmpty())) {
        return {};
    }
    QStringList lines{QStringLiteral("In the clear to hop 1 (%1), and to anyone who sees the "
                                     "mail on its way:")
                          .arg(preview.hops.first().address)};
    if (!preview.mailProblem.isEmpty()) {
        lines.append(QStringLiteral("  the mail cannot go out yet: ") + preview.mailProblem);
    }
    for (const QString& header : preview.clearHeaderLines) {
        lines.append(QStringLiteral("  ") + header);
    }
    if (!preview.otherRecipients.isEmpty()) {
        lines.append(QStringLiteral("  the same mail also goes to: ") +
                     preview.otherRecipients.join(QLatin1String(", ")));
    }
    lines.append(QStringLiteral("  ") + clearBodyText(preview.hops.first()));
    lines.append(QString());
    return lines;
}

QStringList delayLines(const ChainPreview& preview) {
    const ExpectedDelay delay = ExpectedDelayOf(preview);
    const bool partial = !delay.hopsWithoutStatistics.isEmpty();
    QString total =
        QStringLiteral("Expected total delay: %1%2 (latencies %3, latent times %4%5)")
            .arg(partial ? QStringLiteral("at least ") : QString(),
                 duration(delay.latencyHours + delay.latentHours), duration(delay.latencyHours),
                 delay.randomLatent ? QStringLiteral("up to ") : QString(),
                 duration(delay.latentHours));
    for (const QString& clock : delay.clockTimes) {
        total += QStringLiteral("; ") + clock;
    }
    for (const QString& unread : delay.unreadLatentTimes) {
        total += QStringLiteral("; ") + unread;
    }
    QStringList lines{total + u'.'};
    for (const int number : delay.hopsWithoutStatistics) {
        lines.append(QStringLiteral("Hop %1 (%2) has no statistics: its latency is unknown.")
                         .arg(number)
                         .arg(preview.hops.at(number - 1).address));
    }
    return lines;
}

}  // namespace

ChainPreview PreviewRoute(const BuiltRoute& route, const QString& firstHop, const QString& body) {
    ChainPreview preview;
    preview.toNewsGateway = route.toNewsGateway;
    preview.asBuilt = firstHop == route.firstHop && body == route.body;
    QString address = FirstWord(firstHop.trimmed());
    QString received = body;
    for (const QString& entry : route.hopEntries) {
        HopPreview hop = peel(received, route);
        hop.address = address;
        hop.entry = entryFor(address, entry, route.hopEntries);
        hop.figures = EntryFigures(hop.entry);
        received = hop.passedOn;
        address = FirstWord(hop.forwardsTo.trimmed());
        const bool stops = hop.unreadable || hop.forwardsTo.isEmpty();
        preview.hops.append(hop);
        if (stops) {
            break;
        }
    }
    return preview;
}

ChainPreview PreviewRoute(const BuiltRoute& route) {
    return PreviewRoute(route, route.firstHop, route.body);
}

void AddClearHeaders(ChainPreview& preview, const AppState& state, const MessageModel& message) {
    const std::variant<OutgoingMail, MailProblem> prepared = PrepareOutgoingMail(state, message);
    if (const auto* problem = std::get_if<MailProblem>(&prepared)) {
        preview.mailProblem = problem->text;
        return;
    }
    const OutgoingMail& mail = std::get<OutgoingMail>(prepared);
    const QString block = SmtpHeaderBlock(mail.header, QDateTime::currentDateTimeUtc());
    for (const QString& line : block.split(CRLF)) {
        if (!line.isEmpty()) {
            preview.clearHeaderLines.append(line);
        }
    }
    const QString firstHop = preview.hops.isEmpty() ? QString() : preview.hops.first().address;
    for (const QString& recipient : mail.recipients) {
        if (recipient != firstHop) {
            preview.otherRecipients.append(recipient);
        }
    }
}

ExpectedDelay ExpectedDelayOf(const ChainPreview& preview) {
    ExpectedDelay delay;
    for (qsizetype i = 0; i < preview.hops.size(); ++i) {
        const HopPreview& hop = preview.hops.at(i);
        const int number = int(i + 1);
        if (hop.figures) {
            delay.latencyHours += hop.figures->latencyHours;
        } else {
            delay.hopsWithoutStatistics.append(number);
        }
        if (hop.latentTime.isEmpty()) {
            continue;
        }
        bool random = false;
        if (const std::optional<double> hours = relativeLatentHours(hop.latentTime, &random)) {
            delay.latentHours += *hours;
            delay.randomLatent = delay.randomLatent || random;
        } else if (isClockTime(hop.latentTime)) {
            delay.clockTimes.append(
                QStringLiteral("hop %1 waits until %2").arg(number).arg(hop.latentTime.trimmed()));
        } else {
            delay.unreadLatentTimes.append(
                QStringLiteral("hop %1's latent time \"%2\" is no time and is not counted")
                    .arg(number)
                    .arg(hop.latentTime));
        }
    }
    return delay;
}

QStringList PreviewLines(const ChainPreview& preview) {
    QStringList lines;
    if (!preview.asBuilt) {
        lines.append(QStringLiteral(
            "The message was changed after it was wrapped: the hops are read from it as it is "
            "now."));
        lines.append(QString());
    }
    lines += clearLines(preview);
    const qsizetype count = preview.hops.size();
    for (qsizetype i = 0; i < count; ++i) {
        const HopPreview& hop = preview.hops.at(i);
        if (i > 0) {
            lines.append(QString());  // hops stand apart, for the eye
        }
        lines.append(QStringLiteral("Hop %1 of %2: %3 (%4)")
                         .arg(i + 1)
                         .arg(count)
                         .arg(hop.address, statistics(hop)));
        lines.append(QStringLiteral("  receives %1, %2")
                         .arg(bytes(hop.received),
                              hop.encrypted ? QStringLiteral("its layer encrypted to its key")
                                            : QStringLiteral("not encrypted")));
        if (hop.unreadable) {
            lines.append(QStringLiteral("  its layer is not one this build encrypted"));
            continue;
        }
        for (qsizetype h = 0; h < hop.obeys.size(); ++h) {
            lines.append((h == 0 ? QStringLiteral("  obeys    ") : QStringLiteral("           ")) +
                         hop.obeys.at(h));
        }
        if (hop.forwardsTo.isEmpty()) {
            lines.append(
                QStringLiteral("  names no address to pass %1 on to").arg(bytes(hop.passedOn)));
        } else {
            lines.append(QStringLiteral("  ") +
                         destination(hop, i + 1 == count, preview.toNewsGateway));
        }
    }
    lines.append(QString());
    return lines + delayLines(preview);
}

}  // namespace nimbrel
