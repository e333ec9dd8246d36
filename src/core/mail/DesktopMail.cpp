/*
 * Hands a message to the desktop's mail program through its command line. The fields become one
 * mailto address, which is launched if it fits into a single argument. If it does not, a mail
 * program recognised by its file name gets the headers as an argument and the body in a temporary
 * file; with other programs the user is told that the message is too long. Body files stay after
 * the hand-over, until the object that wrote them is destroyed.
 */
#include "core/mail/DesktopMail.h"

#include "core/mail/HeaderFields.h"
#include "core/state/MessageModel.h"
#include "platform/DesktopLauncher.h"
#include "platform/FailureReport.h"
#include "platform/FileWipe.h"
#include "platform/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

namespace nimbrel {

namespace {

const QString Composer = QStringLiteral("xdg-email");

// Encodes the UTF-8 bytes, leaving only letters, digits and - . _ ~ as they are. A comma becomes
// %2C and an ampersand %26, so no value can be taken for a separator in either argument form.
QString encoded(const QString& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString withUnixLineEnds(QString text) {
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

}  // namespace

DesktopMailFields DesktopMailFields::fromMessage(const MessageModel& message) {
    return {FindHeaderField(message, HeaderKind::To), FindHeaderField(message, HeaderKind::Cc),
            FindHeaderField(message, HeaderKind::Bcc),
            FindHeaderField(message, HeaderKind::Subject), message.bodyText()};
}

QString mailtoUri(const DesktopMailFields& fields) {
    const std::pair<const char*, const QString*> parts[] = {
        {"to", &fields.to},           {"cc", &fields.cc},     {"bcc", &fields.bcc},
        {"subject", &fields.subject}, {"body", &fields.body},
    };
    QString uri = QStringLiteral("mailto:");
    // Only the first field present gets the question mark. With just a recipient and a subject the
    // result is mailto:?to=a%40x.org&subject=Hi.
    QChar separator = QLatin1Char('?');
    for (const auto& [name, value] : parts) {
        if (value->isEmpty()) {
            continue;
        }
        uri += separator + QLatin1String(name) + QLatin1Char('=') + encoded(*value);
        separator = QLatin1Char('&');
    }
    return uri;
}

QString thunderbirdComposeArgument(const DesktopMailFields& fields, const QString& bodyFile) {
    QStringList parts;
    const std::pair<const char*, const QString*> headers[] = {
        {"to", &fields.to}, {"cc", &fields.cc}, {"bcc", &fields.bcc}, {"subject", &fields.subject}};
    for (const auto& [name, value] : headers) {
        if (!value->isEmpty()) {
            parts.append(QLatin1String(name) + QLatin1Char('=') + encoded(*value));
        }
    }
    // The body itself is not part of this argument, only the path of its file, which goes in
    // unencoded between single quotes.
    parts.append(QStringLiteral("message='") + bodyFile + QLatin1Char('\''));
    return parts.join(QLatin1Char(','));
}

bool takesBodyFile(const QString& program) {
    // Only the file name counts, not the folders before it, and case matters. An empty program
    // name gives false.
    const QString name = QFileInfo(program).fileName();
    return name.contains(QLatin1String("thunderbird")) || name.contains(QLatin1String("icedove"));
}

DesktopMailHandOver::DesktopMailHandOver(DesktopLauncher& launcher, Prompts& prompts)
    : m_launcher(launcher), m_prompts(prompts) {}

DesktopMailHandOver::~DesktopMailHandOver() {
    if (!m_bodyFolder) {
        return;
    }
    const QDir folder(m_bodyFolder->path());
    for (const QString& name : folder.entryList(QDir::Files)) {
        wipeFile(QFile::encodeName(folder.filePath(name)).constData());
    }
}

void DesktopMailHandOver::handOver(const DesktopMailFields& fields) {
    const QString uri = mailtoUri(fields);
    // Measured after encoding, which can triple the size: 50,000 Cyrillic letters are 100,000
    // bytes of UTF-8 and 300,000 bytes here.
    if (uri.toUtf8().size() <= LongestArgumentBytes) {
        m_launcher.launch(Composer, {uri});
        return;
    }
    const QString composer = m_launcher.schemeHandlerProgram(QStringLiteral("mailto"));
    if (takesBodyFile(composer)) {
        // The body file is written while the arguments are built, so if that throws, no program is
        // started.
        m_launcher.launch(composer,
                          {QStringLiteral("-compose"),
                           thunderbirdComposeArgument(fields, writeBodyFile(fields.body))});
        return;
    }
    m_prompts.messageBox(
        QStringLiteral("The message is too long to hand to the desktop's mail program: it would "
                       "take %1 KB on its command line, which takes at most 128 KB.  Choose your "
                       "mail program's own record in Transfer options (it types the message "
                       "into its window), or send the message with Nimbrel.")
            .arg(uri.toUtf8().size() / 1024),
        programTitle(), PromptIcon::Exclamation, PromptButtons::Ok);
}

// The folder and the file are this user's alone (0700 and 0600): the body may be a plaintext.
QString DesktopMailHandOver::writeBodyFile(const QString& body) {
    // One folder, made at the first long message, serves all later ones; the counter gives each
    // body its own name, as NewOnly refuses a file that exists.
    if (!m_bodyFolder) {
        m_bodyFolder = std::make_unique<QTemporaryDir>();
    }
    if (!m_bodyFolder->isValid()) {
        throw RuntimeFailure(m_bodyFolder->errorString());
    }
    QString path = m_bodyFolder->filePath(QStringLiteral("message-%1.txt").arg(++m_bodyFiles));
    QFile file(path);
    // The flush belongs to the check: QFile buffers what it is given, so a write error may show
    // only there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(withUnixLineEnds(body).toUtf8()) < 0 || !file.flush()) {
        throw RuntimeFailure(file.errorString());
    }
    return path;
}

}  // namespace nimbrel
