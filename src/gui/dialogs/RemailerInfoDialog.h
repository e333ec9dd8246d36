#pragma once

#include "core/finger/FingerConnection.h"

#include <QDialog>
#include <QString>
#include <QTimer>

class QPlainTextEdit;

namespace nimbrel {

class Prompts;

// RemailerInfoDialog, "Latest Remailer Information": fingers the remailer list, shows the reply as
// it arrives and saves what is shown to finger.txt in the program directory on Done.
// Controls (object name: role): Label1 explanation, Text1 reply, Command1 Get Info, Command2 Done.
class RemailerInfoDialog : public QDialog {
    Q_OBJECT
  public:
    // The public service unless a test names its own.
    static FingerService defaultService();

    RemailerInfoDialog(const QString& programDirectory, Prompts& prompts,
                       const FingerService& service = defaultService(), QWidget* parent = nullptr);

  protected:
    // However the dialog closes, its connection ends with it, and a Get Info still waiting
    // for the connection returns.
    void done(int result) override;

  private:
    void onGetInfoClicked();
    void onDoneClicked();
    void appendReply(const QString& piece);
    void showPending();

    QString m_programDirectory;
    Prompts& m_prompts;
    FingerConnection m_connection;
    QPlainTextEdit* m_replyBox;
    // Pieces arrive line by line, thousands a second; they are gathered here and shown a few
    // times a second, so the text box lays its text out once per batch, not once per line.
    QString m_pending;
    QTimer m_showTimer;
};

}  // namespace nimbrel
