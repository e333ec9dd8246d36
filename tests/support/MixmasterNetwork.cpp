/*
 * Runs real Mixmaster processes in a temporary folder and plays the mail system between them.
 * Setup finds and builds the peer, then gives each remailer a directory with gpg keys, a sendmail
 * script, a configuration and a Type II key. After that, messages travel as files: a remailer
 * reads one on its standard input, its sendmail script drops what it sends into out/, and flush()
 * picks that up and feeds it to the next remailer or records it as delivered. The list of
 * remailers is filled by start(), so the calls that send, release or list messages work on nothing
 * until it has returned Ready.
 */
#include "tests/support/MixmasterNetwork.h"

#include "tests/support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>

namespace nimbrel {

namespace {

using namespace Qt::StringLiterals;

// A remailer that has sent everything holds nothing but its held messages, so a message that
// keeps moving longer than this is going round in circles.
constexpr int MostRounds = 40;

// The peer's build script: beside the repository, or beside the main checkout when the
// repository is a worktree of it (its .git file names the main checkout's .git folder).
QString peerBuildScript() {
    // The override is returned without a check; start() finds out whether it can be run.
    if (qEnvironmentVariableIsSet("NIMBREL_MIXMASTER_BUILD")) {
        return qEnvironmentVariable("NIMBREL_MIXMASTER_BUILD");
    }
    const QString source = qEnvironmentVariable("NIMBREL_SOURCE_DIR");
    const QString relative = u"/../shared/peers/mixmaster/build"_s;
    QString script = QDir::cleanPath(source + relative);
    if (QFileInfo::exists(script)) {
        return script;
    }
    // In a worktree .git is a file with a line such as "gitdir: /src/app/.git/worktrees/fix", not
    // a folder.
    const QByteArray gitFile = fileBytes(source + u"/.git"_s).trimmed();
    const qsizetype worktrees = gitFile.indexOf("/.git/worktrees/");
    if (gitFile.startsWith("gitdir: ") && worktrees > 0) {
        // 8 is the length of "gitdir: ". With "gitdir: /src/app/.git/worktrees/fix" the marker is
        // found at 16, so mid(8, 8) gives "/src/app".
        const QString mainCheckout = QString::fromUtf8(gitFile.mid(8, worktrees - 8));
        QString fromMain = QDir::cleanPath(mainCheckout + relative);
        if (QFileInfo::exists(fromMain)) {
            return fromMain;
        }
    }
    // Nothing was found: the path beside the repository goes back all the same, so that the
    // message of start() can name it.
    return script;
}

// MIXPATH points the peer at one remailer's directory, which keeps the remailers apart although
// they share an executable. MIXPASS is taken out so that a value from the developer's shell does
// not reach a peer whose passphrase is set in mix.cfg.
QProcessEnvironment peerEnvironment(const QString& directory) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"MIXPATH"_s, directory);
    environment.remove(u"MIXPASS"_s);
    return environment;
}

// The addresses of a To: line: each comma-separated part, the part in <> where there is one.
QStringList recipientsOf(const QByteArray& toLine) {
    static const QRegularExpression angle(u"<([^>]*)>"_s);
    QStringList addresses;
    for (const QString& part : QString::fromUtf8(toLine).split(u',', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = angle.match(part);
        const QString address = (match.hasMatch() ? match.captured(1) : part).trimmed();
        if (!address.isEmpty()) {
            addresses.append(address.toLower());
        }
    }
    return addresses;
}

// The end of the headers is looked for as "\n\n", which a message with CR LF line ends does not
// contain. The parameter is a copy, so the caller's message stays as it was.
QByteArray withLfLineEnds(QByteArray message) {
    return message.replace("\r\n", "\n");
}

QString capitalised(const QString& name) {
    return name.left(1).toUpper() + name.mid(1);
}

}  // namespace

// Looks only above the first empty line, so a "To:" in the body is not taken for a header. Without
// an empty line indexOf() gives -1, left(-1) of a QByteArray is empty, and the result is "".
QByteArray MixmasterNetwork::Delivery::header(const QByteArray& name) const {
    const QByteArray head = bytes.left(bytes.indexOf("\n\n"));
    for (const QByteArray& line : head.split('\n')) {
        // The size test must come first, since at() needs an index inside the line. The colon
        // right after the name keeps "To" from matching a longer name that starts with it.
        if (line.size() > name.size() && line.at(name.size()) == ':' &&
            line.left(name.size()).compare(name, Qt::CaseInsensitive) == 0) {
            return line.mid(name.size() + 1).trimmed();
        }
    }
    return QByteArray();
}

