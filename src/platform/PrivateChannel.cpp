/*
 * A pipe brings a child's bytes to the parent. The constructor makes it before the fork; the child
 * then calls becomeChildDescriptor, the parent startReading. From there the notifier and
 * takeOutput both collect into m_output through drain.
 */
#include "platform/PrivateChannel.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace nimbrel {

PrivateChannel::PrivateChannel() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        m_read = ends[0];
        m_write = ends[1];
        ::fcntl(m_read, F_SETFL, O_NONBLOCK);
    }
}

PrivateChannel::~PrivateChannel() {
    // The notifier goes first, so it does not watch a descriptor that is already closed.
    m_reader.reset();
    if (m_write >= 0) {
        ::close(m_write);
    }
    if (m_read >= 0) {
        ::close(m_read);
    }
    m_output.fill('\0');
}

void PrivateChannel::becomeChildDescriptor() const {
    // dup2 onto the same number changes nothing and would leave close-on-exec set, so here the
    // flag is cleared; a real dup2 copy starts without it.
    if (m_write == PrivateChannelFd) {
        ::fcntl(m_write, F_SETFD, 0);
    } else if (m_write >= 0) {
        ::dup2(m_write, PrivateChannelFd);
    }
}

void PrivateChannel::startReading() {
    if (m_write >= 0) {
        ::close(m_write);
        m_write = -1;
    }
    if (m_read < 0) {
        return;
    }
    m_reader = std::make_unique<QSocketNotifier>(m_read, QSocketNotifier::Read);
    QObject::connect(m_reader.get(), &QSocketNotifier::activated, [this] {
        // At end of file the descriptor stays readable, so an enabled notifier would fire without
        // end.
        if (!drain()) {
            m_reader->setEnabled(false);
        }
    });
}

QByteArray PrivateChannel::takeOutput() {
    if (m_read >= 0) {
        drain();
    }
    return std::exchange(m_output, QByteArray());
}

bool PrivateChannel::drain() {
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_read, chunk, sizeof chunk);
        if (n > 0) {
            m_output.append(chunk, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            const bool open = n < 0 && errno == EAGAIN;
            std::memset(chunk, 0, sizeof chunk);
            return open;
        }
    }
}

}  // namespace nimbrel
