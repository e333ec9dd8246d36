#include "tests/support/PgpFixture.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace nimbrel {

ChildExit RecordingRunner::WaitForChild(const QString& commandLine, int windowStyle,
                                        const QString& outputFile) {
    // Both lists grow before the child starts, so their indexes match and a start that fails is
    // recorded too.
    commandLines.append(commandLine);
    windowStyles.append(windowStyle);
    return m_system.WaitForChild(commandLine, windowStyle, outputFile);
}

QByteArray standInListing() {
    return "Key ring: 'pubring.pgp'\n"
           "Type bits/keyID    Date       User ID\n"
           "pub  1024/1A2B3C4D 1995/02/01 Bob Smith <bob@example.org>\n"
           "                              Bob at work <bob@work.example>\n"
           "pub   512/5E6F7A8B 1994/11/20 Own User <own@example.net>\n"
           "2 matching keys found.\n";
}

PgpFixture::PgpFixture() {
    pgpFolder = dir.filePath(QStringLiteral("pgp"));
    programFolder = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(pgpFolder);
    QDir().mkpath(programFolder);
    log = dir.filePath(QStringLiteral("runs.log"));
    qputenv("FAKE_PGP_LOG", log.toUtf8());
    // Settings left by an earlier test would reach the children through the inherited environment.
    qunsetenv("FAKE_PGP_MODE");
    qunsetenv("FAKE_PGP_KEYS");
    qunsetenv("COMSPEC");

    const QString standIn =
        qEnvironmentVariable("NIMBREL_SOURCE_DIR") + QStringLiteral("/tests/fixtures/fake-pgp");
    for (const char* name : {"nmpgp.pif", "nmpgpx.pif", "vpgpqw.exe"}) {
        const QString target = QDir(pgpFolder).filePath(QLatin1String(name));
        if (!QFile::copy(standIn, target)) {
            qFatal("cannot install the stand-in PGP program from %s", qPrintable(standIn));
        }
    }

    state.PgpPath = pgpFolder;
    state.ProgramDirectory = programFolder;
    state.PgpTempFile = QStringLiteral("nimbrel");
    state.ViaCryptFlag = QStringLiteral("false");
    // The quotation marks are part of the value; the user ID inside them must stay in step with
    // the second key of standInListing().
    state.OwnKeyId = QStringLiteral("\"Own User <own@example.net>\"");
    writeFile(keyList(), standInListing());
    message.setToText(QStringLiteral("Bob Smith <bob@example.org>"));
}

PgpFixture::~PgpFixture() {
    qunsetenv("FAKE_PGP_MODE");
    qunsetenv("COMSPEC");
}

// A line starting with the five characters "---- " opens a run and each later line is one
// argument: "---- nmpgp.pif", then "-kv", gives {"nmpgp.pif", "-kv"}. Without a log the list is
// empty.
QList<QStringList> PgpFixture::runs() const {
    QList<QStringList> result;
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) {
        return result;
    }
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("---- "))) {
            result.append({line.mid(5)});
        } else if (!result.isEmpty()) {
            result.last().append(line);
        }
    }
    if (!result.isEmpty()) {
        result.last().removeLast();  // the log ends with a line break
    }
    return result;
}

QString PgpFixture::writeFile(const QString& path, const QByteArray& content) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

// The marker text tells a file that cannot be opened from an empty one.
QByteArray PgpFixture::readFile(const QString& path) const {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString PgpFixture::keyList() const {
    return QDir(programFolder).filePath(QStringLiteral("PUBKEYS.OUT"));
}

bool PgpFixture::noPlaintextLeft() const {
    const PgpTempFiles files(state);
    return !QFile::exists(files.out()) && !QFile::exists(files.base);
}

// Header lines are skipped up to the first empty line, and the lines from there to "-----END" are
// joined before decoding. A body of BEGIN line, "Version: 1", empty line, "aGk=" and END line
// gives "hi".
QByteArray PgpFixture::dearmoured(const QString& armouredBody) {
    const QStringList lines = armouredBody.split(QStringLiteral("\r\n"));
    QByteArray data;
    // An obscured body has lost the header lines and starts with the data itself.
    bool inData = !armouredBody.startsWith(QLatin1String("-----BEGIN"));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("-----END"))) {
            break;
        }
        if (inData) {
            data += line.toLatin1();
        } else if (line.isEmpty()) {
            inData = true;
        }
    }
    return QByteArray::fromBase64(data);
}

}  // namespace nimbrel
