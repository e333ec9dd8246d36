#pragma once

#include "core/finger/FingerConnection.h"

#include <QDialog>

class QPlainTextEdit;

namespace nimbrel {

class Prompts;

// RemailerInfoDialog, "Latest Remailer Information": fingers the remailer list, shows the reply as
// it arrives and saves what is shown to finger.txt in the program directory on Done.
// Controls (object name: role): Label1 explanation, Text1 reply, Command1 Get Info, Command2 Done.
class RemailerInfoDialog : public QDialog {
    Q_OBJECT
  public:
    RemailerInfoDialog(const QString& programDirectory, Prompts& prompts,
                       const FingerService& service, QWidget* parent = nullptr);

  protected:
    // However the dialog closes, its connection ends with it, and a Get Info still waiting
    // for the connection returns.
    void done(int result) override;

  private:
    void onGetInfoClicked();
    void onDoneClicked();
    void appendReply(const QString& piece);

    QString m_programDirectory;
    Prompts& m_prompts;
    FingerConnection m_connection;
    QPlainTextEdit* m_replyBox;
};

}  // namespace nimbrel
