/*
 * Builds a desktop entry and a list of default handlers as text, then makes the two folders and
 * writes one file into each.
 */
#include "tests/support/DesktopHandlers.h"

#include "tests/support/ToolRun.h"

#include <QDir>

namespace nimbrel {

bool registerSchemeHandler(const QString& configHome, const QString& dataHome, const QString& entry,
                           const QString& exec, const QStringList& schemes) {
    // One pass fills both texts: for "mailto", types gains "x-scheme-handler/mailto;" and defaults
    // a line that maps the same type to entry.
    QString types;
    QString defaults = QStringLiteral("[Default Applications]\n");
    for (const QString& scheme : schemes) {
        types += QStringLiteral("x-scheme-handler/") + scheme + QLatin1Char(';');
        defaults += QStringLiteral("x-scheme-handler/") + scheme + QLatin1Char('=') + entry +
                    QLatin1Char('\n');
    }
    const QString applications = QDir(dataHome).filePath(QStringLiteral("applications"));
    const QString desktopEntry = QStringLiteral("[Desktop Entry]\nType=Application\nName=") +
                                 entry + QStringLiteral("\nExec=") + exec +
                                 QStringLiteral("\nMimeType=") + types + QLatin1Char('\n');
    // The chain stops at the first failure, so mimeapps.list is not written when the entry it
    // names could not be.
    return QDir().mkpath(applications) && QDir().mkpath(configHome) &&
           writeFileBytes(QDir(applications).filePath(entry), desktopEntry.toUtf8()) &&
           writeFileBytes(QDir(configHome).filePath(QStringLiteral("mimeapps.list")),
                          defaults.toUtf8());
}

}  // namespace nimbrel
