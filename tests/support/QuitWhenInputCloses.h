#pragma once

#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>

namespace nimbrel {

// Helper programs of the tests stay up, serving the clipboard they own, until the test closes
// their standard input; then the application's event loop ends.
class QuitWhenInputCloses {
  public:
    QuitWhenInputCloses() {
        QObject::connect(&m_input, &QSocketNotifier::activated, &m_input, [this] {
            char buffer[256];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                m_input.setEnabled(false);
                QCoreApplication::quit();
            }
        });
    }

  private:
    QSocketNotifier m_input{STDIN_FILENO, QSocketNotifier::Read};
};

}  // namespace nimbrel
