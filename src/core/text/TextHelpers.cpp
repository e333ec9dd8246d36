/*
 * Decodes bytes to text, cuts words and tokens out of text, and checks for and wipes files. The
 * functions share no state; a failed wipe is reported by exception.
 */
#include "core/text/TextHelpers.h"

#include "platform/FailureReport.h"
#include "platform/FileWipe.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace nimbrel {

QString textFromBytes(const QByteArray& bytes, bool* readAsLatin1) {
    // A byte order mark stays in the text, as it does for text read as UTF-8 elsewhere.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
    // Being stateless, the decoder counts a sequence cut off at the end of the bytes as an error
    // instead of waiting for more.
    QString text = utf8.decode(bytes);
    *readAsLatin1 = utf8.hasError();
    // One bad sequence has the whole input read again: a lone byte E9 is not valid UTF-8 and comes
    // out as "é".
    return *readAsLatin1 ? QString::fromLatin1(bytes) : text;
}

QStringView FirstWord(QStringView text) {
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    return blank < 0 ? text : text.first(blank);
}

QString FirstWord(const QString& text) {
    const QStringView word = FirstWord(QStringView(text));
    return word.size() == text.size() ? text : word.toString();
}

// With "," as delimiter, "a,b  " returns "a" and leaves "a,b" in the caller's variable.
QString FirstToken(QString& text, const QString& delimiter) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' ')) {
        --end;
    }
    text.truncate(end);
    if (text.isEmpty()) {
        return QString();
    }
    // A search for an empty delimiter would match at 0 and give an empty token, so it counts as
    // not found.
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    return at < 0 ? text : text.left(at);
}

int CountChar(const QString& text, QChar c) {
    return static_cast<int>(text.count(c));
}

bool FileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void WipeFile(const QString& path) {
    const WipeOutcome outcome = wipeFile(QFile::encodeName(path).constData());
    if (outcome != WipeOutcome::Wiped) {
        throw RuntimeFailure(QString::fromLatin1(wipeOutcomeDescription(outcome)));
    }
}

}  // namespace nimbrel
