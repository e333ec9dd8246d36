#pragma once

#include "core/remailers/BuiltRoute.h"
#include "core/remailers/RandomHops.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace nimbrel {

class MessageModel;
struct AppState;

// The route of a wrapped message hop by hop, read the way each remailer reads what it
// receives: an "Encrypted: PGP" layer is opened with the text the build recorded for it, the
// "::" block and a "##" block are obeyed, and the rest is passed on to the address named.
struct HopPreview {
    QString address;                    // where the hop before sent it (hop 1: the To: field)
    QString entry;                      // its remailer list entry; "" when the build had none
    std::optional<HopFigures> figures;  // latency and up time; nullopt without statistics
    QString received;                   // the text the hop receives
    bool encrypted = false;             // its layer is for its key alone
    bool unreadable = false;            // an encrypted layer the build did not make
    QString opened;                     // what it reads once its layer is removed
    QStringList obeys;                  // the header lines it obeys, passwords hidden
    QString latentTime;                 // its Latent-Time: value; "" when it has none
    QString forwardsTo;                 // the address (or newsgroups) it passes the rest on to
    bool posts = false;                 // Post-To: or Anon-Post-To: the rest goes to Usenet
    QString passedOn;                   // what it passes on
    bool passesOnEncrypted = false;     // what it passes on is the next hop's encrypted layer
};

struct ChainPreview {
    QList<HopPreview> hops;
    bool toNewsGateway = false;
    bool asBuilt = true;  // the message is still the one the build made
    // The header lines of the mail to hop 1 as they go out (in the clear, to that remailer and
    // to anyone who sees the mail on its way), and its other recipients; or why the mail cannot
    // go out. Empty when not asked for.
    QStringList clearHeaderLines;
    QStringList otherRecipients;
    QString mailProblem;
};

// The route of the message with that To: field and body, its layers opened with the texts the
// build recorded and its hops' statistics taken from the entries the build used. At most as
// many hops as the build made are read: a body of the user's own that happens to open with
// "::" is not another hop.
ChainPreview PreviewRoute(const BuiltRoute& route, const QString& firstHop, const QString& body);
// The route as the build made it.
ChainPreview PreviewRoute(const BuiltRoute& route);

// Adds what the mail to hop 1 carries outside every layer: its header block as sent by SMTP
// now, and the recipients besides hop 1 (Cc, Bcc).
void AddClearHeaders(ChainPreview& preview, const AppState& state, const MessageModel& message);

// The delay the statistics let one expect: the hops' latencies plus their relative latent
// times ("+H:MM", "+H:MMr" counted in full as the longest wait).
struct ExpectedDelay {
    double latencyHours = 0;
    double latentHours = 0;
    bool randomLatent = false;         // some latent time is "up to"
    QStringList clockTimes;            // "hop N waits until HH:MM" for absolute latent times
    QStringList unreadLatentTimes;     // latent times that are no time
    QList<int> hopsWithoutStatistics;  // 1-based
};
ExpectedDelay ExpectedDelayOf(const ChainPreview& preview);

// The preview as lines of text, the same in the window and on the command line: hop by hop
// what each receives, obeys and passes on, then the expected total delay.
QStringList PreviewLines(const ChainPreview& preview);

}  // namespace nimbrel
