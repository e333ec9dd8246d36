#include "core/pgp/PgpKeySelection.h"

#include "core/pgp/KeyListReader.h"
#include "core/pgp/PgpFiles.h"
#include "core/state/AppState.h"
#include "core/state/EngineDialogs.h"
#include "core/state/MessageModel.h"

namespace nimbrel {

namespace {

// From the first " <" on, without the blank; the whole text when it holds none.
QString bracketedPart(const QString& userId) {
    const qsizetype at = userId.indexOf(QLatin1String(" <"));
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

bool selectEncryptionKeys(AppState& state, const MessageModel& message, EngineDialogs& dialogs,
                          const QString& userId, EncryptTarget target) {
    const bool multiple = message.isChecked(QStringLiteral("PGPMultiple"));
    if (multiple) {
        dialogs.showMultipleKeys();  // includes the own key itself when asked to
    } else {
        state.SelectedKeyIds = userId;
        if (!keyListMentions(state.ProgramDirectory, userId)) {
            dialogs.showKeyChooser();
        }
    }
    if (state.SelectedKeyIds == QLatin1String("null")) {
        return false;
    }
    if (!multiple && message.isChecked(QStringLiteral("PGPSelf"))) {
        state.SelectedKeyIds = target == EncryptTarget::Message
                                   ? withSelfForMessage(state.SelectedKeyIds, state.OwnKeyId)
                                   : withSelfForFile(state.SelectedKeyIds, state.OwnKeyId);
    }
    return true;
}

QString withSelfForMessage(const QString& selectedKeyIds, const QString& ownKeyId) {
    return QLatin1Char('"') + bracketedPart(selectedKeyIds) + QLatin1Char(' ') +
           bracketedPart(ownKeyId);
}

QString withSelfForFile(const QString& selectedKeyIds, const QString& ownKeyId) {
    return selectedKeyIds + QLatin1Char(' ') + ownKeyId;
}

}  // namespace nimbrel
