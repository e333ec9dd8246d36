/*
 * Passes settings reads and writes to one cached profile file and reports failed writes to the
 * user. HoldWrites() and CommitWrites() bracket a run of writes; in between, each accepted write
 * is also noted in m_heldWrites, so that a failed commit can name them all. LeadingNumber() stands
 * alone and uses no store.
 */
#include "core/settings/SettingsStore.h"

#include "core/state/AppState.h"
#include "platform/Prompts.h"

namespace nimbrel {

SettingsStore::SettingsStore(AppState& state, Prompts& prompts)
    : m_state(state), m_prompts(prompts) {}

CachedProfileFile& SettingsStore::file() const {
    // The cache is tied to one path and is rebuilt when SettingsFilePath changes. Held writes
    // belong to the file object, so the path must stay the same from HoldWrites() to
    // CommitWrites().
    if (!m_file || m_file->filePath() != m_state.SettingsFilePath) {
        m_file = std::make_unique<CachedProfileFile>(m_state.SettingsFilePath);
    }
    return *m_file;
}

QString SettingsStore::ReadSetting(const QString& section, const QString& key) const {
    return file().readString(section, key, QString(), ProfileFile::ReadBufferSize);
}

void SettingsStore::WriteSetting(const QString& section, const QString& key, const QString& value) {
    if (!file().writeString(section, key, value)) {
        reportFailedWrite(key, value);
    } else if (m_holding) {
        // Only accepted writes are noted; a refused one has just been reported and would otherwise
        // be reported again at commit.
        m_heldWrites.append({key, value});
    }
}

void SettingsStore::reportFailedWrite(const QString& key, const QString& value) {
    m_prompts.messageBox(
        QStringLiteral("Bad WritePrivateProfileString ") + key + QLatin1Char('=') + value,
        programTitle(), PromptIcon::None, PromptButtons::Ok);
}

void SettingsStore::HoldWrites() {
    file().holdWrites();
    m_holding = true;
}

void SettingsStore::CommitWrites() {
    if (!m_holding) {
        return;
    }
    m_holding = false;
    // Emptying the list before the commit keeps these entries out of the next run, even when the
    // commit fails.
    const QList<std::pair<QString, QString>> held = std::exchange(m_heldWrites, {});
    if (!file().commitHeldWrites()) {
        for (const auto& [key, value] : held) {
            reportFailedWrite(key, value);
        }
    }
}

bool SettingsStore::ReadFlag(const QString& section, const QString& key) const {
    return ReadSetting(section, key) == QLatin1String("true");
}

void SettingsStore::WriteFlag(const QString& section, const QString& key, bool on) {
    WriteSetting(section, key, on ? QStringLiteral("true") : QString());
}

// For " -2.5s", start is 1 and the scan stops at 5, so "-2.5" is converted. Exponents are not
// scanned: "1e3" gives 1. A lone sign or point has no digit and gives 0.
double LeadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        ++i;
    }
    const auto isDigit = [&text](qsizetype at) {
        return at < text.size() && text.at(at) >= QLatin1Char('0') &&
               text.at(at) <= QLatin1Char('9');
    };
    bool anyDigit = false;
    while (isDigit(i)) {
        ++i;
        anyDigit = true;
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            anyDigit = true;
        }
    }
    if (!anyDigit) {
        return 0;
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    return ok ? value : 0;
}

}  // namespace nimbrel
