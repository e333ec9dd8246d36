// Puts the UTF-8 text of a file on the X clipboard of the display in DISPLAY, prints "ready"
// once it owns the clipboard and "served" each time another program has fetched the text, and
// serves it until its standard input closes. Tests use it to paste text that typing through
// XTest would mangle (non-ASCII letters).
//
//   clipboard-owner TEXT-FILE
#include "tests/support/QuitWhenInputCloses.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextStream>

using namespace nimbrel;

namespace {

// The text, telling the test when a paste has fetched it.
class ReportingText : public QMimeData {
  public:
    explicit ReportingText(const QString& text) { setText(text); }

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        QTextStream(stdout) << "served" << Qt::endl;
        return QMimeData::retrieveData(mimeType, type);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QFile file(arguments.value(1));
    if (arguments.size() != 2 || !file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "usage: clipboard-owner TEXT-FILE" << Qt::endl;
        return 2;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard owns the data from here on.
    clipboard->setMimeData(new ReportingText(QString::fromUtf8(file.readAll())));
    QTextStream(stdout) << (clipboard->ownsClipboard() ? "ready" : "not the owner") << Qt::endl;

    const QuitWhenInputCloses quitAtEnd;
    return QGuiApplication::exec();
}
