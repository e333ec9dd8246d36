#include "core/pgp/PgpDriver.h"

#include "core/pgp/PgpFiles.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "core/text/TextHelpers.h"
#include "platform/ChildProcess.h"
#include "platform/FailureReport.h"

namespace nimbrel {

namespace {

QString signStageText(int stage) {
    switch (stage) {
        case 1:
            return QStringLiteral("Couldn't create input file.");
        case 2:
            return QStringLiteral("Error in shelling out to PGP.");
        case 3:
            return QStringLiteral("Couldn't create output file.");
        case 4:
            return QStringLiteral("Error in writing to output file.");
        default:
            return QStringLiteral("Error in deleting temp file.");
    }
}

const QString DecryptSentence = QStringLiteral("Could not complete this operation.");

}  // namespace

void PgpDriver::clearSignMessage() {
    const PgpTempFiles files(m_state);
    int stage = 1;
    try {
        removeLeftover(files.asc(), false);
        writePrivateTextFile(files.out(), m_message.bodyText() + CRLF);
        stage = 2;
        // A normal window, so that the pass phrase can be typed.
        runPgp(pgpProgram(m_state) + QStringLiteral(" -sta +clearsig=on ") +
                   commandWord(files.out()) + QStringLiteral(" -u ") + m_state.OwnKeyId,
               NormalWindowStyle);
        stage = 3;
        const QStringList signedLines = readTextLines(files.asc());
        stage = 4;
        m_message.setBodyText(withLineBreaks(signedLines));
        stage = 5;
        WipeFile(files.out());
        removeFile(files.asc());
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_prompts, failure.description(), QStringLiteral("sign"),
                      signStageText(stage));
    }
    wipeIfPresent(files.out());
}

void PgpDriver::clearSignFile(const QString& file) {
    try {
        runPgp(pgpProgram(m_state) + QStringLiteral(" -sta +clearsig=on ") + commandWord(file) +
                   QStringLiteral(" -u ") + m_state.OwnKeyId,
               NormalWindowStyle);
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_prompts, failure.description(), QStringLiteral("sign"), signStageText(2));
    }
}

void PgpDriver::decryptMessage() {
    const PgpTempFiles files(m_state);
    try {
        if (m_state.ObscurityOn == 1) {
            // Put back the armour lines that encryption with Obscurity dropped.
            m_message.setBodyText(QStringLiteral("-----BEGIN PGP MESSAGE-----") + CRLF +
                                  QStringLiteral("Version: unknown") + CRLF + CRLF +
                                  m_message.bodyText() +
                                  QStringLiteral("-----END PGP MESSAGE-----") + CRLF);
        }
        const QString body = m_message.bodyText();
        if (body.isEmpty()) {
            return;
        }
        removeLeftover(files.base, true);
        writePrivateTextFile(files.out(), body + CRLF);
        runPgp(pgpProgram(m_state) + QLatin1Char(' ') + commandWord(files.out()),
               NormalWindowStyle);
        m_message.setBodyText(withLineBreaks(readTextLines(files.base)));
        removeFile(files.out());
        WipeFile(files.base);
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_prompts, failure.description(), QStringLiteral("decrypt"), DecryptSentence);
    }
    wipeIfPresent(files.out());
    wipeIfPresent(files.base);
}

void PgpDriver::decryptFile(const QString& input, const QString& output) {
    try {
        runPgp(pgpProgram(m_state) + QLatin1Char(' ') + commandWord(input) +
                   QStringLiteral(" -o ") + commandWord(output),
               NormalWindowStyle);
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_prompts, failure.description(), QStringLiteral("decrypt"), DecryptSentence);
    }
}

}  // namespace nimbrel
