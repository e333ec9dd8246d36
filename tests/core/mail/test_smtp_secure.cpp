/*
 * Sends one fixed message through SmtpClient and judges the outcome by the status text, the
 * recorded prompts, the client's log, and the message1.eml and message1.json that the capture
 * server writes to a temporary directory. A test that needs a server starts it first, because Send
 * takes its port, then adjusts Send's state, store and prompt answers, and calls SendMail last.
 * Two tests use SmtpTestDialogue instead, where the commands or the lack of a connection are what
 * counts. The certificates are made once and shared by the encrypted tests, and the finger client
 * joins in for the proxy check.
 */
#include "core/finger/FingerConnection.h"
#include "core/mail/SmtpClient.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "platform/EventWait.h"
#include "platform/TcpClientSocket.h"
#include "tests/support/CaptureSmtpServer.h"
#include "tests/support/FingerTestServer.h"
#include "tests/support/MemorySecretStore.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/SmtpTestDialogue.h"
#include "tests/support/SocksProxy.h"
#include "tests/support/TestCertificates.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace nimbrel;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened reads as empty, so a comparison with expected content fails without
// a separate check that the file exists.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString SentText = u"Mail successfully sent."_s;

// One send to a real server: a client with its own socket, settings and program directory.
struct Send {
    QTemporaryDir home;
    AppState state;
    PlainMessage message;
    ScriptedPrompts prompts;
    MemorySecretStore secrets;
    // Declared last so that it is destroyed first: the client works on the state, message, prompts
    // and secret store above, which therefore have to outlive it.
    std::unique_ptr<SmtpClient> client;

    // An empty caFile leaves the socket with the authorities it has by default. An empty security
    // asks for a plain connection, as the proxy tests do.
    Send(quint16 port, const QString& security, const QString& caFile) {
        state.ProgramDirectory = home.path();
        // Has to match the name in the test certificate, DNS:localhost, or the encrypted sends are
        // refused.
        state.ServerName = u"localhost"_s;
        state.SmtpPort = port;
        state.ServerSecurity = security;
        state.ServerDelay = 0;
        state.SmtpLogOn = 1;
        state.EmailAddress = u"me@example.org"_s;
        state.RealName = u"Me Myself"_s;
        // Header 1 arrives as the To line and header 2 as the Subject. Header 4 is a blind
        // recipient: its address shows up in the envelope but not in the headers the server
        // receives.
        message.setHeaderText(1, u"Pseudonymous Remailer <alias@nym.example.net>"_s);
        message.setHeaderText(2, u"Grüße"_s);
        message.setHeaderText(4, u"hidden@example.net"_s);
        // A line with a single dot ends the message in SMTP, so this one has to be escaped on the
        // way and arrive as one dot. The ö checks that the body travels as UTF-8.
        message.setBodyText(u"Hello\r\n.\r\nWorld, schön"_s);
        auto socket = std::make_unique<TcpClientSocket>();
        // Done before the socket is moved into the client, after which this constructor has no
        // access to it.
        if (!caFile.isEmpty()) {
            socket->addCaCertificates(QSslCertificate::fromPath(caFile));
        }
        client = std::make_unique<SmtpClient>(state, message, prompts, std::move(socket));
        client->setSecretStore(&secrets);
        // A fixed time makes the Date header predictable, so the whole message can be compared
        // byte for byte.
        client->setClock([] { return QDateTime(QDate(2026, 12, 25), QTime(6, 20, 18), Qt::UTC); });
        client->openLog();
    }

    // Shuts the client down before reading, so call it after the last SendMail. The client object
    // stays alive and can still be queried.
    QByteArray log() {
        client->shutDown();
        return readAll(QDir(home.path()).filePath(u"smtplog.txt"_s));
    }
};

}  // namespace

// Sends to aiosmtpd over STARTTLS and implicit TLS, with a throwaway certificate authority,
// with and without a login, and through a real SOCKS5 proxy.
class TestSmtpSecure : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void encryptedSendsArrive_data();
    void encryptedSendsArrive();
    void refusedLogin();
    void untrustedCertificates_data();
    void untrustedCertificates();
    void startTlsNotOffered();
    void loginNeedsEncryption();
    void proxyResolvesTheNames();
    void proxyRefusalsAreTold_data();
    void proxyRefusalsAreTold();
    void caFileOfTheOptions_data();
    void caFileOfTheOptions();

  private:
    // Holds the certificate and key files that m_certificates names, so it has to exist for as
    // long as any test runs.
    QTemporaryDir m_certificateDir;
    TestCertificates m_certificates;
};

