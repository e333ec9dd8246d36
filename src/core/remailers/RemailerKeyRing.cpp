/*
 * Imports a fetched key ring into a temporary GnuPG home, lists it, and decides for each key
 * whether it can be offered for adding. read() drives the work: gpg() runs the program,
 * readColonListing() turns its listing into RingKey records, and remailerBlock() exports and
 * rechecks each key that still has no reason against it. An empty reason is what marks a key as
 * offered, so a later step can withdraw a key by setting one. blocksOf() has something to give
 * only after read() has filled m_keys.
 */
#include "core/remailers/RemailerKeyRing.h"

#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

namespace nimbrel {

namespace {

const QString GpgProgram = QStringLiteral("gpg");
// At most this many of gpg's complaints go into a message.
constexpr qsizetype ComplaintLines = 4;

// The addresses remailers use: no blanks, quotes, brackets or escapes, and a dotted domain.
bool isPlainAddress(const QString& text) {
    static const QRegularExpression address(
        QStringLiteral(R"(^[A-Za-z0-9._%+=-]+@[A-Za-z0-9-]+(\.[A-Za-z0-9-]+)+$)"));
    return address.match(text).hasMatch();
}

// An index past the end gives an empty string, so short records need no length checks in the
// callers.
QString field(const QList<QByteArray>& fields, int index) {
    return index < fields.size() ? QString::fromUtf8(fields.at(index)) : QString();
}

// A colon listing escapes the colon in a user ID as "\x3a"; every other escape stays, so that
// the text keeps to one line and shows what the data holds.
QString listedUserId(const QString& escaped) {
    // A backslash in the user ID itself arrives as \x5c, so a literal \x3a typed there reads
    // \x5cx3a here and is left alone.
    return QString(escaped).replace(QStringLiteral("\\x3a"), QStringLiteral(":"));
}

// The order decides which reason is reported when several apply: a revoked key that is also
// disabled says "revoked".
QString keyReason(const QString& validity, const QString& capabilities) {
    if (validity == u'r') {
        return QStringLiteral("revoked");
    }
    if (validity == u'e') {
        return QStringLiteral("expired");
    }
    if (validity == u'i' || validity == u'n') {
        return QStringLiteral("not valid");
    }
    if (capabilities.contains(u'D')) {
        return QStringLiteral("disabled");
    }
    // Upper-case letters in this field sum up the whole key, subkeys included, so a signing-only
    // primary key with a usable encryption subkey still passes.
    if (!capabilities.contains(u'E')) {
        return QStringLiteral("cannot encrypt");
    }
    return QString();
}

// What gpg said about keys it could not read, without its counts and housekeeping notes.
QString gpgComplaints(const QStringList& errorLines) {
    // A count such as "gpg: imported: 3" fits the second line of the pattern and is dropped; a
    // line that fits no alternative counts as a complaint.
    static const QRegularExpression housekeeping(QStringLiteral(
        R"(keybox .* created|trustdb created|no gpg-agent running|Total number processed|)"
        R"(^gpg:\s+[A-Za-z /-]+: \d+$|public key .* imported|not changed)"));
    QStringList complaints;
    for (const QString& line : errorLines) {
        if (!housekeeping.match(line).hasMatch()) {
            complaints.append(line.trimmed());
        }
    }
    // The last lines are kept: with six complaints, mid(2) drops the first two.
    return complaints.mid(std::max<qsizetype>(0, complaints.size() - ComplaintLines))
        .join(QStringLiteral("  "));
}

}  // namespace

QSet<QString> listedRemailerAddresses(const QStringList& lines) {
    static const QRegularExpression separators(QStringLiteral(R"([\s"<>,;]+)"));
    QSet<QString> addresses;
    for (const QString& line : lines) {
        for (const QString& word : line.split(separators, Qt::SkipEmptyParts)) {
            if (word.contains(u'@') && isPlainAddress(word)) {
                // Lower case matches what userIdAddress() returns, which readColonListing() looks
                // up in this set.
                addresses.insert(word.toLower());
            }
        }
    }
    return addresses;
}

QString userIdAddress(const QString& userId) {
    QString address = userId.trimmed();
    if (address.endsWith(u'>')) {
        // The last "<" counts, so a bracket inside the display name does not shift the address.
        const qsizetype open = address.lastIndexOf(u'<');
        if (open < 0) {
            return QString();
        }
        // For a 20-character text with "<" at index 5, this takes 13 characters from index 6,
        // which leaves out the final ">".
        address = address.mid(open + 1, address.size() - open - 2);
    }
    return isPlainAddress(address) ? address.toLower() : QString();
}

// The first pass applies each record after a "pub" to the key last added; the second settles the
// reasons once all user IDs are known. Field indexes count from 0, one less than in GnuPG's own
// numbering.
std::vector<RingKey> readColonListing(const QByteArray& listing, const QSet<QString>& listed) {
    std::vector<RingKey> keys;
    bool inPrimary = false;  // the records between "pub" and its first subkey
    for (const QByteArray& line : listing.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(':');
        const QString type = field(fields, 0);
        if (type == QLatin1String("pub")) {
            RingKey key;
            key.keyId = field(fields, 4).toUpper();
            key.reason = keyReason(field(fields, 1), field(fields, 11));
            keys.push_back(key);
            inPrimary = true;
        } else if (keys.empty()) {
            // Records ahead of the first "pub" have no key to belong to, and back() on an empty
            // vector would be undefined.
            continue;
        } else if (type == QLatin1String("sub")) {
            // A subkey has an "fpr" record of its own, which must not be taken for the primary
            // key's.
            inPrimary = false;
        } else if (type == QLatin1String("fpr") && inPrimary && keys.back().fingerprint.isEmpty()) {
            keys.back().fingerprint = field(fields, 9).toUpper();
        } else if (type == QLatin1String("uid")) {
            RingKey& key = keys.back();
            // The colon is restored only after the line was split; earlier, it would cut the field
            // in two.
            key.userIds.append(listedUserId(field(fields, 9)));
            const QString validity = field(fields, 1);
            const QString address = userIdAddress(key.userIds.last());
            // The first user ID that qualifies names the remailer. A revoked or expired one stays
            // in userIds but cannot tie the key to an address.
            if (key.remailer.isEmpty() && validity != u'r' && validity != u'e' &&
                listed.contains(address)) {
                key.remailer = address;
            }
        }
    }
    // The fingerprint names files and goes into command lines.
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{32,64}$"));
    // A reason from keyReason() stands. The fingerprint is tested before the remailer, so a key
    // with a malformed one is not offered even when it names a listed address.
    for (RingKey& key : keys) {
        if (key.reason.isEmpty() && !hex.match(key.fingerprint).hasMatch()) {
            key.reason = QStringLiteral("not valid");
        } else if (key.reason.isEmpty() && key.remailer.isEmpty()) {
            key.reason = QStringLiteral("names no listed remailer");
        }
    }
    return keys;
}

FetchedKeyRing::FetchedKeyRing(ChildProcessRunner& runner) : m_runner(runner) {}

bool FetchedKeyRing::gpg(const QString& arguments, const QString& outputFile) {
    const ChildExit exit = m_runner.WaitForChild(
        GpgProgram + QStringLiteral(" --homedir ") + quotedArgument(m_home.path()) +
            QStringLiteral(" --batch --no-tty --no-autostart --no-auto-check-trustdb ") + arguments,
        MinimisedWindowStyle, outputFile);
    // Each run replaces the complaints of the one before, so read() takes those of the import
    // before it starts the listing.
    m_lastErrors = exit.errorLines;
    return exit.succeeded();
}

QString FetchedKeyRing::read(const QByteArray& ring, const QSet<QString>& listed) {
    m_keys.clear();
    m_warning.clear();
    if (!m_home.isValid()) {
        return QStringLiteral("No temporary folder could be made for GnuPG: ") +
               m_home.errorString();
    }
    QFile ringFile(home(QStringLiteral("ring.asc")));
    if (!ringFile.open(QIODevice::WriteOnly) || ringFile.write(ring) != ring.size()) {
        return QStringLiteral("The key ring could not be written for GnuPG: ") +
               ringFile.errorString();
    }
    // Closing flushes buffered data, so that gpg finds the ring in the file.
    ringFile.close();
    try {
        // A failed import does not end the read: gpg may have taken in some of the keys, and the
        // listing shows which.
        const bool readWhole =
            gpg(QStringLiteral("--import ") + quotedArgument(ringFile.fileName()));
        const QString complaints = gpgComplaints(m_lastErrors);
        const QString listing = home(QStringLiteral("listing.txt"));
        if (!gpg(QStringLiteral("--with-colons --fixed-list-mode --list-keys"), listing)) {
            return QStringLiteral("GnuPG could not list the keys it read: ") +
                   gpgComplaints(m_lastErrors);
        }
        QFile listingFile(listing);
        // A listing that cannot be opened counts as empty and ends in the "found no key" report
        // below.
        m_keys = readColonListing(
            listingFile.open(QIODevice::ReadOnly) ? listingFile.readAll() : QByteArray(), listed);
        if (m_keys.empty()) {
            return (QStringLiteral("GnuPG found no key in the key ring.  ") + complaints).trimmed();
        }
        if (!readWhole || !complaints.isEmpty()) {
            m_warning = QStringLiteral("GnuPG could not read every key of the ring: ") + complaints;
        }
        for (RingKey& key : m_keys) {
            if (key.offered()) {
                key.block = remailerBlock(key);
                // The reason set here turns offered() false, so blocksOf() refuses the key
                // although it stays in the list.
                if (key.block.isEmpty()) {
                    key.reason = QStringLiteral(
                        "GnuPG could not give it with the remailer's user "
                        "IDs alone");
                }
            }
        }
    } catch (const RuntimeFailure& failure) {
        // If gpg fails to start part-way, the keys already read are dropped, so none is left
        // offered without its block.
        m_keys.clear();
        return QStringLiteral("GnuPG (gpg) could not be started to read the remailer keys: ") +
               failure.description();
    }
    return QString();
}

// Exports the key to a file, has gpg list that file without importing it, and returns the file's
// bytes if the listing passes the checks. Any failure gives an empty array, which makes read()
// withdraw the key. The address and fingerprint have matched strict patterns by then, so neither
// brings blanks or quotes into the command line.
QByteArray FetchedKeyRing::remailerBlock(const RingKey& key) {
    const QString exported = home(key.fingerprint + QStringLiteral(".asc"));
    // Only the remailer's own user IDs travel on, with their self-signatures alone: a user ID
    // for some other name would let the key be chosen for that name, and a flood of signatures
    // would slow every later GnuPG run.
    if (!gpg(QStringLiteral("--armor --export-options export-minimal --export-filter ") +
             quotedArgument(QStringLiteral("keep-uid=mbox = ") + key.remailer) +
             QStringLiteral(" --yes --output ") + quotedArgument(exported) +
             QStringLiteral(" --export ") + key.fingerprint)) {
        return QByteArray();
    }
    const QString shown = home(key.fingerprint + QStringLiteral(".txt"));
    if (!gpg(
            QStringLiteral("--with-colons --fixed-list-mode --import-options show-only --import ") +
                quotedArgument(exported),
            shown)) {
        return QByteArray();
    }
    QFile listing(shown);
    QFile block(exported);
    if (!listing.open(QIODevice::ReadOnly) || !block.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    // With this one address as the set, offered() means that a user ID for this very remailer,
    // neither revoked nor expired, survived the export.
    const std::vector<RingKey> readBack =
        readColonListing(listing.readAll(), QSet<QString>{key.remailer});
    if (readBack.size() != 1 || readBack.front().fingerprint != key.fingerprint ||
        !readBack.front().offered()) {
        return QByteArray();
    }
    // Revoked and expired user IDs are checked too, since they would travel in the block as well.
    for (const QString& userId : readBack.front().userIds) {
        if (userIdAddress(userId) != key.remailer) {
            return QByteArray();
        }
    }
    return block.readAll();
}

QByteArray FetchedKeyRing::blocksOf(const QStringList& fingerprints) const {
    QByteArray blocks;
    for (const QString& fingerprint : fingerprints) {
        const auto key = std::find_if(m_keys.begin(), m_keys.end(), [&](const RingKey& k) {
            return k.fingerprint == fingerprint && k.offered();
        });
        // One unknown or unoffered fingerprint empties the whole result, so a choice is never
        // added in part.
        if (key == m_keys.end()) {
            return QByteArray();
        }
        blocks += key->block;
    }
    return blocks;
}

}  // namespace nimbrel
