/*
 * Builds the About window as a column of text lines, with a read-only key box that floats over the
 * middle ones. A click on a credit line fills the box with that contributor's key, places it,
 * shows it and gives it the focus. The box is hidden again by a click on the description line or
 * the bare background, by a key that types a character, or by a double click inside it. Since no
 * layout manages the box, its place is worked out from the texts it covers, both when it is shown
 * and whenever the window changes size.
 */
#include "gui/dialogs/AboutDialog.h"

#include "core/state/ProgramConstants.h"
#include "core/text/BodyText.h"
#include "gui/dialogs/ButtonRow.h"
#include "gui/dialogs/PgpCommandLineWindow.h"
#include "gui/qt/ClickableLabel.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nimbrel {

namespace {

// The contributors' public keys as PGP 2.6.2 exported them, each line ending in CRLF.
const QString FirstContributorKey = QStringLiteral(
    "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n"
    "Version: 2.6.2\r\n"
    "\r\n"
    "mQCNAzBraU4AAAEEALbh7JwSay3mVm9Kn0Lkl+JL0A8eOA/DOFLgjuZAvlikTctq\r\n"
    "1z/WZ3QQzXUX4NKhUZOU/gLpFjDqVO99j2OCuea49drWQUG+VQXNZDDWpIGvl7W7\r\n"
    "YZ28BJjBS3xt+OkMAhvMV3lCmLJhxJQG6tApsJ8gQW+9Hm0BsYPekL2QFnAxAAUR\r\n"
    "tClUb21hcyBWZXJsYWluZSA8dHZlcmxhaW5lQHJlbWFpbC5leGFtcGxlPg==\r\n"
    "=zC1n\r\n"
    "-----END PGP PUBLIC KEY BLOCK-----\r\n");

const QString SecondContributorKey = QStringLiteral(
    "-----BEGIN PGP PUBLIC KEY BLOCK-----\r\n"
    "Version: 2.6.2\r\n"
    "\r\n"
    "mQBtAzEU9BUAAAEDAMZxdyh582iv/NTLSAWFhTbIvgfDtCOEcBMuJcauJ3lowtMz\r\n"
    "YeIWZcsqflfhVJiexMxdZWfbWJkPYdkVddsJwVgVnRhqd84T03fHeVP3cElrNwws\r\n"
    "aZND73Q8GTTeMARf3wAFEbQgSm9uIEhhbHZvcnNlbiA8am9uaEBtaXguZXhhbXBs\r\n"
    "ZT4=\r\n"
    "=vDTv\r\n"
    "-----END PGP PUBLIC KEY BLOCK-----\r\n");

// Takes the QFont setter to apply, such as setBold. The widget's font is copied, changed and set
// again, so its family and size stay as they were.
void emphasise(QWidget* text, void (QFont::*style)(bool)) {
    QFont font = text->font();
    (font.*style)(true);
    text->setFont(font);
}

// Wide enough for a line of radix-64 key data in the key box.
constexpr int KeyBoxColumns = 68;

}  // namespace

