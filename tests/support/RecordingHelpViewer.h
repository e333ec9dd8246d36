#pragma once

#include "platform/HelpViewer.h"

#include <QList>

namespace nimbrel {

// A help viewer that only remembers what it was asked, for tests.
class RecordingHelpViewer : public HelpViewer {
  public:
    struct Request {
        QString helpFile;
        HelpCommand command;
        int context;
    };
    QList<Request> requests;

    void showHelp(const QString& helpFile, HelpCommand command, int context = 0) override {
        requests.append({helpFile, command, context});
    }
};

}  // namespace nimbrel