QByteArray MixmasterNetwork::Delivery::body() const {
    const qsizetype end = bytes.indexOf("\n\n");
    return end < 0 ? QByteArray() : bytes.mid(end + 2);
}

// The string pointer stays last in both overloads because START_MIXMASTER_NETWORK adds it after
// the arguments it is given.
MixmasterNetwork::Status MixmasterNetwork::start(const QStringList& names, QString* why) {
    return start(names, Options(), why);
}

// Only a missing build script gives PeerMissing, which the start macro may turn into a skipped
// test; later problems give Failed. Meant for one call per object: makeRemailer() appends to
// m_remailers, and a second call would also replace the key home that keys() refers to.
MixmasterNetwork::Status MixmasterNetwork::start(const QStringList& names, const Options& options,
                                                 QString* why) {
    const QString script = peerBuildScript();
    if (!QFileInfo(script).isExecutable()) {
        *why = u"The Mixmaster test peer is missing: %1 not found."_s.arg(script);
        return Status::PeerMissing;
    }
    for (const QString& tool : {u"gpg"_s, u"gpgconf"_s}) {
        if (const QString missing = toolNeeded(tool); !missing.isEmpty()) {
            *why = missing;
            return Status::Failed;
        }
    }
    if (!m_root.isValid()) {
        *why = u"No temporary folder for the remailers."_s;
        return Status::Failed;
    }
    {
        // Tests that run at once share one build of the peer.
        QLockFile buildLock(QDir::tempPath() + u"/nimbrel-mixmaster-build.lock"_s);
        // 0 means that a lock never goes stale by age. With Qt's default of 30 seconds a waiting
        // test could take the lock over while a build, which may run for 15 minutes, is still
        // going on.
        buildLock.setStaleLockTime(0);
        buildLock.lock();
        const ToolRun build =
            runTool(script, {}, QProcessEnvironment::systemEnvironment(), std::chrono::minutes(15));
        // The script's last output line is the path of the executable. Without trimmed() the final
        // line end would make last() an empty piece.
        m_executable = QString::fromUtf8(build.output.trimmed().split('\n').last());
        if (build.exitCode != 0 || !QFileInfo(m_executable).isExecutable()) {
            *why = u"The Mixmaster test peer did not build (%1): %2"_s.arg(
                script, QString::fromUtf8(build.errors));
            return Status::Failed;
        }
    }
    // One GnuPG home makes the keys of all the remailers; each remailer then gets an export of its
    // own two.
    m_keyMaker = std::make_unique<GnupgHome>();
    for (const QString& name : names) {
        if (QString failed = makeRemailer(name, options); !failed.isEmpty()) {
            *why = u"Remailer %1 could not be set up: %2"_s.arg(name, failed);
            return Status::Failed;
        }
    }
    return Status::Ready;
}

