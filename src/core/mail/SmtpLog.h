#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace nimbrel {

// The SMTP protocol log: one file, kept open while logging is on, readable by its owner only.
// Every record is followed by a CRLF and goes to the disk at once.
class SmtpLog {
  public:
    // Creates or empties the file. Throws RuntimeFailure when it cannot.
    void open(const QString& path);
    bool isOpen() const { return m_file.isOpen(); }
    void close();

    // Writes prefix + text + CRLF when open. A failed write closes the log and leaves its
    // description for takeError(), so the failure surfaces once and logging stops.
    void write(QByteArrayView prefix, QByteArrayView text);
    QString takeError();

  private:
    QFile m_file;
    QString m_error;
};

}  // namespace nimbrel
