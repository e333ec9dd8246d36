#pragma once

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace nimbrel {

// The known mail programs of EMAIL.TXT (program directory): records of eight lines, no
// separators: display name, compose-window title (or the part of it that stays when a subject
// is typed), then six header captions in tab order. A record may go on with a ninth line
// "tranScript=..." for a mail program whose fields the plain tab sequence cannot reach; files
// without such lines read as before.
struct MailerRecord {
    QString name;                    // line 1 as read: the record button's caption
    QString windowTitle;             // line 2, without trailing blanks
    std::array<QString, 6> headers;  // lines 3 to 8, without trailing blanks
    // The transfer script after "tranScript=" ("" = the plain sequence); none when the record
    // has no such line, and then choosing it leaves the script box as it is.
    std::optional<QString> script;
};

// The ninth line's prefix; the settings key of the script has the same name.
inline const QString MailerScriptPrefix = QStringLiteral("tranScript=");

// The transfer options dialog has this many record buttons; later records are not read.
inline constexpr int MailerButtonCount = 12;

struct MailerList {
    QList<MailerRecord> records;  // first record at index 0
    QString error;                // description of a failure to read the file, "" when read
};

inline const QString MailerListFileName = QStringLiteral("EMAIL.TXT");

// Reads the records of EMAIL.TXT in programDirectory. A last record cut short keeps the lines
// it has (the missing ones are empty); blank lines at the very end make no record.
MailerList LoadMailerList(const QString& programDirectory);

}  // namespace nimbrel
