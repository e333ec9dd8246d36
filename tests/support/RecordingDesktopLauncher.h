#pragma once

#include "platform/DesktopLauncher.h"
#include "platform/FailureReport.h"

#include <QStringList>

namespace nimbrel {

// A desktop that records each program it is asked to start, with its arguments, and answers as
// the test sets it up: the program behind the mailto handler, and a failure to throw.
class RecordingDesktopLauncher : public DesktopLauncher {
  public:
    struct Launch {
        QString program;
        QStringList arguments;
    };
    QList<Launch> launches;
    QString handler;  // what schemeHandlerProgram answers
    QString failure;  // when not empty, launch throws it (after recording the launch)

    void launch(const QString& program, const QStringList& arguments) override {
        launches.append({program, arguments});
        if (!failure.isEmpty()) {
            throw RuntimeFailure(failure);
        }
    }
    QString schemeHandlerProgram(const QString&) override { return handler; }
};

}  // namespace nimbrel
