#include "platform/TerminalProcess.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace nimbrel {

namespace {

// How long a hung-up child may take to end before it is killed.
constexpr int HangUpGraceMs = 2000;
// A terminal of the usual size; the console wraps longer lines itself.
constexpr unsigned short TerminalRows = 24;
constexpr unsigned short TerminalColumns = 80;

// The program's path, found as a shell would find it; "" when there is none.
QString programPath(const QString& program) {
    if (program.contains(QLatin1Char('/'))) {
        return program;
    }
    return QStandardPaths::findExecutable(program);
}

// NUL-terminated strings and the pointer array exec wants, made before fork: the child may
// only make async-signal-safe calls.
class CStrings {
  public:
    explicit CStrings(const QList<QByteArray>& strings) : m_strings(strings) {
        for (QByteArray& string : m_strings) {
            m_pointers.push_back(string.data());
        }
        m_pointers.push_back(nullptr);
    }
    char* const* data() { return m_pointers.data(); }

  private:
    QList<QByteArray> m_strings;
    std::vector<char*> m_pointers;
};

QList<QByteArray> environmentWith(const QStringList& additions) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The console shows text, not a screen: programs should not draw with escape sequences.
    environment.insert(QStringLiteral("TERM"), QStringLiteral("dumb"));
    for (const QString& entry : additions) {
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        environment.insert(entry.left(equals), entry.mid(equals + 1));
    }
    QList<QByteArray> entries;
    for (const QString& entry : environment.toStringList()) {
        entries.append(entry.toLocal8Bit());
    }
    return entries;
}

