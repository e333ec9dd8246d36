/*
 * Blocks the caller in a modal window until the user presses Resume. The controls are built once,
 * and ShowOs2Pause() can then be called again for each run.
 */
#include "gui/dialogs/PauseDialog.h"

#include "gui/dialogs/ButtonRow.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

PauseDialog::PauseDialog(QWidget* parent) : DialogBase(parent, QStringLiteral("OS/2 Pause")) {
    setObjectName(QStringLiteral("Form13"));
    QLabel* explanation =
        label("Label1",
              QStringLiteral("Pausing Nimbrel until PGP completes current activity.  "
                             "Click the Resume button to continue when processing in "
                             "the DOS box is complete."),
              true);
    QPushButton* resumeButton = button("Command1", QStringLiteral("Resume"));
    // Enter resumes too.
    resumeButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(buttonRow({}, {resumeButton}));

    // Closing a dialog hides it; it stays for the next run.
    connect(resumeButton, &QPushButton::clicked, this, &QDialog::accept);
    resize(380, sizeHint().height());
}

void PauseDialog::ShowOs2Pause() {
    // Runs a nested event loop, so the program keeps handling events while the caller waits here;
    // accept() ends it.
    exec();
}

}  // namespace nimbrel