// The command line window is only borrowed: it is not made a child of this dialog and may be null,
// which is checked when the version line is clicked.
AboutDialog::AboutDialog(PgpCommandLineWindow* commandLine, QWidget* parent)
    : QDialog(parent), m_commandLine(commandLine) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About Nimbrel"));
    setModal(true);

    ClickableLabel* versionLine = clickableLabel(
        "Label1", QStringLiteral("Your mail is nobody else's business.  ") + ProgramVersionTitle() +
                      QStringLiteral(", released 12 May 1997"));
    ClickableLabel* descriptionLine = clickableLabel(
        "Label9", QStringLiteral("Nimbrel is as an anonymous remailer/PGP utility for Windows "
                                 "e-mail, that helps to keep your communications private."));
    ClickableLabel* sendingText = clickableLabel(
        "Label2", QStringLiteral("Messages can be sent directly through an SMTP mail server, or "
                                 "composed here and transferred into your full e-mail "
                                 "application."));
    ClickableLabel* documentationText = clickableLabel(
        "Label3", QStringLiteral("See the NIMBREL.TXT file (choose the Information command in the "
                                 "Help menu) for details on using this program."));
    ClickableLabel* licenceText = clickableLabel(
        "Label4", QStringLiteral("Nimbrel is free for private and non-commercial use and comes "
                                 "with no warranty of any kind.  Questions and comments: ") +
                      FeedbackAddress());
    ClickableLabel* downloadText =
        clickableLabel("Label6", QStringLiteral("Current versions can be downloaded from "
                                                "http://www.nimbrel.example.org/"));
    ClickableLabel* fingerprintText = clickableLabel(
        "Label7", QStringLiteral("Author's key fingerprint = "
                                 "5C 0E 93 A1 47 D2 6B 18  F4 2A 7E 91 0C 3D B6 55"));
    ClickableLabel* mottoText = clickableLabel(
        "Label5", QStringLiteral("Strong cryptography lets a sealed letter stay sealed."));
    ClickableLabel* firstCredit = clickableLabel(
        "Label10", QStringLiteral("Thanks to Tomas Verlaine for testing remailer chains "
                                  "(click here for his public key)"));
    ClickableLabel* secondCredit = clickableLabel(
        "Label8", QStringLiteral("Thanks to Jon Halvorsen for his help with the nym server "
                                 "(click here for his public key)"));

    emphasise(versionLine, &QFont::setBold);
    emphasise(mottoText, &QFont::setItalic);

    // The box is a child of the dialog but is never added to the layout below; that is what lets
    // it lie over the texts instead of pushing them apart.
    m_keyBox = new QPlainTextEdit(this);
    m_keyBox->setObjectName(QStringLiteral("Text1"));
    // The fixed font keeps the key's lines equally long, and must be set before the width is
    // measured from it at the end of the constructor.
    m_keyBox->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_keyBox->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_keyBox->setReadOnly(true);
    m_keyBox->hide();
    // Both need the filter: a scrolling text widget gets its mouse events through the viewport,
    // but key presses come to the widget itself.
    m_keyBox->installEventFilter(this);
    m_keyBox->viewport()->installEventFilter(this);
    // These two texts mark the upper and lower edge of the key box. They must keep their order in
    // the layout; the box covers them and the four texts between them.
    m_keyBoxTop = sendingText;
    m_keyBoxBottom = mottoText;

    auto* okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("Command1"));
    okButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    // The order of this list is the order on screen, and it differs from the numbers in the object
    // names.
    for (QWidget* text : {versionLine, descriptionLine, sendingText, documentationText, licenceText,
                          downloadText, fingerprintText, mottoText, firstCredit, secondCredit}) {
        layout->addWidget(text);
    }
    layout->addLayout(buttonRow({}, {okButton}));

    // The clickable lines show that they are.
    for (QWidget* link : {versionLine, firstCredit, secondCredit}) {
        link->setCursor(Qt::PointingHandCursor);
    }
    connect(versionLine, &ClickableLabel::clicked, this, [this] {
        // The window runs modally on top, and this dialog is still open when it returns.
        if (m_commandLine != nullptr) {
            m_commandLine->exec();
        }
    });
    // The description line lies above the key box and the credit lines below it, so they can still
    // be clicked while a key is shown; clicking the other credit line swaps the key.
    connect(descriptionLine, &ClickableLabel::clicked, this, &AboutDialog::hideKeyBlock);
    connect(firstCredit, &ClickableLabel::clicked, this,
            [this] { showKeyBlock(FirstContributorKey); });
    connect(secondCredit, &ClickableLabel::clicked, this,
            [this] { showKeyBlock(SecondContributorKey); });
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);

    // The key data lines are 64 characters long, so 68 columns leave a little room beside them. In
    // a fixed font the width of 'M' stands for every letter.
    const int keyBoxWidth =
        m_keyBox->fontMetrics().horizontalAdvance(QString(KeyBoxColumns, QLatin1Char('M')));
    // The left margin is counted twice, for both sides, because the box is as wide as the texts
    // between the margins.
    setMinimumWidth(keyBoxWidth + 2 * layout->contentsMargins().left());
}

// The dialog is the label's parent and deletes it. Word wrap lets the long texts follow the
// window's width.
ClickableLabel* AboutDialog::clickableLabel(const char* name, const QString& text) {
    auto* label = new ClickableLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

void AboutDialog::showKeyBlock(const QString& block) {
    // The stored key has CRLF line ends, while the text document wants one break character per
    // line.
    m_keyBox->setPlainText(crlfToDocument(block));
    // Placed before it is shown, so the box does not appear at an old position first. Raising it
    // puts it above the labels, and with the focus its key presses reach the event filter.
    placeKeyBox();
    m_keyBox->show();
    m_keyBox->raise();
    m_keyBox->setFocus();
}

void AboutDialog::hideKeyBlock() {
    m_keyBox->hide();
}

void AboutDialog::placeKeyBox() {
    const QRect top = m_keyBoxTop->geometry();
    // Both texts are children of the dialog, so their rectangles share its coordinates. The union
    // spans everything between: texts at y 60 to 99 and 260 to 279 give a box from 60 to 279.
    m_keyBox->setGeometry(top.united(m_keyBoxBottom->geometry()));
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    const bool inKeyBox = watched == m_keyBox || watched == m_keyBox->viewport();
    // The event's type is tested before the cast, which is valid for key events only. Single
    // clicks are let through, so text in the box can still be selected.
    if (inKeyBox && (event->type() == QEvent::MouseButtonDblClick ||
                     (event->type() == QEvent::KeyPress &&
                      !static_cast<QKeyEvent*>(event)->text().isEmpty()))) {
        hideKeyBlock();
        // The event ends here, so pressing Enter in the key box only hides the box and does not
        // also press the default OK button.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// A key that types a character hides the key box; a lone Shift or an arrow key does not.
void AboutDialog::keyPressEvent(QKeyEvent* event) {
    if (!event->text().isEmpty()) {
        hideKeyBlock();
    }
    // Unlike in the event filter, the key is still passed on, so Enter and Escape keep their usual
    // effect on the dialog.
    QDialog::keyPressEvent(event);
}

void AboutDialog::mousePressEvent(QMouseEvent* event) {
    // Clicks on the texts reach the window too; only the bare background hides the key box.
    if (childAt(event->position().toPoint()) == nullptr) {
        hideKeyBlock();
    }
    QDialog::mousePressEvent(event);
}

void AboutDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The texts move and wrap anew with the window's width, so the box is fitted to them again,
    // even while it is hidden.
    placeKeyBox();
}

}  // namespace nimbrel
