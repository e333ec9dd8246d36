#pragma once

#include "platform/Prompts.h"

#include <QString>
#include <exception>
#include <string>

namespace nimbrel {

// A run-time failure inside a command. Commands let it travel to their single report point,
// where its description opens the error box ("File not found error in the load routine. ...").
class RuntimeFailure : public std::exception {
  public:
    explicit RuntimeFailure(QString description);
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

  private:
    QString m_description;
    std::string m_what;
};

// The code a cancelled file dialog reports; the command ends without a message.
inline constexpr int CancelledDialogCode = 32755;

// description + " error in the " + routine + " routine.  " + sentence
QString failureText(const QString& description, const QString& routine, const QString& sentence);

// Shows the failure box with the program's title and an OK button.
void reportFailure(Prompts& prompts, const QString& description, const QString& routine,
                   const QString& sentence, PromptIcon icon = PromptIcon::Exclamation);

}  // namespace nimbrel
