#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <vector>

namespace nimbrel {

class ChildProcessRunner;

// The remailers' public keys as a pinging service publishes them: an armoured key ring, read by
// GnuPG in a throwaway home of its own, so that nothing of it reaches the user's key ring before
// the user has chosen which keys to add. What is shown and added is what GnuPG itself read from
// the data, never the text around the armour.

// One key of the ring, as GnuPG read it.
struct RingKey {
    QString fingerprint;  // of the primary key, upper-case hex
    QString keyId;        // the long key ID, 16 hex digits
    // Each user ID as GnuPG's colon listing escapes it ("\n", "\x1b", "\x5c" for a backslash;
    // only the colon is given back), so that no user ID can add lines or controls anywhere.
    QStringList userIds;
    QString remailer;  // the listed remailer address that a user ID names; "" when none does
    QString reason;    // why the key is not offered for adding; "" for a usable remailer key
    // The key as it would be added: armoured, with only the user IDs that name the remailer and
    // their self-signatures. Empty for a key that is not offered.
    QByteArray block;

    bool offered() const { return reason.isEmpty(); }
};

// The e-mail addresses that capability lines and remailer list entries name, in lower case:
// each word with an "@" that is a plain address once quotes and angle brackets are taken off.
QSet<QString> listedRemailerAddresses(const QStringList& lines);

// The address that a user ID names, in lower case: the text in the angle brackets that end it,
// or the user ID itself when it is a bare address. "" when it names none, or when the address
// holds anything a remailer's address does not (blanks, brackets, quotes, escapes).
QString userIdAddress(const QString& userId);

// The keys of a colon listing ("gpg --with-colons --fixed-list-mode"), each marked against the
// listed remailer addresses: a key that is revoked, expired, invalid, disabled or cannot encrypt,
// or whose valid user IDs name no listed address, gets the reason. The blocks stay empty.
std::vector<RingKey> readColonListing(const QByteArray& listing, const QSet<QString>& listed);

// A fetched key ring inside its throwaway GnuPG home, which lasts as long as this object.
class FetchedKeyRing {
  public:
    explicit FetchedKeyRing(ChildProcessRunner& runner);

    // Reads the ring with gpg, marks its keys against the listed addresses and prepares the
    // block of each offered key. "" on success; else why not, with what gpg said: gpg cannot be
    // started, the ring cannot be read or holds no keys.
    QString read(const QByteArray& ring, const QSet<QString>& listed);
    const std::vector<RingKey>& keys() const { return m_keys; }
    // What gpg said when it could read only part of the ring; "" when it read all of it.
    const QString& warning() const { return m_warning; }

    // The blocks of the offered keys with these fingerprints, one after the other; empty when
    // any fingerprint is not of an offered key.
    QByteArray blocksOf(const QStringList& fingerprints) const;

  private:
    QString home(const QString& name) const { return m_home.filePath(name); }
    // Runs gpg on the throwaway home with the arguments (already words of a command line);
    // with outputFile, its standard output goes there. Throws RuntimeFailure when gpg cannot
    // be started.
    bool gpg(const QString& arguments, const QString& outputFile = QString());
    // The key with only the remailer's user IDs, checked by reading it back: "" when it holds
    // just that key and every user ID in it names the remailer.
    QByteArray remailerBlock(const RingKey& key);

    ChildProcessRunner& m_runner;
    QTemporaryDir m_home;
    std::vector<RingKey> m_keys;
    QString m_warning;
    QStringList m_lastErrors;  // of gpg's last run
};

}  // namespace nimbrel
