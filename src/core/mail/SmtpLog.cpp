/*
 * Appends records to a log file held open between calls. A failed write ends the logging: the file
 * is closed, later write() calls return at once, and the error text waits in m_error until taken
 * or until the next open().
 */
#include "core/mail/SmtpLog.h"

#include "platform/FailureReport.h"

namespace nimbrel {

namespace {

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

}  // namespace

void SmtpLog::open(const QString& path) {
    close();
    m_error.clear();
    m_file.setFileName(path);
    // An older log may have been readable by others; the new one never is.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate, OwnerOnly) ||
        !m_file.setPermissions(OwnerOnly)) {
        const QString description = m_file.errorString();
        m_file.close();
        throw RuntimeFailure(description);
    }
}

void SmtpLog::close() {
    if (m_file.isOpen()) {
        m_file.close();
    }
}

void SmtpLog::write(QByteArrayView prefix, QByteArrayView text) {
    if (!m_file.isOpen()) {
        return;
    }
    const auto put = [this](QByteArrayView part) {
        return m_file.write(part.data(), part.size()) == part.size();
    };
    // The first part that fails skips the rest, so the last record may be cut short. The error
    // text is fetched before close(), which can clear it.
    if (!put(prefix) || !put(text) || !put("\r\n") || !m_file.flush()) {
        m_error = m_file.errorString();
        m_file.close();
    }
}

QString SmtpLog::takeError() {
    return std::exchange(m_error, QString());
}

}  // namespace nimbrel
