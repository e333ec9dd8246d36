#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace nimbrel {

// What one build of the chain builder made, kept so that the route can be shown hop by hop
// without guessing: the layers are encrypted to other people's keys, so the text each one was
// made from is recorded as it was handed to PGP.
struct BuiltRoute {
    // One encrypted layer: the armoured text as it went into the body, and the body it was made
    // from, which with the line end the driver adds (PgpInputText) is the text PGP was given:
    // what the hop reads once it has removed its layer. The body is kept as it was, so a large
    // message is not copied once more for it.
    struct Layer {
        QString armoured;
        QString plaintext;
    };

    QStringList hopEntries;      // the remailer list entries of the hops, first hop first
    QString firstHop;            // the To: field after wrapping
    QString body;                // the wrapped body: what the first hop receives
    QList<Layer> layers;         // every layer encrypted, innermost first
    bool toNewsGateway = false;  // the last hop mails to a mail-to-news gateway

    bool isEmpty() const { return hopEntries.isEmpty(); }
};

}  // namespace nimbrel
