/*
 * Edits the four browser settings held in AppState and writes the changed ones to the settings
 * store. The boxes are filled from the state on opening, and OK compares them with that same
 * state, so an untouched box causes no write. State and store are updated side by side, which
 * keeps the running program and the saved settings in step. Cancelling reaches neither of them.
 * Help opens a topic and leaves the dialog as it is.
 */
#include "gui/dialogs/BrowserOptionsDialog.h"

#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsStore.h"
#include "core/state/AppState.h"
#include "gui/dialogs/ButtonRow.h"
#include "platform/HelpViewer.h"
#include "platform/ProgramPaths.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

BrowserOptionsDialog::BrowserOptionsDialog(AppState& state, SettingsStore& settings,
                                           HelpViewer& help, QWidget* parent)
    : DialogBase(parent, QStringLiteral("Web Browser Options")),
      m_state(state),
      m_settings(settings),
      m_help(help) {
    setObjectName(QStringLiteral("Form15"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label(
        "Label16",
        QStringLiteral("Nimbrel can work with your Web browser to display information about PGP "
                       "and other privacy resources, access key servers, and download the latest "
                       "versions of PGP and Nimbrel.  Click the Help button for more "
                       "information."),
        true));

    // Each box with its caption above and its explanation below.
    const auto addBox = [this, layout](const char* captionName, const QString& caption,
                                       const char* boxName, const QString& value,
                                       const char* explanationName, const QString& explanation) {
        // The three widgets go into the vertical layout in the order of these calls, so the order
        // of the addBox calls below is the order on the screen.
        layout->addWidget(label(captionName, caption));
        QLineEdit* box = textBox(boxName, value);
        layout->addWidget(box);
        layout->addWidget(label(explanationName, explanation, true));
        // The box is returned so that its member can be set; onOkClicked reads the boxes through
        // those members.
        return box;
    };
    // The opening values come from the AppState fields that onOkClicked compares with. A box
    // filled from another field would look changed and be stored without an edit.
    m_browserPath =
        addBox("Label1", QStringLiteral("Web browser path:"), "Text1", state.BrowserPath, "Label2",
               QStringLiteral("Enter the full path of the Web browser you use."));
    m_browserString =
        addBox("Label3", QStringLiteral("Browser window search string:"), "Text2",
               state.BrowserString, "Label4",
               QStringLiteral("Enter the text at the start of the browser's main window "
                              "title.  For Netscape this is \"Netscape - [\"."));
    m_urlStart =
        addBox("Label5", QStringLiteral("Key sequence to prompt for URL:"), "Text3", state.UrlStart,
               "Label6",
               QStringLiteral("Enter the keys that make the browser ask for a Web address.  "
                              "For Netscape this is ^l (Ctrl+L)."));
    m_urlEnd = addBox("Label7", QStringLiteral("Key sequence to get URL:"), "Text4", state.UrlEnd,
                      "Label8",
                      QStringLiteral("Enter the keys that make the browser load the address just "
                                     "typed.  For Netscape this is ~ (Enter)."));

    layout->addWidget(label("Label9", QStringLiteral("Special keys for key sequences:")));
    auto* notation = new QGridLayout;
    // Names and texts are matched by index: Label12, at index 2, gets the line about the Shift
    // key. Both arrays and the loop bound of 6 must change together when a line is added or
    // removed.
    const char* const notationNames[] = {"Label10", "Label11", "Label12",
                                         "Label13", "Label14", "Label15"};
    const QString notationTexts[] = {
        QStringLiteral("For the Ctrl key use a ^"),
        QStringLiteral("For the Alt key use a %"),
        QStringLiteral("For the Shift key use a +"),
        QStringLiteral("For a tab use {TAB}"),
        QStringLiteral("For a return/enter use ~"),
        QStringLiteral("For keys to be held down at the same time, enclose them with ( )"),
    };
    for (int k = 0; k < 6; ++k) {
        // Two columns; the long last line takes the whole row.
        const int columns = k == 5 ? 2 : 1;
        notation->addWidget(label(notationNames[k], notationTexts[k], true), k / 2, k % 2, 1,
                            columns);
    }
    layout->addLayout(notation);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);

    QPushButton* okButton = button("Command2", QStringLiteral("OK"));
    okButton->setDefault(true);
    // makeCancelButton also registers the button with DialogBase, whose reject() closes the dialog
    // only while that button is enabled.
    QPushButton* cancelButton = makeCancelButton("Command3");
    QPushButton* helpButton = button("Command1", QStringLiteral("Help"));
    layout->addLayout(buttonRow({helpButton}, {okButton, cancelButton}));
    // Connected to the handler rather than to accept(), since the boxes must be stored before the
    // dialog closes.
    connect(okButton, &QPushButton::clicked, this, &BrowserOptionsDialog::onOkClicked);
    connect(helpButton, &QPushButton::clicked, this, &BrowserOptionsDialog::onHelpClicked);
    resize(520, sizeHint().height());
}

void BrowserOptionsDialog::onOkClicked() {
    // Ties each box to the state member it edits, by pointer to member, and to its key in the
    // store. A further setting needs a row here and an addBox call above. The key isn't always
    // spelled like the member: UrlStart is stored as URLStart, so one can't be derived from the
    // other.
    const struct {
        QLineEdit* box;
        QString AppState::*value;
        const char* key;
    } boxes[] = {
        {m_browserPath, &AppState::BrowserPath, "BrowserPath"},
        {m_browserString, &AppState::BrowserString, "BrowserString"},
        {m_urlStart, &AppState::UrlStart, "URLStart"},
        {m_urlEnd, &AppState::UrlEnd, "URLEnd"},
    };
    for (const auto& entry : boxes) {
        const QString text = entry.box->text();
        // If only the path was edited, the loop makes one WriteSetting call, for BrowserPath.
        // Emptying a box that held text counts as a change too and stores an empty text.
        if (text != m_state.*entry.value) {
            // The member pointer picks the field of this row, so one loop serves all four
            // settings.
            m_state.*entry.value = text;
            m_settings.WriteSetting(SettingsSection::WebInfo, QLatin1String(entry.key), text);
        }
    }
    // Reached whether or not something changed, so OK closes the dialog in both cases.
    accept();
}

void BrowserOptionsDialog::onHelpClicked() {
    // The path is put together at each click from the program directory in the state. HelpContext
    // selects this dialog's topic in the help file.
    m_help.showHelp(joinPath(m_state.ProgramDirectory, QStringLiteral("NIMBREL.HLP")),
                    HelpCommand::Context, HelpContext);
}

}  // namespace nimbrel
