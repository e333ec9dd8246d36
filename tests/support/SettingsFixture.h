#pragma once

#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "tests/support/ScriptedPrompts.h"

#include <QStringList>
#include <QTemporaryDir>

namespace nimbrel {

// A throwaway program directory whose settings file the store writes, for tests that check
// which keys a command stores.
struct SettingsFixture {
    QTemporaryDir directory;
    AppState state;
    ScriptedPrompts prompts;
    SettingsStore settings{state, prompts};

    SettingsFixture();

    // "Section/Key=value" for every key line of the settings file, in file order.
    QStringList storedKeys() const;
    // Writes a file into the program directory.
    void writeDataFile(const QString& name, const QByteArray& content) const;
};

}  // namespace nimbrel
