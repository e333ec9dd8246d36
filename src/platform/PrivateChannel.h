#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <memory>
#include <utility>

namespace nimbrel {

// The descriptor number under which a child finds its private channel.
inline constexpr int PrivateChannelFd = 3;

// The pipe of a child's private channel (see PrivateChannelVariable): the child writes into it
// as descriptor 3, this program reads it while it waits. What was read may be a plaintext: the
// reader takes it and overwrites it when done.
class PrivateChannel {
  public:
    PrivateChannel();
    ~PrivateChannel();
    PrivateChannel(const PrivateChannel&) = delete;
    PrivateChannel& operator=(const PrivateChannel&) = delete;

    bool isOpen() const { return m_read >= 0; }
    // The end the child writes into; -1 when the pipe could not be made.
    int writeEnd() const { return m_write; }

    // In the child, between fork and exec: the write end as descriptor 3, kept across exec.
    void becomeChildDescriptor() const;
    // Once the child has started: this program's copy of the write end is closed (so that the
    // pipe ends with the child) and the pipe is read as text arrives, so that a long text does
    // not fill it and stop the child.
    void startReading();
    // Everything the child wrote.
    QByteArray takeOutput();

  private:
    // Reads what is there without waiting; false once the child has closed its end.
    bool drain();

    int m_read = -1;
    int m_write = -1;
    QByteArray m_output;
    std::unique_ptr<QSocketNotifier> m_reader;
};

}  // namespace nimbrel
