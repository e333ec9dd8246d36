/*
 * Runs the update of the remailer files from a dialog: it saves the typed addresses, starts the
 * fetch, and follows it through the progress and finished signals of m_update. A successful fetch
 * that also brought a key ring leads to a second step, queued on the event loop, in which the user
 * picks keys and m_keys adds them. Two flags steer the ending: m_cancelling marks a fetch the user
 * stopped, and m_offeringKeys keeps the window open during the key step. The input controls are
 * disabled during both steps, while Cancel stays enabled and goes through reject().
 */
#include "gui/dialogs/StatisticsUpdateDialog.h"

#include "core/remailers/RemailerKeys.h"
#include "core/remailers/StatisticsSources.h"
#include "gui/dialogs/ButtonRow.h"
#include "gui/dialogs/RemailerKeysDialog.h"
#include "platform/Prompts.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

namespace {

const QString Title = QStringLiteral("Update Remailer Statistics");

}  // namespace

StatisticsUpdateDialog::StatisticsUpdateDialog(AppState& state, MessageModel& message,
                                               SettingsStore& settings, Prompts& prompts,
                                               RemailerKeys& keys, QWidget* parent)
    : DialogBase(parent, Title),
      m_settings(settings),
      m_prompts(prompts),
      m_keys(keys),
      m_update(state, message, this) {
    setObjectName(QStringLiteral("StatisticsUpdate"));
    const StatisticsSources sources = ReadStatisticsSources(settings);
    QLabel* explanation = label(
        "Label1",
        QStringLiteral("Nimbrel fetches the remailers' capability list and statistics table "
                       "from a pinging service (http or https; through the SOCKS5 proxy of the "
                       "options when one is set) and replaces CPMAILERS.TXT and RMINFO.TXT once "
                       "both have arrived.  Both addresses may name the same page.  With the "
                       "address of the remailers' key ring, their keys are shown to you and the "
                       "ones you confirm are added to your key ring."),
        true);
    m_capabilitiesUrl = textBox("Text1", sources.capabilitiesUrl);
    m_statisticsUrl = textBox("Text2", sources.statisticsUrl);
    m_keyRingUrl = textBox("Text3", sources.keyRingUrl);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_status = label("Label4", QString(), true);
    m_updateButton = button("Command1", QStringLiteral("Update"));
    m_updateButton->setDefault(true);
    QPushButton* cancelButton = makeCancelButton("Command2");

    auto* addresses = new QFormLayout;
    addresses->addRow(label("Label2", QStringLiteral("Capability list:")), m_capabilitiesUrl);
    addresses->addRow(label("Label3", QStringLiteral("Statistics table:")), m_statisticsUrl);
    addresses->addRow(label("Label5", QStringLiteral("Key ring:")), m_keyRingUrl);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(addresses);
    layout->addWidget(m_progress);
    layout->addWidget(m_status);
    layout->addLayout(buttonRow({}, {m_updateButton, cancelButton}));

    // The signals are connected before any fetch can start, since only a click on Update starts
    // one.
    connect(m_updateButton, &QPushButton::clicked, this, &StatisticsUpdateDialog::onUpdateClicked);
    connect(&m_update, &StatisticsUpdate::progressChanged, this,
            &StatisticsUpdateDialog::onProgressChanged);
    connect(&m_update, &StatisticsUpdate::finished, this, &StatisticsUpdateDialog::onFinished);
    resize(560, sizeHint().height());
}

void StatisticsUpdateDialog::onUpdateClicked() {
    const StatisticsSources sources{m_capabilitiesUrl->text().trimmed(),
                                    m_statisticsUrl->text().trimmed(),
                                    m_keyRingUrl->text().trimmed()};
    // The addresses are saved before the fetch, so they are kept even when it fails or is
    // cancelled.
    WriteStatisticsSources(m_settings, sources);
    // The controls are disabled before start(), so if finished were emitted from inside start(),
    // the state onFinished sets would not be overwritten here.
    setFetching(true);
    m_status->setText(QStringLiteral("Fetching..."));
    m_update.start(sources, ConfiguredProxy(m_settings));
}

