/*
 * Words the error boxes and carries a failure's description up to the place that shows it.
 */
#include "platform/FailureReport.h"

namespace nimbrel {

// m_what is built from the member, not from the moved-from parameter; this needs m_description to
// stay declared first.
RuntimeFailure::RuntimeFailure(QString description)
    : m_description(std::move(description)), m_what(m_description.toStdString()) {}

QString failureText(const QString& description, const QString& routine, const QString& sentence) {
    return description + QStringLiteral(" error in the ") + routine +
           QStringLiteral(" routine.  ") + sentence;
}

void reportFailure(Prompts& prompts, const QString& description, const QString& routine,
                   const QString& sentence, PromptIcon icon) {
    prompts.messageBox(failureText(description, routine, sentence), programTitle(), icon,
                       PromptButtons::Ok);
}

}  // namespace nimbrel
