/*
 * Two layers are tested here with Qt Test's pairing of a `_data` slot with the slot that reads its
 * rows. The framing rows drive HttpResponseParser directly with byte strings and no socket, then
 * read its state, status, body and error. The other tests start an HttpGet against a local peer,
 * wait for its finished signal, and compare both the result and what the peer received. The TLS
 * case depends on the certificate and key that initTestCase() stores in the class, and it skips
 * when the certificate is null.
 */
#include "FakeService.h"
#include "api/HttpGet.h"
#include "api/HttpResponseParser.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QtTest>

using State = HttpResponseParser::State;
// QFETCH carries column values through QVariant, so the type has to be known to the meta-type
// system before overTheWire_data() can declare a column of it.
Q_DECLARE_METATYPE(FakeService::Reaction)

// The service transport: response framing read from pieces of any size, and a GET on the
// wire against a loopback peer (plain and TLS).
class TestHttpGet : public QObject {
    Q_OBJECT

    QTemporaryDir _tlsDir;
    // Stays null when initTestCase() returns early, which is how tlsCertificateIsChecked() knows
    // to skip.
    QSslCertificate _cert;
    QSslKey _key;

    // A TLS peer that answers every request with `response` and hangs up.
    struct TlsPeer {
        QSslServer server;
        // Goes up only once a whole request head has arrived, so a handshake that is broken off
        // leaves it at 0.
        int requests = 0;
    };
    // The connected lambdas hold `peer` by reference, so it must outlive every event delivered to
    // its server and sockets. A failed QVERIFY in here leaves this helper only, not the test that
    // called it.
    void serve(TlsPeer& peer, const QByteArray& response) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(_cert);
        conf.setPrivateKey(_key);
        peer.server.setSslConfiguration(conf);
        connect(&peer.server, &QSslServer::pendingConnectionAvailable, &peer.server,
                [&peer, response]() {
                    // One signal may stand for several waiting connections, so the queue is
                    // drained until it returns null.
                    while (QTcpSocket* s = peer.server.nextPendingConnection()) {
                        connect(s, &QTcpSocket::readyRead, s, [s, &peer, response]() {
                            // A request may arrive in several reads. What has come so far is kept
                            // as a property of the socket, so each connection has its own buffer.
                            QByteArray buf = s->property("buf").toByteArray() + s->readAll();
                            s->setProperty("buf", buf);
                            // The blank line ends the head, and a GET has nothing after it, so
                            // this is the whole request.
                            if (!buf.contains("\r\n\r\n"))
                                return;
                            ++peer.requests;
                            s->write(response);
                            // Closes only after the bytes written above have gone out, so the
                            // response is not cut short.
                            s->disconnectFromHost();
                        });
                        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                    }
                });
        QVERIFY(peer.server.listen(QHostAddress::LocalHost, 0));
    }

