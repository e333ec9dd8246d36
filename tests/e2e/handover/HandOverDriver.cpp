// Runs one hand-over on the X display in DISPLAY with the program's real parts (the X11 window
// system, the desktop clipboard, TransferToMailer) over a message described by a JSON file:
//   {"mailerTitle": "...", "script": "...", "headers": [6 captions], "texts": [6 texts],
//    "body": "..."}
// It prints each message box text on a line of its own, then "done", and keeps serving the
// clipboard until its standard input closes.
//
//   handover-driver MESSAGE-FILE
#include "core/mail/HeaderLabels.h"
#include "core/mail/MailHandOver.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "gui/qt/QtClipboard.h"
#include "platform/DesktopLauncher.h"
#include "platform/x11/X11WindowSystem.h"
#include "tests/support/QuitWhenInputCloses.h"
#include "tests/support/ScriptedPrompts.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

using namespace nimbrel;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QFile file(arguments.value(1));
    if (arguments.size() != 2 || !file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "usage: handover-driver MESSAGE-FILE" << Qt::endl;
        return 2;
    }
    const QJsonObject description = QJsonDocument::fromJson(file.readAll()).object();

    AppState state;
    PlainMessage message;
    state.MailerWindowTitle = description.value(QStringLiteral("mailerTitle")).toString();
    state.TransferScript = description.value(QStringLiteral("script")).toString();
    const QJsonArray headers = description.value(QStringLiteral("headers")).toArray();
    const QJsonArray texts = description.value(QStringLiteral("texts")).toArray();
    for (int row = 1; row <= MessageModel::HeaderRowCount; ++row) {
        state.mailHeader(row) = headers.at(row - 1).toString();
        message.setHeaderText(row, texts.at(row - 1).toString());
    }
    ApplyHeaderLabels(message, state);
    message.setBodyText(description.value(QStringLiteral("body")).toString());

    QtClipboard clipboard;
    X11WindowSystem windows;
    ScriptedPrompts prompts;
    SystemDesktopLauncher desktop;
    MailHandOver handOver({state, message, clipboard, windows, prompts, desktop});
    handOver.TransferToMailer();

    QTextStream out(stdout);
    for (const QString& text : prompts.messageTexts()) {
        out << text << '\n';
    }
    out << "done" << Qt::endl;

    const QuitWhenInputCloses quitAtEnd;
    return QGuiApplication::exec();
}