void StatisticsUpdateDialog::onProgressChanged(qint64 received, qint64 total) {
    if (total <= 0) {
        // Size not known yet: the bar moves without a figure.
        m_progress->setRange(0, 0);
        return;
    }
    // An earlier report without a total may have left the range at 0 to 0, Qt's busy display, so
    // the range is restored before a value is set.
    m_progress->setRange(0, 100);
    // The product is taken in 64 bits before the division: 30000 of 120000 bytes gives 25. The cap
    // holds the bar at 100 if more arrives than was announced.
    m_progress->setValue(int(std::min<qint64>(100, received * 100 / total)));
}

void StatisticsUpdateDialog::onFinished(bool updated, const QString& message) {
    setFetching(false);
    m_progress->setRange(0, 100);
    m_progress->setValue(updated ? 100 : 0);
    m_status->setText(message);
    // After a Cancel the outcome appears only in the status line, with no message box, and the
    // window stays open whatever the result. The flag is cleared so that the next fetch reports
    // normally.
    if (m_cancelling) {
        m_cancelling = false;
        return;
    }
    if (updated && !m_update.fetchedKeyRing().isEmpty()) {
        // The key step waits for gpg, PGP and the user: it runs once the network's signal has
        // returned, and the window stays as it is until the step ends.
        m_offeringKeys = true;
        // This undoes the enabling at the top of the method, so no new fetch can be started before
        // or during the key step.
        setFetching(true);
        // The lambda copies the message because the reference may be gone when the queued call
        // runs. With this as the context object, Qt drops the call if the dialog is destroyed
        // first. accept() closes the window however the key step ended.
        QMetaObject::invokeMethod(
            this,
            [this, message] {
                offerKeys(message);
                accept();
            },
            Qt::QueuedConnection);
        return;
    }
    m_prompts.messageBox(message, Title,
                         updated ? PromptIcon::Information : PromptIcon::Exclamation,
                         PromptButtons::Ok);
    // A failed update leaves the window open, so the addresses can be corrected and tried again.
    if (updated) {
        accept();
    }
}

void StatisticsUpdateDialog::offerKeys(const QString& updateMessage) {
    m_status->setText(QStringLiteral("Reading the remailer keys..."));
    QString report = updateMessage + QStringLiteral("  ");
    PromptIcon icon = PromptIcon::Information;
    // read() returns an empty string on success and otherwise the problem text. A problem here
    // does not undo the update: its message already opens the report, and only the icon changes.
    if (const QString problem = m_keys.read(m_update.fetchedKeyRing()); !problem.isEmpty()) {
        report += QStringLiteral("The remailer keys could not be read: ") + problem;
        icon = PromptIcon::Exclamation;
    } else {
        RemailerKeysDialog dialog(m_keys.keys(), updateMessage, m_keys.warning(), this);
        const QStringList chosen =
            dialog.exec() == QDialog::Accepted ? dialog.chosenFingerprints() : QStringList();
        // Cancel in the key dialog becomes an empty list, which still goes through add() so that
        // its message completes the report. The warning icon is used only when keys were chosen
        // and none was added.
        const RemailerKeys::Outcome outcome = m_keys.add(chosen);
        report += outcome.message;
        if (!outcome.added && !chosen.isEmpty()) {
            icon = PromptIcon::Exclamation;
        }
    }
    setFetching(false);
    m_status->setText(report);
    // m_offeringKeys is still set while this box is open, so reject() keeps doing nothing until
    // the user has closed it.
    m_prompts.messageBox(report, Title, icon, PromptButtons::Ok);
    m_offeringKeys = false;
}

// Cancel is left out here on purpose of reject(): it is the way to stop a running fetch.
void StatisticsUpdateDialog::setFetching(bool fetching) {
    m_updateButton->setEnabled(!fetching);
    m_capabilitiesUrl->setEnabled(!fetching);
    m_statisticsUrl->setEnabled(!fetching);
    m_keyRingUrl->setEnabled(!fetching);
}

void StatisticsUpdateDialog::reject() {
    if (m_offeringKeys) {
        // GnuPG or PGP is running for the key step, which ends by itself.
        return;
    }
    if (m_update.isRunning()) {
        // The first Cancel stops the fetch and keeps the window open to say so.
        m_cancelling = true;
        m_update.cancel();
        return;
    }
    DialogBase::reject();
}

}  // namespace nimbrel