int openPidfd(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// In the child, between fork and exec: the terminal becomes the controlling terminal and the
// standard descriptors, the signals are as a new program expects them. Never returns.
[[noreturn]] void becomeChild(int terminal, int outputFd, int privateFd, int statusFd,
                              const char* path, char* const* argv, char* const* envp) {
    ::setsid();
    ::ioctl(terminal, TIOCSCTTY, 0);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        ::dup2(terminal, fd);
    }
    if (outputFd >= 0) {
        ::dup2(outputFd, STDOUT_FILENO);
    }
    if (privateFd == 3) {
        ::fcntl(privateFd, F_SETFD, 0);
    } else if (privateFd >= 0) {
        ::dup2(privateFd, 3);
    }
    // Nothing else of this program reaches the child.
    ::syscall(SYS_close_range, 4U, ~0U, CLOSE_RANGE_CLOEXEC);
    struct sigaction standard = {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        ::sigaction(signal, &standard, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execve(path, argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(statusFd, &error, sizeof error);
    ::_exit(127);
}

}  // namespace

TerminalProcess::TerminalProcess(QObject* parent) : QObject(parent) {
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(HangUpGraceMs);
    connect(&m_killTimer, &QTimer::timeout, this, [this] { signalSession(SIGKILL); });
}

TerminalProcess::~TerminalProcess() {
    if (running()) {
        stopNow();
    }
    closeTerminal();
    closeIfOpen(m_exitWatch);
}

bool TerminalProcess::start(const QString& program, const QStringList& arguments,
                            const Options& options) {
    if (running()) {
        return false;
    }
    const QString path = programPath(program);
    if (path.isEmpty()) {
        return false;
    }
    const QByteArray pathBytes = QFile::encodeName(path);
    QList<QByteArray> argumentBytes{QFile::encodeName(program)};
    for (const QString& argument : arguments) {
        argumentBytes.append(argument.toLocal8Bit());
    }
    CStrings argv(argumentBytes);
    CStrings envp(environmentWith(options.environment));

    int outputFd = -1;
    if (!options.outputFile.isEmpty()) {
        // What a child lists (the key ring's user IDs) is the user's own business.
        outputFd = ::open(QFile::encodeName(options.outputFile).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (outputFd < 0) {
            return false;
        }
        ::fchmod(outputFd, 0600);
    }
    int terminal = -1;
    int childSide = -1;
    struct winsize size = {};
    size.ws_row = TerminalRows;
    size.ws_col = TerminalColumns;
    int status[2] = {-1, -1};
    bool ready = ::openpty(&terminal, &childSide, nullptr, nullptr, &size) == 0;
    if (ready) {
        ::fcntl(terminal, F_SETFD, FD_CLOEXEC);
        ::fcntl(childSide, F_SETFD, FD_CLOEXEC);
        ready = ::pipe2(status, O_CLOEXEC) == 0;
    }
    if (ready && status[1] <= 3) {
        // Descriptor 3 is the private channel's in the child.
        const int moved = ::fcntl(status[1], F_DUPFD_CLOEXEC, 4);
        ::close(status[1]);
        status[1] = moved;
        ready = moved >= 0;
    }
    const pid_t pid = ready ? ::fork() : -1;
    if (pid == 0) {
        becomeChild(childSide, outputFd, options.privateDescriptor, status[1],
                    pathBytes.constData(), argv.data(), envp.data());
    }
    closeIfOpen(childSide);
    closeIfOpen(outputFd);
    closeIfOpen(status[1]);
    bool started = pid > 0;
    if (started) {
        // The status pipe closes on a successful exec; before that, the child sends errno.
        int error = 0;
        ssize_t n;
        do {
            n = ::read(status[0], &error, sizeof error);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            ::waitpid(pid, nullptr, 0);
            started = false;
        }
    }
    closeIfOpen(status[0]);
    if (!started) {
        closeIfOpen(terminal);
        return false;
    }
    m_exitWatch = openPidfd(pid);
    if (m_exitWatch < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        closeIfOpen(terminal);
        return false;
    }
    m_pid = pid;
    m_terminal = terminal;
    m_exitCode = 0;
    m_crashed = false;
    ::fcntl(m_terminal, F_SETFL, O_NONBLOCK);
    m_terminalReader = std::make_unique<QSocketNotifier>(m_terminal, QSocketNotifier::Read);
    connect(m_terminalReader.get(), &QSocketNotifier::activated, this,
            &TerminalProcess::readTerminal);
    m_exitNotifier = std::make_unique<QSocketNotifier>(m_exitWatch, QSocketNotifier::Read);
    connect(m_exitNotifier.get(), &QSocketNotifier::activated, this, &TerminalProcess::reapChild);
    return true;
}

void TerminalProcess::readTerminal() {
    if (m_terminal < 0) {
        return;
    }
    QByteArray received;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_terminal, chunk, sizeof chunk);
        if (n > 0) {
            received.append(chunk, n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n == 0 || errno != EAGAIN) {
            // EIO: no one has the terminal open any more; nothing more will come.
            m_terminalReader->setEnabled(false);
        }
        break;
    }
    if (!received.isEmpty()) {
        emit output(received);
    }
}

void TerminalProcess::sendInput(const QByteArray& bytes) {
    if (m_terminal < 0) {
        return;
    }
    m_pendingInput += bytes;
    writePendingInput();
}

void TerminalProcess::writePendingInput() {
    while (!m_pendingInput.isEmpty() && m_terminal >= 0) {
        const ssize_t n = ::write(m_terminal, m_pendingInput.constData(),
                                  static_cast<size_t>(m_pendingInput.size()));
        if (n > 0) {
            m_pendingInput.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            // The terminal's input queue is full: the rest goes when the child has read some.
            if (!m_terminalWriter) {
                m_terminalWriter =
                    std::make_unique<QSocketNotifier>(m_terminal, QSocketNotifier::Write);
                connect(m_terminalWriter.get(), &QSocketNotifier::activated, this,
                        &TerminalProcess::writePendingInput);
            }
            m_terminalWriter->setEnabled(true);
            return;
        } else {
            m_pendingInput.clear();
        }
    }
    if (m_terminalWriter) {
        m_terminalWriter->setEnabled(false);
    }
}

bool TerminalProcess::echoing() const {
    struct termios settings = {};
    // On Linux the master side reports the settings the child made on its side.
    return m_terminal < 0 || ::tcgetattr(m_terminal, &settings) != 0 ||
           (settings.c_lflag & ECHO) != 0;
}

void TerminalProcess::end() {
    if (!running()) {
        return;
    }
    // As when a terminal window is closed: the session is hung up, and whatever does not end
    // on that is killed after a while.
    signalSession(SIGHUP);
    signalSession(SIGCONT);
    closeTerminal();
    m_killTimer.start();
}

void TerminalProcess::signalSession(int signal) const {
    if (m_pid > 0) {
        // The child leads its own process group; its own children are in it too.
        ::kill(-m_pid, signal);
        ::kill(m_pid, signal);
    }
}

void TerminalProcess::reapChild() {
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(m_pid, &status, WNOHANG);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == 0) {
        return;
    }
    m_exitNotifier->setEnabled(false);
    m_killTimer.stop();
    m_crashed = reaped < 0 || WIFSIGNALED(status);
    m_exitCode = reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    m_pid = -1;
    // What the child wrote just before it ended is still in the terminal.
    readTerminal();
    closeTerminal();
    closeIfOpen(m_exitWatch);
    emit finished();
}

void TerminalProcess::closeTerminal() {
    m_terminalReader.reset();
    m_terminalWriter.reset();
    closeIfOpen(m_terminal);
    m_pendingInput.clear();
}

void TerminalProcess::stopNow() {
    signalSession(SIGHUP);
    signalSession(SIGCONT);
    closeTerminal();
    struct pollfd exited = {m_exitWatch, POLLIN, 0};
    if (::poll(&exited, 1, HangUpGraceMs) <= 0) {
        signalSession(SIGKILL);
    }
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_pid = -1;
    m_crashed = true;
    m_exitCode = -1;
}

}  // namespace nimbrel
