// Puts the UTF-8 text of a file on the X clipboard of the display in DISPLAY, prints "ready"
// once it owns the clipboard, and serves the text until its standard input closes. Tests use it
// to paste text that typing through XTest would mangle (non-ASCII letters).
//
//   clipboard-owner TEXT-FILE
#include <unistd.h>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTextStream>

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

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&input] {
        char buffer[256];
        if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return QGuiApplication::exec();
}
