#pragma once

#include "platform/Prompts.h"

class QWidget;

namespace nimbrel {

// Prompts shown as real modal boxes and file dialogs. Each belongs to the window the user is
// working in (a dialog open over the main window, a nym wizard step), so that closing it gives
// that window the focus back; the given parent window serves when none of the program's windows
// is active.
class QtPrompts : public Prompts {
  public:
    explicit QtPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    PromptAnswer messageBox(const QString& text, const QString& title, PromptIcon icon,
                            PromptButtons buttons) override;
    std::optional<QString> inputBox(const QString& prompt, const QString& title,
                                    const QString& defaultText, bool masked) override;
    int choiceBox(const QString& text, const QString& title, PromptIcon icon,
                  const QStringList& buttons, int defaultButton, int escapeButton) override;
    std::optional<QString> openFileName(const FileDialogRequest& request) override;
    std::optional<QString> saveFileName(const FileDialogRequest& request) override;

  private:
    QWidget* owner() const;

    QWidget* m_parent;
};

// "Text Files (*.txt)|*.txt|All (*.*)|*.*" -> Qt's "Text Files (*.txt);;All (*.*)"; the
// descriptions stand for their patterns.
QStringList qtFileFilters(const QString& filter);

}  // namespace nimbrel
