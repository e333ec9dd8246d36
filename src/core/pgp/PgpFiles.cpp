#include "core/pgp/PgpFiles.h"

#include "core/state/AppState.h"
#include "core/text/TextHelpers.h"
#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <algorithm>

namespace nimbrel {

namespace {

// The description of a file that could not be opened, in the words of the error boxes.
RuntimeFailure openFailure(const QString& path) {
    // The tests go from the outside in: a missing directory is named before a missing file, and
    // permission is blamed only when the path exists and is not a directory.
    const QFileInfo info(path);
    if (!info.absoluteDir().exists()) {
        return RuntimeFailure(QStringLiteral("Path not found"));
    }
    if (info.isDir()) {
        return RuntimeFailure(QStringLiteral("Path/File access"));
    }
    if (!info.exists()) {
        return RuntimeFailure(QStringLiteral("File not found"));
    }
    return RuntimeFailure(QStringLiteral("Permission denied"));
}

// The lines of the file, as UTF-8 or, when latin1Allowed, as Latin-1 if they are not UTF-8.
QStringList readLines(const QString& path, bool* readAsLatin1, bool latin1Allowed) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw openFailure(path);
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw RuntimeFailure(QStringLiteral("Device I/O"));
    }
    QStringList lines =
        (latin1Allowed ? textFromBytes(bytes, readAsLatin1) : QString::fromUtf8(bytes))
            .split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) {
        lines.removeLast();  // the break after the last line starts no line of its own
    }
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r'))) {
            line.chop(1);
        }
    }
    return lines;
}

}  // namespace

PgpTempFiles::PgpTempFiles(const AppState& state)
    : base(hasDrive(state.PgpTempFile) ? state.PgpTempFile
                                       : joinPath(state.PgpPath, state.PgpTempFile)) {}

bool usesDosPgp(const AppState& state) {
    return state.ViaCryptFlag == QLatin1String("false");
}

QString pgpProgram(const AppState& state) {
    return argumentWord(
        joinPath(state.PgpPath, usesDosPgp(state) ? state.PifName : QStringLiteral("vpgpqw.exe")));
}

QString ownKeyUserId(const QString& ownKeyId) {
    // The size test keeps a lone quote from counting as both the opening and the closing one. "Me
    // <me@x>" with its quotes has 11 characters, of which the middle 9 are returned.
    const bool quoted = ownKeyId.size() >= 2 && ownKeyId.startsWith(QLatin1Char('"')) &&
                        ownKeyId.endsWith(QLatin1Char('"'));
    return quoted ? ownKeyId.mid(1, ownKeyId.size() - 2) : ownKeyId;
}

QString ownKeyArgument(const QString& ownKeyId) {
    // The stored quotes come off before quoting, so the user ID is not quoted twice.
    return ownKeyId.isEmpty() ? ownKeyId : quotedArgument(ownKeyUserId(ownKeyId));
}

void writePrivateTextFile(const QString& path, std::initializer_list<QStringView> pieces) {
    constexpr auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, ownerOnly)) {
        throw openFailure(path);
    }
    // An existing file keeps its old mode on open; narrow it before the text goes in.
    if (!file.setPermissions(ownerOnly)) {
        throw RuntimeFailure(QStringLiteral("Permission denied"));
    }
    // Converted piece by piece: a whole message in UTF-8 at once would be one more copy of it
    // (three bytes a character, before it is cut to size).
    constexpr qsizetype PieceCharacters = qsizetype{64} * 1024;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QStringView text : pieces) {
        for (qsizetype at = 0; at < text.size(); at += PieceCharacters) {
            const QByteArray bytes =
                toUtf8(text.sliced(at, std::min(PieceCharacters, text.size() - at)));
            if (file.write(bytes) != bytes.size()) {
                throw RuntimeFailure(QStringLiteral("Disk full"));
            }
        }
    }
    if (!file.flush()) {
        throw RuntimeFailure(QStringLiteral("Disk full"));
    }
}

QStringList readTextLines(const QString& path) {
    bool latin1 = false;
    return readLines(path, &latin1, false);
}

QStringList readTextLines(const QString& path, bool* readAsLatin1) {
    return readLines(path, readAsLatin1, true);
}

QString withLineBreaks(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        text += line + CRLF;
    }
    return text;
}

void removeFile(const QString& path) {
    // Both a missing file and a directory end here, and openFailure tells them apart.
    if (!QFileInfo(path).isFile()) {
        throw openFailure(path);
    }
    if (!QFile::remove(path)) {
        throw RuntimeFailure(QStringLiteral("Permission denied"));
    }
}

void removeLeftover(const QString& path, bool plaintext) {
    if (!QFileInfo(path).isFile()) {
        return;
    }
    if (plaintext) {
        WipeFile(path);
    } else {
        removeFile(path);
    }
}

bool wipeLeftoverPlaintext(const AppState& state) noexcept {
    const PgpTempFiles files(state);
    bool found = false;
    // The .asc file is left out because it holds armoured text. The result tells that plaintext
    // was found, not that wiping it succeeded.
    for (const QString& path : {files.out(), files.base}) {
        if (FileExists(path)) {
            found = true;
            wipeIfPresent(path);
        }
    }
    return found;
}

void wipeIfPresent(const QString& path) noexcept {
    if (!FileExists(path)) {
        return;
    }
    try {
        // WipeFile reports trouble by throwing, which must not leave a noexcept function; plain
        // removal is the fallback, and its result is not reported.
        WipeFile(path);
    } catch (const RuntimeFailure&) {
        QFile::remove(path);
    }
}

}  // namespace nimbrel