// Returns "" or the reason. The remailer joins m_remailers only at the very end, so one that
// failed halfway is never run or listed.
QString MixmasterNetwork::makeRemailer(const QString& name, const Options& options) {
    Remailer remailer;
    remailer.name = name;
    remailer.address = name + u"@peer.test"_s;
    remailer.directory = m_root.filePath(name);
    // The sendmail script writes into out/ and cannot create it; collectSent() moves what it has
    // read to sent/.
    if (!QDir().mkpath(remailer.directory + u"/out"_s) ||
        !QDir().mkpath(remailer.directory + u"/sent"_s)) {
        return u"cannot make its folder"_s;
    }

    // The RSA key that senders encrypt to, and the DSA/ElGamal key the peer wants beside it.
    const QStringList unprotected{u"--passphrase"_s, QString(), u"--pinentry-mode"_s,
                                  u"loopback"_s};
    const QString rsaUser = u"%1 Remailer <%2>"_s.arg(capitalised(name), remailer.address);
    const QString dsaUser = u"%1 Remailer DSA <%2>"_s.arg(capitalised(name), remailer.address);
    // The RSA key does signing and encryption in one primary key. DSA can only sign, so its key
    // gets an ElGamal subkey for encryption further down.
    if (m_keyMaker->gpg(unprotected + QStringList{u"--quick-gen-key"_s, rsaUser, u"rsa2048"_s,
                                                  u"cert,sign,encr"_s, u"never"_s}) != 0 ||
        m_keyMaker->gpg(unprotected + QStringList{u"--quick-gen-key"_s, dsaUser, u"dsa2048"_s,
                                                  u"sign"_s, u"never"_s}) != 0) {
        return u"gpg made no keys"_s;
    }
    QStringList fingerprints;
    for (const QString& user : {rsaUser, dsaUser}) {
        QByteArray listing;
        // The leading "=" asks gpg for an exact match of the whole user ID, which tells apart two
        // keys with the same address.
        m_keyMaker->gpg({u"--with-colons"_s, u"--list-keys"_s, u"="_s + user}, &listing);
        for (const QByteArray& line : listing.split('\n')) {
            if (line.startsWith("fpr:")) {
                // In gpg's colon listing the fingerprint is the tenth field, index 9. The first
                // "fpr" line belongs to the primary key; going on would also collect those of
                // subkeys.
                fingerprints.append(QString::fromLatin1(line.split(':').value(9)));
                break;
            }
        }
    }
    // The count is tested first because at(1) needs two entries. The order follows the loop above:
    // RSA at 0, DSA at 1.
    if (fingerprints.size() != 2 ||
        m_keyMaker->gpg(unprotected + QStringList{u"--quick-add-key"_s, fingerprints.at(1),
                                                  u"elg2048"_s, u"encr"_s, u"never"_s}) != 0) {
        return u"gpg made no ElGamal subkey"_s;
    }
    remailer.rsaFingerprint = fingerprints.at(0);
    QByteArray secretKeys;
    if (m_keyMaker->gpg(QStringList{u"--export-secret-keys"_s} + fingerprints, &secretKeys) != 0 ||
        m_keyMaker->gpg({u"--armor"_s, u"--export"_s, remailer.rsaFingerprint},
                        &remailer.publicKey) != 0 ||
        !writeFileBytes(remailer.directory + u"/secring.pgp"_s, secretKeys)) {
        return u"gpg exported no keys"_s;
    }

    // What the remailer passes on is kept in out/, one file per message, named in order.
    const QByteArray sendmail =
        "#!/bin/sh\n"
        "out=\"$(dirname \"$0\")/out\"\n"
        "name=$(date +%s%N).$$\n"
        "cat > \"$out/.$name\" && mv \"$out/.$name\" \"$out/$name\"\n";
    // The script writes under a name with a leading dot and renames the file when it is complete.
    // collectSent() does not list hidden files, so it cannot pick up half a message. Names start
    // with the time in nanoseconds, so sorting by name gives the order of sending.
    const QString sendmailPath = remailer.directory + u"/sendmail.sh"_s;
    if (!writeFileBytes(sendmailPath, sendmail) ||
        !QFile::setPermissions(sendmailPath,
                               QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return u"cannot write its sendmail"_s;
    }
    // The zeros for pool size, intervals and dummy traffic matter to flush(): it stops at the
    // first round in which nothing is sent, so a remailer must neither keep ordinary messages back
    // nor make up its own. The arguments go in by a single arg() call, which does not look for
    // place markers inside inserted values.
    const QString config =
        u"REMAIL y\nPGP y\nMIX y\nUNENCRYPTED %1\n"
        "SHORTNAME %2\nREMAILERADDR %3\nANONADDR %3\nREMAILERNAME %4 Remailer\n"
        "COMPLAINTS abuse@peer.test\nNEWS %5\n"
        "POOLSIZE 0\nRATE 100\nSENDPOOLTIME 0\nMAILINTIME 0\nINDUMMYP 0\nOUTDUMMYP 0\n"
        "VERBOSE 2\nERRLOG error.log\nSENDMAIL %6\nPASSPHRASE test remailer\n"_s.arg(
            options.acceptUnencrypted ? u"y"_s : u"n"_s, name, remailer.address, capitalised(name),
            options.newsGateway, sendmailPath);
    if (!writeFileBytes(remailer.directory + u"/mix.cfg"_s, config.toUtf8())) {
        return u"cannot write mix.cfg"_s;
    }

    // Its Type II key, made now, so that the first run does not stop to make one. The peer
    // may crash after it has written the key, while it makes OpenPGP keys it has already.
    runPeer(remailer, {u"-G"_s, u"--size=%1"_s.arg(options.type2KeyBits)});
    remailer.type2Key = fileBytes(remailer.directory + u"/key.txt"_s);
    remailer.type2ListLine = QString::fromUtf8(remailer.type2Key.split('\n').first()).trimmed();
    // This check, not the result of runPeer(), decides whether the key was made. The space after
    // the name keeps "alpha" from accepting a line for "alpha2".
    if (!remailer.type2ListLine.startsWith(name + u' ')) {
        return u"the peer made no Type II key: "_s +
               QString::fromUtf8(fileBytes(remailer.directory + u"/error.log"_s));
    }
    m_remailers.push_back(remailer);
    return QString();
}

// Runs the peer once and waits for it to end, so no peer is at work on a directory when the other
// methods read or change its files. Returns "" or the reason. Failing to start, hanging and
// crashing count as failures; a non-zero exit code does not.
QString MixmasterNetwork::runPeer(const Remailer& remailer, const QStringList& arguments,
                                  const QByteArray& input) const {
    QProcess peer;
    peer.setProcessEnvironment(peerEnvironment(remailer.directory));
    peer.setWorkingDirectory(remailer.directory);
    peer.start(m_executable, arguments);
    if (!peer.waitForStarted()) {
        return u"the peer did not start: "_s + peer.errorString();
    }
    peer.write(input);
    // The end of input tells a peer that reads a message where it stops; with the channel left
    // open it would wait until the timeout.
    peer.closeWriteChannel();
    if (!peer.waitForFinished(120000)) {
        peer.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        peer.waitForFinished();
        return u"%1 %2 hung"_s.arg(remailer.name, arguments.join(u' '));
    }
    if (peer.exitStatus() != QProcess::NormalExit) {
        return u"%1 %2 crashed: %3"_s.arg(remailer.name, arguments.join(u' '),
                                          QString::fromUtf8(peer.readAllStandardError()));
    }
    return QString();
}

// Returns nullptr for an address outside the network, which is how flush() tells relaying from
// delivery. The pointer leads into m_remailers and does not outlive a change of that vector.
const MixmasterNetwork::Remailer* MixmasterNetwork::remailerAt(const QString& address) const {
    for (const Remailer& remailer : m_remailers) {
        if (remailer.address.compare(address, Qt::CaseInsensitive) == 0) {
            return &remailer;
        }
    }
    return nullptr;
}

// Leaves a file such as alpha.asc in the sender's home for gpg to read. Stops at the first
// failure; keys imported before it stay.
QString MixmasterNetwork::importKeysInto(const GnupgHome& home) const {
    for (const Remailer& remailer : m_remailers) {
        const QString keyFile = home.path() + u"/"_s + remailer.name + u".asc"_s;
        if (!writeFileBytes(keyFile, remailer.publicKey) ||
            home.gpg({u"--import"_s, keyFile}) != 0) {
            return u"the key of %1 was not imported"_s.arg(remailer.address);
        }
    }
    return QString();
}

QByteArray MixmasterNetwork::statisticsPage() const {
    QByteArray page =
        " Last Updated - 1/3/2027 - 6:00 AM\n"
        "name     address                           history      latency  uptime\n"
        "-----------------------------------------------------------------------\n";
    for (const Remailer& remailer : m_remailers) {
        // Negative widths pad on the right: "alpha" is filled to 8 characters and the address to
        // 33, which lines the columns up with the heading. Longer values are not cut. The last "%"
        // has no digit after it, so arg() leaves it alone.
        page += u"%1 %2 ++++++++++++  0:05:00 99.99%\n"_s.arg(remailer.name, -8)
                    .arg(remailer.address, -33)
                    .toUtf8();
    }
    return page;
}

QByteArray MixmasterNetwork::capabilitiesPage(const QString& capabilities) const {
    QByteArray page = "# remailer capabilities: address, then the features it supports\n";
    for (const Remailer& remailer : m_remailers) {
        page += u"$remailer{\"%1\"} = \"<%2> %3\";\n"_s
                    .arg(remailer.name, remailer.address, capabilities)
                    .toUtf8();
    }
    return page;
}

QString MixmasterNetwork::submit(const QString& address, const QByteArray& message) {
    const Remailer* remailer = remailerAt(address);
    if (!remailer) {
        return address + u" is not a remailer of the network"_s;
    }
    // Recorded before the peer runs, so submitted() also shows a message on which the peer then
    // crashed or hung.
    m_submitted.append({remailer->name, withLfLineEnds(message)});
    return runPeer(*remailer, {u"-R"_s}, m_submitted.last().bytes);
}

QString MixmasterNetwork::releaseHeld() const {
    // A held message's file starts with a line of two numbers, the second the time (seconds
    // since 1970) at which the remailer sends it; a time just past releases it.
    const QByteArray past = QByteArray::number(QDateTime::currentSecsSinceEpoch() - 1);
    for (const Remailer& remailer : m_remailers) {
        const QDir pool(remailer.directory + u"/pool"_s);
        for (const QString& file : pool.entryList({u"l*"_s}, QDir::Files)) {
            QByteArray bytes = fileBytes(pool.filePath(file));
            const qsizetype lineEnd = bytes.indexOf('\n');
            const qsizetype space = bytes.indexOf(' ');
            // A space beyond the line end belongs to a later line, and the first line then lacks
            // its second number. Stopping here leaves the file unchanged.
            if (lineEnd < 0 || space < 0 || space > lineEnd) {
                return u"unexpected held message %1"_s.arg(pool.filePath(file));
            }
            // With "2 1800000000" the space is at 1 and the line end at 12, so the 10 digits from
            // index 2 are replaced and the rest of the file is kept.
            bytes.replace(space + 1, lineEnd - space - 1, past);
            if (!writeFileBytes(pool.filePath(file), bytes)) {
                return u"cannot release %1"_s.arg(pool.filePath(file));
            }
        }
    }
    return QString();
}

// Reads the same first line as releaseHeld() but changes nothing. A line without a readable second
// number gives the start of 1970 instead of an error.
QList<MixmasterNetwork::Held> MixmasterNetwork::held() const {
    QList<Held> held;
    for (const Remailer& remailer : m_remailers) {
        const QDir pool(remailer.directory + u"/pool"_s);
        for (const QString& file : pool.entryList({u"l*"_s}, QDir::Files)) {
            const QByteArray first = fileBytes(pool.filePath(file)).split('\n').first();
            held.append({remailer.name,
                         QDateTime::fromSecsSinceEpoch(first.split(' ').value(1).toLongLong())});
        }
    }
    return held;
}

// Messages come grouped by remailer, in the order of m_remailers, and within a remailer in the
// order of sending.
QList<MixmasterNetwork::Delivery> MixmasterNetwork::collectSent() {
    QList<Delivery> sent;
    for (const Remailer& remailer : m_remailers) {
        QDir out(remailer.directory + u"/out"_s);
        for (const QString& file : out.entryList(QDir::Files, QDir::Name)) {
            sent.append({remailer.name, fileBytes(out.filePath(file))});
            // Out of out/, the message is not collected again in the next round, while its file
            // remains in sent/. The list being walked was read beforehand, so renaming does not
            // disturb it.
            out.rename(file, u"../sent/"_s + file);
        }
    }
    return sent;
}

// Each round lets the remailers send, then hands on what came out, so a message moves one hop per
// round. A route over alpha, bravo and charlie takes three rounds, and a fourth that finds nothing
// ends the loop. Success needs such an empty round within MostRounds.
QString MixmasterNetwork::flush(bool releasingHeld) {
    for (int round = 0; round < MostRounds; ++round) {
        // Done again in each round, because a message released at one remailer may be held anew at
        // the next.
        if (releasingHeld) {
            if (QString failed = releaseHeld(); !failed.isEmpty()) {
                return failed;
            }
        }
        for (const Remailer& remailer : m_remailers) {
            if (QString failed = runPeer(remailer, {u"-S"_s}); !failed.isEmpty()) {
                return failed;
            }
        }
        const QList<Delivery> sent = collectSent();
        if (sent.isEmpty()) {
            return QString();
        }
        for (const Delivery& message : sent) {
            bool leftTheNetwork = false;
            for (const QString& recipient : recipientsOf(message.header("To"))) {
                // A message to several recipients can do both: it goes to each remailer named and
                // is also recorded as delivered, once, however many outside addresses it has.
                if (remailerAt(recipient)) {
                    if (QString failed = submit(recipient, message.bytes); !failed.isEmpty()) {
                        return failed;
                    }
                } else {
                    leftTheNetwork = true;
                }
            }
            if (leftTheNetwork) {
                m_delivered.append(message);
            }
        }
    }
    return u"messages still moving after %1 rounds"_s.arg(MostRounds);
}

QString MixmasterNetwork::carry(const QByteArray& message, bool releasingHeld) {
    const qsizetype end = withLfLineEnds(message).indexOf("\n\n");
    // Wraps just the headers in a Delivery to reuse header(), which needs the empty line put back.
    // A message without one ends up with no headers and is refused below.
    const Delivery asSent{QString(), withLfLineEnds(message).left(end) + "\n\n"};
    const QStringList to = recipientsOf(asSent.header("To"));
    if (to.size() != 1) {
        return u"the message names no single first remailer in its To: line"_s;
    }
    // submit() gets the message as it came, since it converts the line ends itself.
    if (QString failed = submit(to.first(), message); !failed.isEmpty()) {
        return failed;
    }
    return flush(releasingHeld);
}

// Reads the error.log that mix.cfg names in each directory, whole, so entries from earlier runs
// and from setup are included.
QString MixmasterNetwork::errorLogs() const {
    QString logs;
    for (const Remailer& remailer : m_remailers) {
        logs += u"--- %1 ---\n"_s.arg(remailer.name) +
                QString::fromUtf8(fileBytes(remailer.directory + u"/error.log"_s));
    }
    return logs;
}

}  // namespace nimbrel
