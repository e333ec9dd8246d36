#pragma once

#include <QString>
#include <optional>

namespace nimbrel {

class MessageModel;
class Prompts;
struct AppState;

// The File menu's message import and export. Both dialogs propose the file name last chosen in
// any of the main window's file dialogs (AppState::DialogFileName) and remember the new choice.
// Cancel and any I/O error end the command without a message, leaving the body as it was.
class MessageFiles {
  public:
    MessageFiles(AppState& state, MessageModel& message, Prompts& prompts);

    // Reads a text file of at most MaxImportBytes into the body, each line ending in CRLF.
    void ImportMessage();
    // Writes the body and one CRLF to a text file.
    void ExportMessage();

    static constexpr qint64 MaxImportBytes = 30000;

  private:
    // The message file dialog; nullopt when cancelled.
    std::optional<QString> chooseFile(const QString& title, bool forSaving);

    AppState& m_state;
    MessageModel& m_message;
    Prompts& m_prompts;
};

// The lines of a text file as the body holds them: each line followed by CRLF, also the last
// one; "" for an empty text. Line breaks may be CRLF, LF or CR.
QString importedBodyText(const QString& fileText);

}  // namespace nimbrel
