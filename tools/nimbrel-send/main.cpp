// nimbrel-send: the remailer engine of Nimbrel on the command line.
//
//   nimbrel-send [--home DIR] --to ADDRESS [--subject TEXT] [--type TYPE]
//                [--remailer ADDRESS | --chain ADDRESS,...] [--latent TIME] [--cutmarks TEXT]
//                [--replace-subject TEXT] [--encrypt | --no-encrypt] [--post]
//                [--password-file FILE] [--smtp-password-file FILE] [--stdout] [--preview]
//                [MESSAGE]
//
// Reads the message from MESSAGE or standard input and uses the settings file and data files of
// the program (--home as for nimbrel). Exits 0 when the message was sent or written.
#include "tools/nimbrel-send/SendOptions.h"
#include "tools/nimbrel-send/SendRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

using namespace nimbrel;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("nimbrel-send"));
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream errors(stderr);
    QString problem;
    const std::optional<SendOptions> options = ParseSendOptions(arguments, problem);
    if (!options) {
        if (arguments.contains(QStringLiteral("--help")) ||
            arguments.contains(QStringLiteral("-h"))) {
            QTextStream(stdout) << problem << Qt::endl;
            return 0;
        }
        errors << problem << Qt::endl;
        return 2;
    }
    QFile input;
    const bool opened =
        options->messageFile.isEmpty() || options->messageFile == QLatin1String("-")
            ? input.open(stdin, QIODevice::ReadOnly)
            : (input.setFileName(options->messageFile), input.open(QIODevice::ReadOnly));
    if (!opened) {
        errors << options->messageFile << ": " << input.errorString() << Qt::endl;
        return 1;
    }
    QFile output;
    if (!output.open(stdout, QIODevice::WriteOnly)) {
        errors << "standard output: " << output.errorString() << Qt::endl;
        return 1;
    }
    return RunSend(*options, arguments, input, output, errors);
}