void TestSmtpSecure::initTestCase() {
    QVERIFY(m_certificateDir.isValid());
    const QString error = m_certificates.make(m_certificateDir.path(), u"DNS:localhost"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

// Both modes run with and without a login. The password comes from the prompt in the STARTTLS row
// and from the store in the TLS row.
void TestSmtpSecure::encryptedSendsArrive_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("passwordKept");  // in the store already; otherwise asked for

    QTest::newRow("STARTTLS") << u"starttls"_s << false << false;
    QTest::newRow("STARTTLS, login, password asked for") << u"starttls"_s << true << false;
    QTest::newRow("TLS from the start") << u"tls"_s << false << false;
    QTest::newRow("TLS, login, password from the store") << u"tls"_s << true << true;
}

void TestSmtpSecure::encryptedSendsArrive() {
    QFETCH(QString, mode);
    QFETCH(bool, login);
    QFETCH(bool, passwordKept);
    QTemporaryDir mail;
    CaptureSmtpServer server;
    // The blank and the non-ASCII letter make the login succeed only if client and server encode
    // the password alike.
    const QString password = u"s3cret pässword"_s;
    const QString error =
        server.startSecure(mail.path(), mode, m_certificates.certificateFile,
                           m_certificates.keyFile, login ? u"jane"_s : QString(), password);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Send send(server.port(), mode, m_certificates.caFile);
    if (login) {
        send.state.ServerUser = u"jane"_s;
        if (passwordKept) {
            // The store key is "smtp/", the user, "@" and the server name. With any other key the
            // client would not find the password and would have to ask for it.
            send.secrets.secrets.insert(u"smtp/jane@localhost"_s, password);
        } else {
            // Queued beforehand because the question comes up inside SendMail.
            send.prompts.inputAnswers.enqueue(password);
        }
    }
    // The checks below do not wait for anything, so they rely on SendMail returning after the send
    // has finished.
    send.client->SendMail();

    QCOMPARE(send.message.statusText(), SentText);
    // The password question is the one prompt expected: one record in the second row, none in the
    // other three.
    QCOMPARE(send.prompts.records.size(), login && !passwordKept ? 1 : 0);
    // The subject Grüße is seven bytes in UTF-8, 47 72 C3 BC C3 9F 65, which gives R3LDvMOfZQ== in
    // Base64. Two empty lines follow the headers: the one that ends them and one that belongs to
    // the body. The hidden recipient must not appear here.
    QCOMPARE(readAll(QDir(mail.path()).filePath(u"message1.eml"_s)),
             QByteArray("X-Mailer: <Nimbrel v.2.5b>\r\n"
                        "Date: Fri, 25 Dec 2026 06:20:18 +0000\r\n"
                        "Reply-To: <me@example.org>\r\n"
                        "From: Me Myself <me@example.org>\r\n"
                        "Subject: =?UTF-8?B?R3LDvMOfZQ==?=\r\n"
                        "To: Pseudonymous Remailer <alias@nym.example.net>\r\n"
                        "MIME-Version: 1.0\r\n"
                        "Content-Type: text/plain; charset=UTF-8\r\n"
                        "Content-Transfer-Encoding: 8bit\r\n"
                        "\r\n\r\n"
                        "Hello\r\n.\r\nWorld, sch\xc3\xb6n\r\n"));
    // The envelope holds the bare addresses without display names, and it is the one place where
    // the hidden recipient shows.
    const QJsonObject envelope =
        QJsonDocument::fromJson(readAll(QDir(mail.path()).filePath(u"message1.json"_s))).object();
    QCOMPARE(envelope.value(u"to"_s).toArray().toVariantList(),
             QVariantList({u"alias@nym.example.net"_s, u"hidden@example.net"_s}));
    const QByteArray log = send.log();
    QVERIFY(!log.contains(password.toUtf8()));
    // The credentials of a PLAIN login are NUL, user, NUL, password. Base64 encodes three bytes at
    // a time, so the first six bytes give AGphbmUA whatever password follows, and finding AGphbm
    // in the log would mean they were written unmasked. The explicit length 6 is needed because of
    // the embedded NULs.
    QVERIFY(!log.contains(QByteArray("\0jane\0", 6).toBase64().left(6)));
    // Comparing with the flag checks both directions: the masked line is there with a login and
    // absent without one.
    QCOMPARE(log.contains("NM says: AUTH ****\r\n"), login);
    QCOMPARE(log.contains("NM says: STARTTLS\r\n"), mode == u"starttls"_s);
    if (login) {
        // A password that worked is kept for the next time.
        QCOMPARE(send.secrets.secrets.value(u"smtp/jane@localhost"_s), password);
    }
}

// The server accepts the password "right" and the user types "wrong". The client has to report the
// refusal and stop before it names a sender or recipient.
void TestSmtpSecure::refusedLogin() {
    QTemporaryDir mail;
    CaptureSmtpServer server;
    const QString error = server.startSecure(mail.path(), u"tls"_s, m_certificates.certificateFile,
                                             m_certificates.keyFile, u"jane"_s, u"right"_s);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Send send(server.port(), u"tls"_s, m_certificates.caFile);
    send.state.ServerUser = u"jane"_s;
    send.secrets.answers = false;  // no store: asked for
    send.prompts.inputAnswers.enqueue(u"wrong"_s);
    send.client->SendMail();

    // The order matters: the masked password question comes first, the error box second.
    QCOMPARE(send.prompts.records.size(), 2);
    QVERIFY(send.prompts.records.at(0).masked);
    const ScriptedPrompts::Record& box = send.prompts.records.at(1);
    QCOMPARE(box.title, u"Mail Server Error"_s);
    QVERIFY2(box.text.endsWith(u"  The server refused the login as jane."_s), qPrintable(box.text));
    // 535 is the SMTP reply code for rejected credentials, so the status carries the server's own
    // answer.
    QVERIFY(send.message.statusText().startsWith(u"535"_s));
    QVERIFY(!QFile::exists(QDir(mail.path()).filePath(u"message1.eml"_s)));
    QVERIFY(!send.log().contains("MAIL FROM"));
}

// Each row has a single cause. With trustCa the authority is known and only the name is wrong;
// without it the name fits and only the authority is unknown.
void TestSmtpSecure::untrustedCertificates_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("serverName");
    QTest::addColumn<bool>("trustCa");

    QTest::newRow("STARTTLS, certificate for another name")
        << u"starttls"_s << u"127.0.0.1"_s << true;
    QTest::newRow("TLS, certificate for another name") << u"tls"_s << u"127.0.0.1"_s << true;
    QTest::newRow("TLS, unknown authority") << u"tls"_s << u"localhost"_s << false;
    QTest::newRow("STARTTLS, unknown authority") << u"starttls"_s << u"localhost"_s << false;
}

