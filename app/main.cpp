#include <QApplication>
#include <QLabel>

#include "shell/ProgramConstants.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QLabel window(ProgramVersionTitle());
    window.setWindowTitle(ProgramVersionTitle());
    window.show();
    return QApplication::exec();
}
