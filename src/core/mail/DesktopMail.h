#pragma once

#include <QString>
#include <memory>

class QTemporaryDir;

namespace nimbrel {

class DesktopLauncher;
class MessageModel;
class Prompts;

// The mail program record whose "window title" is this name hands the message to the desktop's
// mail composer through xdg-email instead of typing into a window: the way that works on every
// desktop, Wayland sessions included.
inline const QString DesktopMailerTitle = QStringLiteral("xdg-email");
// Its display name in EMAIL.TXT and on its button.
inline const QString DesktopMailerName = QStringLiteral("Desktop mail program (xdg-email)");

// The fields a composer is given, as the SMTP client reads them from the header rows.
struct DesktopMailFields {
    QString to;
    QString cc;
    QString bcc;
    QString subject;
    QString body;  // lines ending in CRLF

    static DesktopMailFields fromMessage(const MessageModel& message);
};

// The mailto URI (RFC 6068) that carries the fields: each one not empty as a query field,
// percent-encoded as UTF-8 so that commas, quotes and line breaks pass as they are. The To field
// goes in the query too, where a display name with a comma in it stays one address.
QString mailtoUri(const DesktopMailFields& fields);

// The longest argument a program can be started with (Linux: 32 pages, the final zero byte
// included). A longer URI cannot reach the composer on its command line.
inline constexpr qsizetype LongestArgumentBytes = 131072 - 1;

// Thunderbird's own compose argument, which can take the body from a file: to, cc, bcc and
// subject percent-encoded (Thunderbird decodes them), so that no quote or comma in a name can end
// a field and start another, such as an attachment; message the file.
QString thunderbirdComposeArgument(const DesktopMailFields& fields, const QString& bodyFile);

// True for Thunderbird (and its old Debian name), the composer that takes a body from a file.
bool takesBodyFile(const QString& program);

// Hands the message to the desktop's mail composer. A message whose URI is too long for a
// command line goes to Thunderbird through a file of this user's alone (kept until the program
// ends, then wiped: the composer may read it late); with another composer the user is told to
// use a keystroke record instead.
class DesktopMailHandOver {
  public:
    DesktopMailHandOver(DesktopLauncher& launcher, Prompts& prompts);
    ~DesktopMailHandOver();

    // Failures travel to the caller as RuntimeFailure; a message too long for the composer is
    // reported here and ends the hand-over.
    void handOver(const DesktopMailFields& fields);

  private:
    QString writeBodyFile(const QString& body);

    DesktopLauncher& m_launcher;
    Prompts& m_prompts;
    std::unique_ptr<QTemporaryDir> m_bodyFolder;
    int m_bodyFiles = 0;
};

}  // namespace nimbrel
