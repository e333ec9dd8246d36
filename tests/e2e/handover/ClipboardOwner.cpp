// Puts the UTF-8 text of a file on the X clipboard of the display in DISPLAY, prints "ready"
// once it owns the clipboard, and serves the text until its standard input closes. Tests use it
// to paste text that typing through XTest would mangle (non-ASCII letters).
//
//   clipboard-owner TEXT-FILE
#include "tests/support/QuitWhenInputCloses.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

using namespace nimbrel;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QFile file(arguments.value(1));
    if (arguments.size() != 2 || !file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "usage: clipboard-owner TEXT-FILE" << Qt::endl;
        return 2;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromUtf8(file.readAll()));
    QTextStream(stdout) << (clipboard->ownsClipboard() ? "ready" : "not the owner") << Qt::endl;

    const QuitWhenInputCloses quitAtEnd;
    return QGuiApplication::exec();
}
