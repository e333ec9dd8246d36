#pragma once

#include "core/remailers/ChainPreview.h"
#include "gui/dialogs/DialogBase.h"

class QPlainTextEdit;

namespace nimbrel {

// ChainPreviewDialog, "Chain Preview": the route of the wrapped message hop by hop (what each
// remailer receives, the headers it obeys, where it sends the rest, how large that is and
// whether it is encrypted) and the delay the statistics let one expect, as text that can be
// read and copied. Shown before a message goes out, it asks whether to go on: its first button
// is then that step ("Send") and accepts, the second cancels.
// Controls (object name: role): Label1 explanation, Text1 the route (read only), Command1
// Close, or the step that goes on; Command2 Cancel when it asks.
class ChainPreviewDialog : public DialogBase {
    Q_OBJECT
  public:
    // goOnCaption "" only shows the route.
    ChainPreviewDialog(const ChainPreview& preview, const QString& goOnCaption = QString(),
                       QWidget* parent = nullptr);

  private:
    QPlainTextEdit* m_route;
};

}  // namespace nimbrel
