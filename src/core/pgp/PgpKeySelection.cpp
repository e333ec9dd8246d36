#include "core/pgp/PgpKeySelection.h"

#include "core/pgp/KeyListReader.h"
#include "core/pgp/PgpFiles.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"
#include "platform/ChildProcess.h"

namespace nimbrel {

namespace {

const QString BracketStart = QStringLiteral(" <");

// From the first " <" on, without the blank; the whole text when it holds none.
QString bracketedPart(const QString& userId) {
    const qsizetype at = userId.indexOf(BracketStart);
    return at < 0 ? userId : userId.mid(at + 1);
}

bool keyListMentions(const QString& programDirectory, const QString& userId) {
    const QStringList lines = readTextLines(keyListFilePath(programDirectory));
    for (const QString& line : lines) {
        if (line.contains(userId)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::optional<QString> selectEncryptionKeys(AppState& state, const MessageModel& message,
                                            EngineDialogs& dialogs, const QString& userId,
                                            EncryptTarget target) {
    if (message.isChecked(QStringLiteral("PGPMultiple"))) {
        dialogs.showMultipleKeys();  // includes the own key itself when asked to
    } else {
        state.SelectedKeyIds = userId;
        if (!keyListMentions(state.ProgramDirectory, userId)) {
            dialogs.showKeyChooser();
        }
    }
    if (state.SelectedKeyIds == QLatin1String("null")) {
        return std::nullopt;
    }
    return encryptionKeyWords(state, message, target);
}

QString encryptionKeyWords(const AppState& state, const MessageModel& message,
                           EncryptTarget target) {
    if (message.isChecked(QStringLiteral("PGPMultiple"))) {
        return state.SelectedKeyIds;
    }
    if (!message.isChecked(QStringLiteral("PGPSelf"))) {
        return quotedArgument(state.SelectedKeyIds);
    }
    return target == EncryptTarget::Message
               ? withSelfForMessage(state.SelectedKeyIds, state.OwnKeyId)
               : withSelfForFile(state.SelectedKeyIds, state.OwnKeyId);
}

QString withSelfForMessage(const QString& selectedKeyIds, const QString& ownKeyId) {
    // The opening "" and the closing quote pair are an empty quoted piece each, so the two
    // words between them are two arguments; each is quoted itself when it needs to be.
    const QString own = ownKeyUserId(ownKeyId);
    const QString ownWord = own.contains(BracketStart)
                                ? argumentWord(bracketedPart(own)) + QStringLiteral("\"\"")
                                : quotedArgument(own) + QLatin1Char('"');
    return QStringLiteral("\"\"") + argumentWord(bracketedPart(selectedKeyIds)) + QLatin1Char(' ') +
           ownWord;
}

QString withSelfForFile(const QString& selectedKeyIds, const QString& ownKeyId) {
    return quotedArgument(selectedKeyIds) + QLatin1Char(' ') + ownKeyArgument(ownKeyId);
}

}  // namespace nimbrel
