/*
 * Builds the Web menu from the lines of a text file and finds the address behind a chosen item.
 * The menu keeps captions only: a choice reads the file again and looks the address up by the
 * item's caption, so an edited address takes effect without rebuilding the menu. A failed read
 * goes to the caller while the menu is being built, but is reported to the user when an item is
 * chosen.
 */
#include "core/web/WebPages.h"

#include "core/state/AppState.h"
#include "platform/ProgramPaths.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QTextStream>

namespace nimbrel {

namespace {

const QString Separator = QStringLiteral("-");

}  // namespace

QStringList WebMenuCaptions(const QStringList& lines) {
    QStringList captions;
    for (const QString& line : lines) {
        // Only a line that is exactly "-" is a separator; "-,x" goes to the next branch as an
        // item.
        if (line == Separator) {
            captions.append(Separator);
        } else if (const qsizetype comma = line.indexOf(QLatin1Char(',')); comma >= 0) {
            captions.append(line.left(comma));
        }
    }
    return captions;
}

QString WebPageAddress(const QStringList& lines, const QString& caption) {
    for (const QString& line : lines) {
        const qsizetype comma = line.indexOf(QLatin1Char(','));
        if (comma >= 0 && line.contains(caption)) {
            // Just the first comma divides the line, so "News,a,b" gives the address "a,b".
            return line.mid(comma + 1);
        }
    }
    return QString();
}

QStringList ReadWebPageList(const QString& programDirectory) {
    QFile file(joinPath(programDirectory, WebPageListFileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // The open has already failed here; whether the file exists only selects the message.
        throw RuntimeFailure(file.exists() ? QStringLiteral("Permission denied")
                                           : QStringLiteral("File not found"));
    }
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd()) {
        lines.append(in.readLine());
    }
    return lines;
}

WebPages::WebPages(const Services& services) : m_services(services) {}

void WebPages::LoadWebMenu() {
    // The file is read before any item is touched, so a failed read leaves the menu as it was.
    const QStringList captions =
        WebMenuCaptions(ReadWebPageList(m_services.state.ProgramDirectory));
    WebMenuItems& menu = m_services.menu;
    for (int i = 1; i <= int(captions.size()); ++i) {
        // Captions count from 0 and items from 1. With one item and three captions, item 1 is
        // renamed and items 2 and 3 are added.
        if (i <= menu.webItemCount()) {
            menu.setWebItemCaption(i, captions.at(i - 1));
        } else {
            menu.addWebItem(captions.at(i - 1));
        }
    }
    // Element 1 cannot go; without a page it would offer its design caption.
    menu.setWebItemVisible(1, !captions.isEmpty());
}

void WebPages::openWebItem(int index) {
    QStringList lines;
    try {
        lines = ReadWebPageList(m_services.state.ProgramDirectory);
    } catch (const RuntimeFailure& failure) {
        reportFailure(m_services.prompts, failure.description(), QStringLiteral("Web"),
                      QStringLiteral("Couldn't load ") + WebPageListFileName +
                          QStringLiteral(".  Is it in the same directory as Nimbrel?"));
        return;
    }
    const QString caption = m_services.menu.webItemCaption(index);
    // Neither caption can identify a page, so the choice is ignored without a message.
    if (caption.isEmpty() || caption == Separator) {
        return;
    }
    const QString address = WebPageAddress(lines, caption);
    if (!address.isEmpty()) {
        LaunchBrowser(address);
    }
}

}  // namespace nimbrel
