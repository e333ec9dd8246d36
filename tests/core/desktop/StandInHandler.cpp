// A stand-in for the program a desktop opens a URL with (a mail composer, a browser):
//
//   standin-handler ARGUMENTS...
//
// Appends one JSON line to the file named by STANDIN_RECORD: its program name and arguments,
// and the text of each file named in a "message='PATH'" part of an argument (Thunderbird's
// compose argument, whose body file the real program reads). With STANDIN_HOLD set it then
// stays, as a real composer does, until that file exists (at most a minute).
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const QString program = QFileInfo(arguments.takeFirst()).fileName();
    QJsonObject files;
    static const QRegularExpression messageFile(QStringLiteral("message='([^']*)'"));
    for (const QString& argument : arguments) {
        for (const QRegularExpressionMatch& match : messageFile.globalMatch(argument)) {
            QFile file(match.captured(1));
            files.insert(match.captured(1), file.open(QIODevice::ReadOnly)
                                                ? QString::fromUtf8(file.readAll())
                                                : QJsonValue(QJsonValue::Null));
        }
    }
    const QJsonObject record{{QStringLiteral("program"), program},
                             {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)},
                             {QStringLiteral("files"), files}};
    QFile out(qEnvironmentVariable("STANDIN_RECORD"));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append) ||
        out.write(QJsonDocument(record).toJson(QJsonDocument::Compact) + '\n') < 0) {
        return 4;
    }
    out.close();
    const QString hold = qEnvironmentVariable("STANDIN_HOLD");
    for (int i = 0; !hold.isEmpty() && !QFile::exists(hold) && i < 600; ++i) {
        QThread::msleep(100);
    }
    return 0;
}
