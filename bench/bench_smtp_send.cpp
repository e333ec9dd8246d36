// Sending a 1 MB body through the SMTP client (ServerDelay 0) to a scripted server on
// loopback, measured against the time the same server takes to receive the same bytes from a
// plain socket writer in the same run. Each iteration times both, from the start of the send to
// the server's end of the connection; the bytes the server got from the client are what the
// writer sends. The counters are medians over the iterations (a shared machine makes the means
// wander): "client_ms", "writer_ms" and "ratio", the client's median over the writer's.

#include "core/mail/SmtpClient.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/EventWait.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/ScriptedSmtpServer.h"

#include <benchmark/benchmark.h>

#include "bench/ByTurns.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <algorithm>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace nimbrel;

namespace {

using namespace Qt::StringLiterals;

QString megabyteBody() {
    QString body;
    for (int line = 0; body.size() < qsizetype{1024} * 1024; ++line) {
        body += u"Line %1 of a long letter, filled up with text to a usual length."_s.arg(line);
        body += CRLF;
    }
    return body;
}

void resetRecords(ScriptedSmtpServer& server) {
    server.received.clear();
    server.messages.clear();
    server.connectionEnded = false;
}

bool waitForEnd(ScriptedSmtpServer& server) {
    EventWait ended([&server] { return server.connectionEnded; });
    ended.wakeOn(&server, &ScriptedSmtpServer::ended);
    return ended.run(QDeadlineTimer(30000));
}

// Connects and writes every byte at once, throwing the replies away, until the server has
// read the QUIT and closed. (A writer that closed first would have its connection reset by
// the replies still coming, and the server would lose the rest of the bytes.)
bool plainWrite(ScriptedSmtpServer& server, const QByteArray& bytes) {
    QTcpSocket writer;
    QObject::connect(&writer, &QTcpSocket::readyRead, [&writer] { writer.readAll(); });
    EventWait connected([&writer] { return writer.state() == QAbstractSocket::ConnectedState; });
    connected.wakeOn(&writer, &QTcpSocket::connected);
    writer.connectToHost(QHostAddress::LocalHost, server.port());
    if (!connected.run(QDeadlineTimer(5000))) {
        return false;
    }
    writer.write(bytes);
    return waitForEnd(server);
}

void BM_SmtpSendMegabyte(benchmark::State& state) {
    ScriptedSmtpServer server;
    if (!server.listen()) {
        state.SkipWithError("the scripted server cannot listen");
        return;
    }
    AppState app;
    app.ServerName = u"127.0.0.1"_s;
    app.SmtpPort = server.port();
    app.ServerDelay = 0;
    app.EmailAddress = u"me@example.org"_s;
    app.RealName = u"Me Myself"_s;
    PlainMessage message;
    message.setHeaderText(1, u"you@example.net"_s);
    message.setHeaderText(2, u"A long letter"_s);
    message.setBodyText(megabyteBody());
    ScriptedPrompts prompts;
    SmtpClient client(app, message, prompts);

    std::vector<double> clientSeconds;
    std::vector<double> writerSeconds;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        resetRecords(server);
        QElapsedTimer clock;
        clock.start();
        client.SendMail();
        const bool clientDone = waitForEnd(server);
        const double clientTime = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (!clientDone || message.statusText() != u"Mail successfully sent."_s) {
            state.SkipWithError("the send did not succeed");
            return;
        }
        const QByteArray dialogue = server.received;

        resetRecords(server);
        clock.restart();
        const bool writerDone = plainWrite(server, dialogue);
        const double writerTime = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (!writerDone || server.received != dialogue) {
            state.SkipWithError("the plain writer's bytes did not arrive");
            return;
        }

        state.SetIterationTime(clientTime);
        clientSeconds.push_back(clientTime);
        writerSeconds.push_back(writerTime);
    }
    reportByTurns(state, "client", clientSeconds, "writer", writerSeconds, 1000);
    state.SetBytesProcessed(state.iterations() * message.bodyText().size());
}

// Client, writer and scripted server share one heap here, which a real server does not. glibc
// moves its thresholds for mapping and returning memory with the sizes last freed, so one
// side's buffers decided whether the other's came as fresh pages to fault in: changing the size
// of one buffer in the client swung both timings by more than the client's own work. Fixed
// thresholds keep the heap at its working size for both.
void keepHeapAtWorkingSize() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}

}  // namespace

// The warm-up lets the allocator and the sockets' buffers reach their working sizes first.
BENCHMARK(BM_SmtpSendMegabyte)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinWarmUpTime(0.5)
    ->MinTime(3.0);

int main(int argc, char** argv) {
    keepHeapAtWorkingSize();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