void TestSmtpSecure::untrustedCertificates() {
    QFETCH(QString, mode);
    QFETCH(QString, serverName);
    QFETCH(bool, trustCa);
    QTemporaryDir mail;
    CaptureSmtpServer server;
    const QString error = server.startSecure(mail.path(), mode, m_certificates.certificateFile,
                                             m_certificates.keyFile);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    Send send(server.port(), mode, trustCa ? m_certificates.caFile : QString());
    // Replaces the localhost set by Send. The address still reaches the same server on this
    // machine, but the certificate does not cover it.
    send.state.ServerName = serverName;
    send.client->SendMail();

    // One box and no further question: the user is not offered a way to go on despite the
    // certificate.
    QCOMPARE(send.prompts.records.size(), 1);
    QCOMPARE(send.prompts.records.first().title, u"Certificate error"_s);
    QVERIFY2(send.prompts.records.first().text.startsWith(
                 u"The mail server's certificate cannot be trusted, so nothing was sent to it: "_s),
             qPrintable(send.prompts.records.first().text));
    QVERIFY(!send.message.statusText().contains(SentText));
    QVERIFY(!QFile::exists(QDir(mail.path()).filePath(u"message1.eml"_s)));
    QVERIFY(!send.log().contains("MAIL FROM"));
    QVERIFY(!send.client->isBusy());
}

