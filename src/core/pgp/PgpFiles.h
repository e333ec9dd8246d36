#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <initializer_list>

namespace nimbrel {

struct AppState;

// The files and command-line words of a PGP run.

// Temp-file base T: PgpTempFile inside the PGP directory, or as it stands when it is a full
// path. The program writes T + ".out"; PGP writes T + ".asc" and, when decrypting, T itself.
struct PgpTempFiles {
    explicit PgpTempFiles(const AppState& state);
    QString base;  // T
    QString out() const { return base + QStringLiteral(".out"); }
    QString asc() const { return base + QStringLiteral(".asc"); }
};

// True when the DOS-style PGP (through the launchers) is in use rather than vpgpqw.exe.
bool usesDosPgp(const AppState& state);

// Program prefix X of every PGP command line: the chosen launcher or vpgpqw.exe in the PGP
// directory.
QString pgpProgram(const AppState& state);

// The user ID that OwnKeyId holds between its double quotes.
QString ownKeyUserId(const QString& ownKeyId);

// OwnKeyId as one argument of a command line, quoted so that nothing in the user ID can end
// the argument ("Me <me@x>" as it is). An empty OwnKeyId stays empty.
QString ownKeyArgument(const QString& ownKeyId);

// Writes the pieces of text one after the other (UTF-8) into a new or emptied file that only its
// owner may read, since it holds the plaintext of the message. Throws RuntimeFailure.
void writePrivateTextFile(const QString& path, std::initializer_list<QStringView> pieces);

// The lines of a text file whose lines end in LF or CRLF, read as UTF-8. Throws RuntimeFailure
// when it cannot be opened or read.
QStringList readTextLines(const QString& path);
// As readTextLines, for a text from elsewhere: one that is not UTF-8 is read as Latin-1, and
// *readAsLatin1 says so.
QStringList readTextLines(const QString& path, bool* readAsLatin1);

// Each line followed by CRLF, as the body holds its lines.
QString withLineBreaks(const QStringList& lines);

// Deletes a file; throws RuntimeFailure when it is missing or stays.
void removeFile(const QString& path);

// Removes what an earlier run left under a name this run's PGP will write, so that PGP finds
// no file to refuse to overwrite and a run that writes nothing is not mistaken for one that
// did. Plaintext is wiped. Throws RuntimeFailure when the file stays.
void removeLeftover(const QString& path, bool plaintext);

// Wipes the plaintext an earlier run left behind when the program was ended in the middle of
// it: T + ".out" and the decrypted T. True when there was any.
bool wipeLeftoverPlaintext(const AppState& state) noexcept;

// Wipes a plaintext temp file if it is still there; never throws (a file that cannot be
// overwritten is at least removed).
void wipeIfPresent(const QString& path) noexcept;

}  // namespace nimbrel
