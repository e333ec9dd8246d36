#pragma once

#include "tests/support/GnupgHome.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace nimbrel {

// A small network of real remailers: the Mixmaster peer, one directory per remailer with its
// own keys (made by gpg), configuration and a sendmail stand-in that keeps what it passes on.
// A message handed to one remailer is carried on from remailer to remailer, as the mail
// between them would be, until it is addressed to somebody outside the network; the tests look
// at what arrived there.
//
// The peer is built by ../shared/peers/mixmaster/build beside the repository (or the main
// checkout of a worktree); NIMBREL_MIXMASTER_BUILD names the script instead.
class MixmasterNetwork {
  public:
    struct Remailer {
        QString name;       // alpha, bravo, ...
        QString address;    // alpha@peer.test
        QString directory;  // its MIXPATH
        QString rsaFingerprint;
        QByteArray publicKey;   // the armoured RSA key that senders encrypt to
        QString type2ListLine;  // "name address keyid 2:3.1 caps date date"
        QByteArray type2Key;    // the whole key.txt: list line, then the key block
    };

    // A message that left the network: who sent it out and the bytes as passed to sendmail.
    struct Delivery {
        QString remailer;
        QByteArray bytes;

        // The value of the first header line of that name ("" when there is none), and the
        // body after the empty line.
        QByteArray header(const QByteArray& name) const;
        QByteArray body() const;
    };

    // A message a remailer keeps for its Latent-Time, and when it would send it.
    struct Held {
        QString remailer;
        QDateTime release;
    };

    enum class Status { Ready, PeerMissing, Failed };

    struct Options {
        // Address of the mail-to-news gateway the remailers post through.
        QString newsGateway = QStringLiteral("mail2news@gateway.test");
        // Accept plain (unencrypted) Cypherpunk messages too.
        bool acceptUnencrypted = true;
        // Size of the Type II key each remailer makes (1024, 2048, 3072 or 4096 bits).
        int type2KeyBits = 1024;
    };

    MixmasterNetwork() = default;
    MixmasterNetwork(const MixmasterNetwork&) = delete;
    MixmasterNetwork& operator=(const MixmasterNetwork&) = delete;

    // Builds the peer when needed and sets up remailers of these names. On anything but Ready,
    // *why says what is missing or what failed.
    Status start(const QStringList& names, QString* why);
    Status start(const QStringList& names, const Options& options, QString* why);

    const std::vector<Remailer>& remailers() const { return m_remailers; }
    const Remailer* remailerAt(const QString& address) const;
    QString executable() const { return m_executable; }

    // Imports every remailer's public RSA key into a sender's GnuPG home. "" or the reason.
    QString importKeysInto(const GnupgHome& home) const;
    // The remailer list of a program directory: statistics (CPMAILERS.TXT) and capabilities
    // (RMINFO.TXT) that list every remailer, each with these capabilities.
    QByteArray statisticsPage() const;
    QByteArray capabilitiesPage(
        const QString& capabilities = QStringLiteral("cpunk pgp hash latent cut post ek")) const;

    // Hands one message to the remailer at that address as its mail server would (LF line ends;
    // CR LF is taken for LF). "" or the reason the remailer did not take it.
    QString submit(const QString& address, const QByteArray& message);
    // Makes every remailer send what its pool holds and carries what it sends to another
    // remailer on, until nothing moves. Messages held for their Latent-Time stay held unless
    // releasingHeld is true. "" or the reason it stopped.
    QString flush(bool releasingHeld);
    // submit() to the address of the message's To: line, then flush().
    QString carry(const QByteArray& message, bool releasingHeld = true);
    // Makes the messages held now due, for the next flush(). "" or the reason.
    QString releaseHeld() const;

    const QList<Delivery>& delivered() const { return m_delivered; }
    // Every message handed to a remailer, in order, Delivery::remailer naming the remailer.
    const QList<Delivery>& submitted() const { return m_submitted; }
    // The GnuPG home that holds every remailer's secret keys, to look into what they read.
    const GnupgHome& keys() const { return *m_keyMaker; }
    QList<Held> held() const;
    // Every remailer's error log, each under its name: why a message was dropped.
    QString errorLogs() const;

  private:
    QString makeRemailer(const QString& name, const Options& options);
    QString runPeer(const Remailer& remailer, const QStringList& arguments,
                    const QByteArray& input = QByteArray()) const;
    QList<Delivery> collectSent();

    QString m_executable;
    QTemporaryDir m_root{QStringLiteral("/tmp/nmmix-XXXXXX")};
    std::unique_ptr<GnupgHome> m_keyMaker;
    std::vector<Remailer> m_remailers;
    QList<Delivery> m_delivered;
    QList<Delivery> m_submitted;
};

// Starts the network in a test function: a missing peer skips the test with the reason, or
// fails it when the environment variable CI is set; any other failure fails it.
#define START_MIXMASTER_NETWORK(network, ...)                              \
    do {                                                                   \
        QString startFailure_;                                             \
        const auto status_ = (network).start(__VA_ARGS__, &startFailure_); \
        if (status_ == ::nimbrel::MixmasterNetwork::Status::PeerMissing && \
            !qEnvironmentVariableIsSet("CI")) {                            \
            QSKIP(qPrintable(startFailure_));                              \
        }                                                                  \
        QVERIFY2(status_ == ::nimbrel::MixmasterNetwork::Status::Ready,    \
                 qPrintable(startFailure_));                               \
    } while (false)

}  // namespace nimbrel