private slots:
    void initTestCase() {
        // A throwaway certificate for this run only; without the tool the TLS cases skip.
        if (!_tlsDir.isValid() || !QSslSocket::supportsSsl())
            return;
        QProcess openssl;
        openssl.setWorkingDirectory(_tlsDir.path());
        // The key is written without a passphrase, so it can be loaded with none given. The
        // alternative name has to match the host in the URL of tlsCertificateIsChecked(), and the
        // elliptic-curve key type has to match the QSsl::Ec used below to read it.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                       "-nodes", "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj",
                       "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"});
        // A tool that could not be started also makes waitForFinished() return false, so a missing
        // openssl ends here too.
        if (!openssl.waitForFinished(20000) || openssl.exitCode() != 0)
            return;
        QFile cert(_tlsDir.filePath("cert.pem"));
        QFile key(_tlsDir.filePath("key.pem"));
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            _cert = QSslCertificate(cert.readAll());
            _key = QSslKey(key.readAll(), QSsl::Ec);
        }
    }

    // Each row gives the raw bytes, whether the peer closes after them, the body limit and the
    // expected end. "waiting" means neither done nor failed. For "failed" rows framing() asks only
    // for an error text; status and body are compared for the other two outcomes.
    void framing_data() {
        QTest::addColumn<QByteArray>("response");
        QTest::addColumn<bool>("close");
        QTest::addColumn<int>("cap");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        const QByteArray ok = "HTTP/1.1 200 OK\r\n";
        const QByteArray chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";
        // Gives every value the exact type its column was declared with, so the rows can be
        // written with plain literals.
        auto row = [](const char* name, const QByteArray& response, bool close, int cap,
                      const char* outcome, int status, const QByteArray& body) {
            QTest::newRow(name) << response << close << cap << QString::fromLatin1(outcome)
                                << status << body;
        };
        row("length", ok + "Content-Length: 5\r\n\r\nhello", false, 100, "done", 200, "hello");
        // Two of the five bytes belong to the body; "llo" is left out and does not turn the reply
        // into a failure.
        row("bytes past the length", ok + "Content-Length: 2\r\n\r\nhello", false, 100, "done", 200,
            "he");
        row("bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nhi", false, 100, "done", 200,
            "hi");
        row("header name case", ok + "cOnTeNt-LeNgTh: 2\r\n\r\nhi", false, 100, "done", 200, "hi");
        row("zero length", ok + "Content-Length: 0\r\n\r\n", false, 100, "done", 200, "");
        // The limit is inclusive: 5 bytes pass a cap of 5, and the next row's 6 do not.
        row("length at the cap", ok + "Content-Length: 5\r\n\r\nhello", false, 5, "done", 200,
            "hello");
        // No body byte is supplied, so the declared length alone must be enough to fail.
        row("length past the cap", ok + "Content-Length: 6\r\n\r\n", false, 5, "failed", 200, "");
        row("equal lengths repeated", ok + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nhi",
            false, 100, "done", 200, "hi");
        row("lengths disagree", ok + "Content-Length: 2\r\nContent-Length: 3\r\n\r\nhi!", false,
            100, "failed", 200, "");
        row("negative length", ok + "Content-Length: -1\r\n\r\n", false, 100, "failed", 200, "");
        // The value is beyond what 64 bits can hold, so it must be reported as an error and not
        // wrap to some smaller length.
        row("huge length", ok + "Content-Length: 99999999999999999999999\r\n\r\n", false, 100,
            "failed", 200, "");
        // Five of ten promised bytes came before the close. The next row has the same bytes
        // without the close, and there the parser must go on waiting.
        row("truncated by close", ok + "Content-Length: 10\r\n\r\nhello", true, 100, "failed", 200,
            "hello");
        row("length not yet complete", ok + "Content-Length: 10\r\n\r\nhello", false, 100,
            "waiting", 200, "hello");
        // With neither a length nor chunks, only the close marks the end of the body, so the same
        // bytes on an open connection are still "waiting".
        row("no length, close", ok + "\r\nto the end", true, 100, "done", 200, "to the end");
        row("no length, still open", ok + "\r\nto the end", false, 100, "waiting", 200,
            "to the end");
        row("no length past the cap", ok + "\r\n0123456789", true, 5, "failed", 200, "");
        row("HTTP/1.0", "HTTP/1.0 200 OK\r\n\r\nold", true, 100, "done", 200, "old");
        // The text after the semicolon is a chunk extension and is dropped. The size 6 counts the
        // leading space of " world", which gives "hello world".
        row("chunked", chunked + "5\r\nhello\r\n6;name=x\r\n world\r\n0\r\n\r\n", false, 100,
            "done", 200, "hello world");
        // A is hexadecimal for 10, the number of digits that follow. The trailer line after the
        // last chunk must be read past before the reply is done.
        row("chunked upper-case size and trailer",
            chunked + "A\r\n0123456789\r\n0\r\nX-Trailer: 1\r\n\r\n", false, 100, "done", 200,
            "0123456789");
        // If the length of 50 were obeyed, the parser would still be waiting after these bytes.
        row("chunked wins over length",
            ok + "Content-Length: 50\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
            false, 100, "done", 200, "hi");
        row("chunked cut inside a chunk", chunked + "5\r\nhel", true, 100, "failed", 200, "hel");
        // The chunk itself is complete, but without the zero-size chunk a close counts as
        // truncation, unlike a body with no framing at all.
        row("chunked without the last chunk", chunked + "5\r\nhello\r\n", true, 100, "failed", 200,
            "hello");
        // After five bytes a line end is due, and the X in its place breaks the framing.
        row("chunk longer than its size", chunked + "5\r\nhelloX\r\n0\r\n\r\n", false, 100,
            "failed", 200, "hello");
        row("chunk size not hex", chunked + "zz\r\n", false, 100, "failed", 200, "");
        row("chunk size overflows", chunked + "FFFFFFFFFFFFFFFFFFFF\r\n", false, 100, "failed", 200,
            "");
        // The cap applies to the sum: the first 5 bytes fit in 8, but 5 + 5 = 10 do not.
        row("chunks past the cap", chunked + "5\r\nhello\r\n5\r\nworld\r\n0\r\n\r\n", false, 8,
            "failed", 200, "hello");
        row("other transfer coding", ok + "Transfer-Encoding: gzip, chunked\r\n\r\n", false, 100,
            "failed", 200, "");
        // The 100 head is thrown away with its status, and parsing starts afresh on the 200 that
        // follows.
        row("interim response skipped",
            "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\nok", false, 100,
            "done", 200, "ok");
        // A 204 has no body, so it is done at the blank line with no length and no close; a 200
        // with the same head would wait.
        row("no content", "HTTP/1.1 204 No Content\r\n\r\n", false, 100, "done", 204, "");
        row("redirect is framed like any reply",
            "HTTP/1.1 301 Moved\r\nLocation: http://x/\r\nContent-Length: 2\r\n\r\n{}", false, 100,
            "done", 301, "{}");
        row("not HTTP", "<html>hello</html>\r\n", true, 100, "failed", 0, "");
        row("closed before a byte", "", true, 100, "failed", 0, "");
        row("closed inside the head", ok + "Content-Le", true, 100, "failed", 200, "");
        row("header without a colon", ok + "Content-Length 2\r\n\r\nhi", false, 100, "failed", 200,
            "");
        row("folded header line", ok + "X-A: 1\r\n continued\r\n\r\n", false, 100, "failed", 200,
            "");
        // The padding alone is as long as the head limit and no line end follows, so the parser
        // must give up in the middle of a line instead of storing it without bound.
        row("endless head", ok + "X-Pad: " + QByteArray(HttpResponseParser::MAX_HEAD_BYTES, 'a'),
            false, 100, "failed", 200, "");
    }
    void framing() {
        QFETCH(QByteArray, response);
        QFETCH(bool, close);
        QFETCH(int, cap);
        QFETCH(QString, outcome);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Whole, a byte at a time, and in pieces that cut lines and line ends anywhere.
        for (const qsizetype piece : {qsizetype(response.size()), qsizetype(1), qsizetype(7)}) {
            // A fresh parser for each piece size, since one parser carries its state from feed to
            // feed.
            HttpResponseParser parser(cap);
            // Feeding goes on after the parser is done or has failed, so late bytes must not
            // change the outcome. The last piece is cut to what remains. An empty response is
            // never fed at all, and qMax keeps the step above zero when the piece size is 0.
            for (qsizetype i = 0; i < response.size(); i += qMax<qsizetype>(piece, 1))
                parser.feed(QByteArrayView(response).sliced(i, qMin(piece, response.size() - i)));
            if (close)
                parser.closeReceived();
            const QString got = parser.state() == State::Done     ? QStringLiteral("done")
                                : parser.state() == State::Failed ? QStringLiteral("failed")
                                                                  : QStringLiteral("waiting");
            const QByteArray where = "in pieces of " + QByteArray::number(piece);
            QVERIFY2(got == outcome,
                     where + ": " + got.toLatin1() + " " + parser.errorString().toLatin1());
            if (outcome == QLatin1String("failed")) {
                QVERIFY2(!parser.errorString().isEmpty(), where);
                continue;
            }
            QVERIFY2(parser.status() == status, where);
            QVERIFY2(parser.body() == body, where + ": " + parser.body());
        }
    }

    void overTheWire_data() {
        QTest::addColumn<FakeService::Reaction>("reaction");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("length") << FakeService::json(R"({"a":1})") << true << 200
                                << QByteArray(R"({"a":1})");
        // Chunks of 4 and 3 bytes join into the same 7-byte body as the row above.
        QTest::newRow("chunked") << FakeService::raw(
                                        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                        "4\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n\r\n")
                                 << true << 200 << QByteArray(R"({"a":1})");
        QTest::newRow("no length, then close")
            << FakeService::raw("HTTP/1.1 200 OK\r\n\r\n{\"a\":1}") << true << 200
            << QByteArray(R"({"a":1})");
        QTest::newRow("truncated body")
            << FakeService::raw("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":1}") << false
            << 200 << QByteArray();
        // ok() reports that a whole reply was read, not that the service was content: a 500 with
        // its body still counts as true.
        QTest::newRow("status not judged")
            << FakeService::Reaction(FakeService::Action::Respond, R"({"a":1})", "application/json",
                                     500)
            << true << 500 << QByteArray(R"({"a":1})");
        // The parser takes a 301 as a finished reply, as the framing rows show, so it is HttpGet
        // that turns it into a failure, while still reporting the status.
        QTest::newRow("redirect") << FakeService::redirect("http://127.0.0.1:1/") << false << 301
                                  << QByteArray();
        // No status line was ever read, so the status stays 0.
        QTest::newRow("closed without a reply")
            << FakeService::close() << false << 0 << QByteArray();
    }
    void overTheWire() {
        QFETCH(FakeService::Reaction, reaction);
        QFETCH(bool, ok);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        FakeService peer;
        QVERIFY(peer.listen());
        peer.setScript([&](const FakeService::Request&) { return reaction; });
        // The escapes must reach the wire untouched. If %26 were decoded to &, the value of x
        // would become a separator and the service would see different parameters.
        const QUrl url(peer.baseUrl() + QStringLiteral("mobile/api.php?method=a%20b&x=%26"));
        HttpGet get(url, 1024);
        // The spy is attached before start() so that no signal can be missed.
        QSignalSpy done(&get, &HttpGet::finished);
        get.start();
        QVERIFY(done.wait());
        QCOMPARE(get.ok(), ok);
        QCOMPARE(get.status(), status);
        if (ok)
            QCOMPARE(get.body(), body);
        else
            QVERIFY(!get.errorString().isEmpty());
        QCOMPARE(peer.requests().size(), 1);
        const FakeService::Request& r = peer.requests().at(0);
        QVERIFY2(r.head.startsWith("GET /mobile/api.php?method=a%20b&x=%26 HTTP/1.1\r\n"), r.head);
        // The authority includes the port the peer was given, so a Host header with the bare
        // address would not match.
        QVERIFY2(r.head.contains("\r\nHost: " + url.authority().toLatin1() + "\r\n"), r.head);
        QVERIFY2(r.head.contains("\r\nConnection: close\r\n"), r.head);
        // The end of the body and the closing of the connection are separate events, but together
        // they may report the end only once.
        QCOMPARE(done.size(), 1);
    }

    // The photo upload: one POST with its type and length, the body exactly as given, however
    // many pieces it takes on the wire, and the reply read as for a GET.
    void postCarriesBody() {
        FakeService peer;
        QVERIFY(peer.listen());
        peer.setScript([](const FakeService::Request&) {
            return FakeService::Reaction(FakeService::Action::Respond, "id=57", "text/plain");
        });
        QByteArray bytes;
        // This makes 307200 bytes. As 7 and 256 share no factor, each run of 256 holds every byte
        // value once, including zero, CR and LF, so treating the body as text or as a C string
        // would show.
        for (int i = 0; i < 300 * 1024; ++i)
            bytes += char((i * 7) % 256);
        HttpGet post(QUrl(peer.baseUrl() + QStringLiteral("mobile/upload.php?imei=d%2B1&my_id=1")),
                     1024);
        post.setPost("application/octet-stream", bytes);
        QSignalSpy done(&post, &HttpGet::finished);
        post.start();
        QVERIFY(done.wait());
        QVERIFY2(post.ok(), qPrintable(post.errorString()));
        QCOMPARE(post.body(), QByteArray("id=57"));
        QCOMPARE(peer.requests().size(), 1);
        const FakeService::Request& r = peer.requests().at(0);
        QVERIFY2(r.head.startsWith("POST /mobile/upload.php?imei=d%2B1&my_id=1 HTTP/1.1\r\n"),
                 r.head);
        QVERIFY2(r.head.contains("\r\nContent-type: application/octet-stream\r\n"), r.head);
        QVERIFY2(
            r.head.contains("\r\nContent-Length: " + QByteArray::number(bytes.size()) + "\r\n"),
            r.head);
        QVERIFY(r.body == bytes);
    }
    // A type that would split the head is never sent.
    void postRefusesBrokenType() {
        FakeService peer;
        QVERIFY(peer.listen());
        HttpGet post(QUrl(peer.baseUrl() + QStringLiteral("x")), 1024);
        // Written into the head as it stands, the line break would end Content-type and start a
        // second header.
        post.setPost("text/plain\r\nX-Evil: 1", "a");
        QSignalSpy done(&post, &HttpGet::finished);
        post.start();
        QVERIFY(done.wait());
        QVERIFY(!post.ok());
        // The peer may have seen no request at all, so the list is tested for emptiness before its
        // first entry is read.
        QVERIFY(peer.requests().isEmpty() || !peer.requests().at(0).head.contains("X-Evil"));
    }

    void badAddressFailsLater_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/x";
        QTest::newRow("no host") << "http:///x";
        // Relies on nothing listening on port 1 of this machine.
        QTest::newRow("refused") << "http://127.0.0.1:1/x";
    }
    void badAddressFailsLater() {
        QFETCH(QString, url);
        HttpGet get{QUrl(url), 1024};
        QSignalSpy done(&get, &HttpGet::finished);
        get.start();
        QCOMPARE(done.size(), 0); // the caller is never re-entered from start()
        // Waiting runs the event loop, so the check for zero signals has to come before it.
        QVERIFY(done.wait());
        QVERIFY(!get.ok());
        QVERIFY(!get.errorString().isEmpty());
    }

    void tlsCertificateIsChecked() {
        if (_cert.isNull())
            QSKIP("no TLS or no openssl tool to make a test certificate");
        TlsPeer peer;
        serve(peer, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
        // The name must be localhost, because the certificate is issued for that and not for the
        // loopback address. The port is known only after serve() has started listening.
        const QUrl url(QStringLiteral("https://localhost:%1/x").arg(peer.server.serverPort()));
        {
            // Not signed by anyone the system trusts: no request goes out.
            HttpGet get(url, 1024);
            QSignalSpy done(&get, &HttpGet::finished);
            get.start();
            QVERIFY(done.wait());
            QVERIFY(!get.ok());
            QCOMPARE(peer.requests, 0);
        }
        // The default configuration is shared by the whole process, so it is saved here and put
        // back below.
        const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = saved;
        // The certificate is self-signed, so adding it as an authority is enough for its own chain
        // to verify.
        trusting.addCaCertificate(_cert);
        QSslConfiguration::setDefaultConfiguration(trusting);
        HttpGet get(url, 1024);
        QSignalSpy done(&get, &HttpGet::finished);
        get.start();
        // The result is kept and not checked at once, because a failing QVERIFY returns from the
        // function and would leave the altered default in place for whatever runs next.
        const bool finished = done.wait();
        QSslConfiguration::setDefaultConfiguration(saved);
        QVERIFY(finished);
        QVERIFY2(get.ok(), qPrintable(get.errorString()));
        QCOMPARE(get.body(), QByteArray("ok"));
        // The count covers both attempts: 0 from the refused one and 1 from this one.
        QCOMPARE(peer.requests, 1);
    }
};

// Supplies main() with the application object whose event loop the sockets and spies need. The moc
// output is included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestHttpGet)
#include "tst_httpget.moc"
