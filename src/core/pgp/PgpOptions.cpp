/*
 * Moves the PGP settings between AppState, the boxes of a dialog and the settings store. The
 * values taken on opening are the baseline for OK, which stores the path and the key ID only where
 * a box differs from it. OK then stores the ViaCrypt choice and brings the menu items and the
 * launch values in AppState into line with it.
 */
#include "core/pgp/PgpOptions.h"

#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "core/state/MessageModel.h"
#include "platform/BundledPgp.h"

namespace nimbrel {

namespace {
const QString Section = QStringLiteral("PGP Info");
const QString True = QStringLiteral("true");
}  // namespace

QString UnquotedKeyId(const QString& ownKeyId) {
    QString shown = ownKeyId;
    shown.remove(QLatin1Char('"'));
    return shown;
}

PgpOptionsFields PgpOptionsOnOpening(const AppState& state) {
    return {state.PgpPath, UnquotedKeyId(state.OwnKeyId), state.PgpTempFile,
            state.ViaCryptFlag == True};
}

QString ProposedPgpPath(const AppState& state) {
    return state.PgpPath.isEmpty() ? bundledPgpDirectory(state.ProgramDirectory) : state.PgpPath;
}

void ApplyPgpOptions(const PgpOptionsFields& fields, const PgpOptionsFields& opening,
                     bool cancelDisabled, AppState& state, SettingsStore& settings,
                     MessageModel& message) {
    if (fields.pgpPath != opening.pgpPath) {
        state.PgpPath = fields.pgpPath;
        settings.WriteSetting(Section, QStringLiteral("PGPPath"), fields.pgpPath);
    }
    // Both sides are without quotes, so a box left untouched compares equal and OwnKeyId keeps its
    // quoted form.
    if (fields.userId != opening.userId) {
        settings.WriteSetting(Section, QStringLiteral("KeyID"), fields.userId);
        // The quoted form is what goes on PGP command lines.
        state.OwnKeyId = QLatin1Char('"') + fields.userId + QLatin1Char('"');
    }
    const QString tempFileKey = QStringLiteral("PGPTempFile");
    if (fields.tempFile != state.PgpTempFile) {
        state.PgpTempFile = fields.tempFile;
        settings.WriteSetting(Section, tempFileKey, fields.tempFile);
    }
    if (cancelDisabled) {
        // On a first run the proposed name must reach the file even when left as it was.
        state.PgpTempFile = fields.tempFile;
        settings.WriteSetting(Section, tempFileKey, fields.tempFile);
    }

    state.ViaCryptFlag = fields.viaCrypt ? True : QStringLiteral("false");
    settings.WriteSetting(Section, QStringLiteral("ViaCrypt"), state.ViaCryptFlag);
    // Has to follow the assignment of ViaCryptFlag, since it reads the flag from the state and not
    // from the dialog's fields.
    ApplyViaCryptToPgpMenu(state, message);
}

void ApplyViaCryptToPgpMenu(AppState& state, MessageModel& message) {
    const bool viaCrypt = state.ViaCryptFlag == True;
    for (const QString& item : {QStringLiteral("PGPMin"), QStringLiteral("PGPClose")}) {
        message.setEnabled(item, !viaCrypt);
        if (viaCrypt) {
            message.setChecked(item, false);
        }
    }
    // Without ViaCrypt both values stay as they are; they are not worked out again from the check
    // marks here.
    if (viaCrypt) {
        state.PgpWindowStyle = 1;
        state.PifName = QStringLiteral("nmpgp.pif");
    }
}

}  // namespace nimbrel
