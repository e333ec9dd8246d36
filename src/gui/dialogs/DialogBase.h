#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nimbrel {

// Base of the options dialogs. Start-up disables the Cancel button when it forces a dialog on
// the user; while it is disabled, Escape and the window's close button do not close the dialog
// either, so the only way out is to confirm it.
class DialogBase : public QDialog {
    Q_OBJECT
  public:
    void setCancelEnabled(bool enabled);
    bool cancelEnabled() const;
    // A line above everything else that tells a first-time user what the dialog needs and why
    // (object name "FirstRunNote").
    void showFirstRunNote(const QString& text);

  protected:
    DialogBase(QWidget* parent, const QString& caption);

    void reject() override;
    void showEvent(QShowEvent* event) override;

    // Children named as the program's controls are, so tests and help texts can find them.
    QLabel* label(const char* name, const QString& text, bool wrapped = false);
    QLineEdit* textBox(const char* name, const QString& text = QString());
    QPushButton* button(const char* name, const QString& caption);
    QCheckBox* checkBox(const char* name, const QString& caption, bool checked);
    // The Cancel button; it closes the dialog without a change.
    QPushButton* makeCancelButton(const char* name);

  private:
    QPushButton* m_cancel = nullptr;
};

}  // namespace nimbrel