// Asked for STARTTLS, a server that does not offer it gets nothing but EHLO and QUIT.
void TestSmtpSecure::startTlsNotOffered() {
    SmtpTestDialogue d;
    d.state.ServerSecurity = u"starttls"_s;
    d.send();
    // There is no MAIL FROM in the list, so the client does not fall back to an unencrypted send.
    QCOMPARE(d.commands(), QList<QByteArray>({"EHLO [127.0.0.1]", "QUIT"}));
    QCOMPARE(d.prompts.records.size(), 1);
    QCOMPARE(d.prompts.records.first().text,
             u"The mail server does not offer STARTTLS, so the connection cannot be encrypted.  "
             "Mail not sent."_s);
}

// A user name without encryption is refused before connecting: the server counts no connection,
// and the single prompt is the explanation, not a password question.
void TestSmtpSecure::loginNeedsEncryption() {
    SmtpTestDialogue d;
    d.state.ServerUser = u"jane"_s;
    d.send();
    QCOMPARE(d.server.connections, 0);
    QCOMPARE(d.prompts.records.size(), 1);
    QVERIFY(d.prompts.records.first().text.startsWith(
        u"Nimbrel logs in to a mail server only over an encrypted connection"_s));
}

// The proxy is handed the host names (its log shows them as named), so neither the connection
// nor a name lookup leaves from this machine; the mail and the finger reply both arrive.
void TestSmtpSecure::proxyResolvesTheNames() {
    SocksProxy proxy;
    const QString proxyError = proxy.start();
    QVERIFY2(proxyError.isEmpty(), qPrintable(proxyError));
    QTemporaryDir mail;
    CaptureSmtpServer server;
    const QString error = server.start(mail.path());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Plain SMTP without certificates, since the route through the proxy is what is tested here.
    Send send(server.port(), QString(), QString());
    send.state.ProxyHost = u"127.0.0.1"_s;
    send.state.ProxyPort = proxy.port();
    send.client->SendMail();
    QCOMPARE(send.message.statusText(), SentText);
    QVERIFY(QFile::exists(QDir(mail.path()).filePath(u"message1.eml"_s)));
    // Our end of a proxied connection is unknown here; the greeting names a valid address.
    const QJsonObject envelope =
        QJsonDocument::fromJson(readAll(QDir(mail.path()).filePath(u"message1.json"_s))).object();
    QCOMPARE(envelope.value(u"helo"_s).toString(), u"[127.0.0.1]"_s);
    // Retried for a while because the proxy's log line may turn up later than the end of the send.
    QTRY_VERIFY2(proxy.log().contains(u"connected to localhost:%1"_s.arg(server.port())),
                 qPrintable(proxy.log()));

    FingerTestServer finger;
    QVERIFY(finger.listen());
    finger.replies = {"remailer list\r\n"};
    ScriptedPrompts prompts;
    // The finger server's host and port come first, then those of the proxy, the same one the mail
    // went through.
    FingerConnection connection({u"localhost"_s, finger.port(), u"127.0.0.1"_s, proxy.port()},
                                prompts);
    QString reply;
    // Connected before GetInfo so that no piece is missed. The reply may come in several pieces,
    // so they are joined before the text is searched.
    connect(&connection, &FingerConnection::replyArrived, this,
            [&reply](const QString& piece) { reply += piece; });
    connection.GetInfo();
    QTRY_VERIFY(reply.contains(u"remailer list"_s));
    QVERIFY(proxy.log().contains(u"connected to localhost:%1"_s.arg(finger.port())));
    QVERIFY(prompts.records.isEmpty());
}

// A proxy that is down and a server name the proxy cannot resolve are told apart.
void TestSmtpSecure::proxyRefusalsAreTold_data() {
    QTest::addColumn<bool>("proxyUp");
    QTest::addColumn<QString>("told");
    // Both texts are SOCKS5 outcomes: the first when nobody answers at the proxy's port, the
    // second when the proxy itself reports the failed lookup.
    QTest::newRow("proxy down") << false << u"Connection to proxy refused"_s;
    QTest::newRow("name unknown to the proxy") << true << u"Host not found"_s;
}

