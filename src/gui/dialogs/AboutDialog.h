#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace nimbrel {

class ClickableLabel;
class PgpCommandLineWindow;

// AboutDialog, "About Nimbrel": the program's texts, and the public keys of two contributors shown
// on request in the key box. A click on the version line opens the PGP command line window.
// Controls (object name: role): Label1 version line, Label9 description line, Label2 sending
// text, Label3 documentation text, Label4 licence text, Label6 download text, Label7 fingerprint
// text, Label5 motto, Label10 first credit line, Label8 second credit line, Text1 key box,
// Command1 OK.
class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    // commandLine is the PGP command line window, kept by the main window between openings;
    // without one the version line does nothing.
    explicit AboutDialog(PgpCommandLineWindow* commandLine, QWidget* parent = nullptr);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    ClickableLabel* clickableLabel(const char* name, const QString& text);
    void showKeyBlock(const QString& block);
    void hideKeyBlock();
    // The key box covers the texts between the description line and the credit lines.
    void placeKeyBox();

    PgpCommandLineWindow* m_commandLine;
    QPlainTextEdit* m_keyBox = nullptr;
    QWidget* m_keyBoxTop = nullptr;
    QWidget* m_keyBoxBottom = nullptr;
};

}  // namespace nimbrel
