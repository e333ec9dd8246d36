#pragma once

#include "core/remailers/RemailerKeyRing.h"
#include "gui/dialogs/DialogBase.h"

#include <QStringList>

#include <vector>

class QPushButton;
class QTreeWidget;

namespace nimbrel {

// RemailerKeysDialog, "Remailer Keys": the keys of a fetched key ring as GnuPG read them, one
// row each with the remailer, the key ID, the fingerprint and the user IDs. A key of a listed
// remailer is ticked; a key that names no listed remailer (or is revoked, expired, cannot
// encrypt) shows why in the remailer column and cannot be ticked. Add hands back the ticked
// keys; Cancel adds none.
// Controls (object name: role): Label1 explanation (with the outcome of the update before it),
// Label2 what GnuPG could not read (hidden when it read everything), List1 the keys, Command1
// Add keys, Command2 Cancel.
class RemailerKeysDialog : public DialogBase {
    Q_OBJECT
  public:
    RemailerKeysDialog(const std::vector<RingKey>& keys, const QString& heading,
                       const QString& warning, QWidget* parent = nullptr);

    // The fingerprints of the ticked keys, in the ring's order.
    QStringList chosenFingerprints() const;

  private:
    void updateAddButton();

    QTreeWidget* m_list;
    QPushButton* m_addButton;
};

// A fingerprint in groups of four hex digits, as GnuPG shows it.
QString groupedFingerprint(const QString& fingerprint);

}  // namespace nimbrel