void TestSmtpSecure::proxyRefusalsAreTold() {
    QFETCH(bool, proxyUp);
    QFETCH(QString, told);
    SocksProxy proxy;
    quint16 proxyPort = 0;
    if (proxyUp) {
        const QString proxyError = proxy.start();
        QVERIFY2(proxyError.isEmpty(), qPrintable(proxyError));
        proxyPort = proxy.port();
    } else {
        QTcpServer nobody;  // a port that was free a moment ago, and nothing listens on it
        // Port 0 lets the system choose a free port. Its number has to be read inside this block,
        // because the listener closes at the end of it.
        QVERIFY(nobody.listen(QHostAddress::LocalHost, 0));
        proxyPort = nobody.serverPort();
    }
    // Port 25 is never contacted: the proxy is down in one row, and in the other the name cannot
    // be resolved, as .invalid is reserved for names that do not exist.
    Send send(25, QString(), QString());
    send.state.ServerName = u"no-such-host.invalid"_s;
    send.state.ProxyHost = u"127.0.0.1"_s;
    send.state.ProxyPort = proxyPort;
    send.client->SendMail();
    const QString status = send.message.statusText();
    // The start is the same in both rows and names the proxy with its port; the reason after it
    // tells the two cases apart.
    QVERIFY2(status.startsWith(u"Server not responding to open request.  SOCKS5 proxy "
                               u"127.0.0.1:%1: "_s.arg(proxyPort)),
             qPrintable(status));
    QVERIFY2(status.contains(told, Qt::CaseInsensitive), qPrintable(status));
}

// [Options] ServerCAFile adds the provider's own authority to the system's; a file that holds
// no certificate stops the send before connecting and says why.
void TestSmtpSecure::caFileOfTheOptions_data() {
    QTest::addColumn<QByteArray>("fileContent");  // empty: the test authority's file
    QTest::addColumn<bool>("missing");
    QTest::addColumn<QString>("reason");
    QTest::newRow("the authority of the server") << QByteArray() << false << QString();
    QTest::newRow("no certificate in it")
        << QByteArray("not a certificate\n") << false << u"no PEM certificate in it"_s;
    QTest::newRow("missing file") << QByteArray() << true << u"No such file or directory"_s;
}

void TestSmtpSecure::caFileOfTheOptions() {
    QFETCH(QByteArray, fileContent);
    QFETCH(bool, missing);
    QFETCH(QString, reason);
    QTemporaryDir mail;
    CaptureSmtpServer server;
    const QString error = server.startSecure(
        mail.path(), u"starttls"_s, m_certificates.certificateFile, m_certificates.keyFile);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // No authority is added to the socket here, so trust in the server can come only from the file
    // set in the state.
    Send send(server.port(), u"starttls"_s, QString());
    send.state.ServerCaFile = m_certificates.caFile;
    // The missing row names a file that is not created. The row with content writes its own file,
    // and the remaining row keeps the valid authority file set above.
    if (missing) {
        send.state.ServerCaFile = QDir(mail.path()).filePath(u"absent.pem"_s);
    } else if (!fileContent.isEmpty()) {
        send.state.ServerCaFile = QDir(mail.path()).filePath(u"other.pem"_s);
        // The file object goes out of scope before SendMail, which closes it and puts the content
        // on disk for the client to read.
        QFile file(send.state.ServerCaFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContent);
    }
    send.client->SendMail();
    // An empty reason marks the row where the file is good and the mail has to arrive without any
    // prompt.
    if (reason.isEmpty()) {
        QCOMPARE(send.message.statusText(), SentText);
        QVERIFY(send.prompts.records.isEmpty());
        return;
    }
    QCOMPARE(send.prompts.records.size(), 1);
    // The box has to show the full path, a closing quote and the reason, for example other.pem"
    // cannot be used: no PEM certificate in it.
    QVERIFY2(send.prompts.records.first().text.contains(send.state.ServerCaFile +
                                                        u"\" cannot be "
                                                        u"used: "_s +
                                                        reason),
             qPrintable(send.prompts.records.first().text));
    QVERIFY(!QFile::exists(QDir(mail.path()).filePath(u"message1.eml"_s)));
}

// Runs without a GUI application, since the prompts are scripted. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSmtpSecure)
#include "test_smtp_secure.moc"
