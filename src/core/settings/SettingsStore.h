#pragma once

#include "platform/ProfileFile.h"

#include <QList>
#include <QString>
#include <memory>
#include <utility>

namespace nimbrel {

class Prompts;
struct AppState;

// Reads and writes NIMBREL.INI (the file at AppState::SettingsFilePath). The file is parsed
// once and kept, so the many reads of a start-up cost one reading of the file; every write
// still goes to the file at once, and a file changed by someone else is read again.
class SettingsStore {
  public:
    SettingsStore(AppState& state, Prompts& prompts);

    // The stored value, "" when absent; at most 126 characters. Never fails visibly.
    QString ReadSetting(const QString& section, const QString& key) const;
    // Stores the value; on failure shows "Bad WritePrivateProfileString key=value" and returns.
    void WriteSetting(const QString& section, const QString& key, const QString& value);

    // Only the exact text "true" is on.
    bool ReadFlag(const QString& section, const QString& key) const;
    // "true" when on, "" when off, as menu option flags are stored.
    void WriteFlag(const QString& section, const QString& key, bool on);

    // Writes from now on are held in memory (reads see them) until CommitWrites() stores them
    // in one replace of the file, for a run of many writes such as start-up's defaults.
    void HoldWrites();
    // Stores the held writes and ends holding. When the file cannot be replaced, each held
    // write is reported as WriteSetting reports a failed one.
    void CommitWrites();

  private:
    CachedProfileFile& file() const;
    void reportFailedWrite(const QString& key, const QString& value);

    AppState& m_state;
    Prompts& m_prompts;
    mutable std::unique_ptr<CachedProfileFile> m_file;
    // key=value of each held write, for the report of a failed commit.
    QList<std::pair<QString, QString>> m_heldWrites;
    bool m_holding = false;
};

// The leading decimal number of a text ("2.5s" -> 2.5); 0 when it starts with none.
double LeadingNumber(const QString& text);

}  // namespace nimbrel
