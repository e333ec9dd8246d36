#pragma once

#include <QString>

namespace nimbrel {

// What the help viewer is asked to show: the contents topic, or one topic by its context number.
enum class HelpCommand { Context = 1, Contents = 3 };

// Starts the program's help viewer on a help file.
class HelpViewer {
  public:
    virtual ~HelpViewer() = default;
    // context is used with HelpCommand::Context only.
    virtual void showHelp(const QString& helpFile, HelpCommand command, int context = 0) = 0;
};

}  // namespace nimbrel
