#pragma once

#include <QString>

namespace nimbrel {

class MessageModel;
class SettingsStore;
struct AppState;

// The PGP options dialog's four settings as its boxes hold them.
struct PgpOptionsFields {
    QString pgpPath;        // Text1
    QString userId;         // Text2, without quotes
    QString tempFile;       // Text3
    bool viaCrypt = false;  // Check1
};

// The settings as they stand when the dialog opens. OK writes "PGPPath" and "KeyID" only when
// the boxes differ from these.
PgpOptionsFields PgpOptionsOnOpening(const AppState& state);

// The path the box offers: PgpPath, or the folder of the bundled PGP launchers when no PGP
// directory is known yet. A proposal differs from the opening value, so OK stores it.
QString ProposedPgpPath(const AppState& state);

// OwnKeyId as the dialog shows it: every double quote removed.
QString UnquotedKeyId(const QString& ownKeyId);

// OK of the PGP options dialog. Writes "PGPPath" and "KeyID" when they differ from what was
// shown on opening, "PGPTempFile" when it differs from PgpTempFile and again on a first run
// (cancelDisabled), "ViaCrypt" always; then applies ViaCrypt to the PGP menu.
void ApplyPgpOptions(const PgpOptionsFields& fields, const PgpOptionsFields& opening,
                     bool cancelDisabled, AppState& state, SettingsStore& settings,
                     MessageModel& message);

// "Run PGP minimized" and "Auto-close PGP" choose the DOS launcher's window; ViaCrypt's program
// has no use for them. With ViaCryptFlag "true" both are unchecked and greyed and their values
// (PgpWindowStyle, PifName) go back to normal and "nmpgp.pif", so no run is minimised or closed
// behind an unchecked item; otherwise both are enabled, their check marks kept.
void ApplyViaCryptToPgpMenu(AppState& state, MessageModel& message);

}  // namespace nimbrel
