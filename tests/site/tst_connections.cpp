// Connections as the site holds them, on raw sockets: requests in any pieces are served, a
// head or body past its limit and junk are refused at once with their status and closed,
// connections that stall or sit idle are closed on their timeouts, and one address holds
// only so many connections at once, as do all together, also when serving threads share the
// port.

#include "SiteTestKit.h"

#include "ServingThreads.h"
#include "SiteServer.h"
#include "http/ConnectionLedger.h"
#include "http/GuardedTcpServer.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace SiteTestKit;

namespace {

// Short enough that a test waits little for a timeout, long enough that a loaded machine
// still gets a whole request in.
constexpr int TEST_TIMEOUT_MS = 750;
constexpr qint64 TEST_UPLOAD_LIMIT = 1000;

const QByteArray serviceHead =
    "GET /mobile/api_1.2.5.php?method=get_rating&imei=" + demoDevice.toLatin1() +
    " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

struct Response {
    int status = 0;
    QByteArray body;
};

// The complete responses at the start of data, in order.
QList<Response> responsesIn(const QByteArray& data) {
    QList<Response> list;
    qsizetype at = 0;
    for (;;) {
        const qsizetype end = data.indexOf("\r\n\r\n", at);
        if (end < 0 || !data.mid(at).startsWith("HTTP/1.1 "))
            return list;
        qsizetype length = 0;
        for (const QByteArray& line : data.mid(at, end - at).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (data.size() < end + 4 + length)
            return list;
        list << Response{data.mid(at + 9, 3).toInt(), data.mid(end + 4, length)};
        at = end + 4 + length;
    }
}

// A client on a raw socket that writes exactly what it is given.
class RawClient {
public:
    explicit RawClient(quint16 port) : _closed(&_socket, &QAbstractSocket::disconnected) {
        QObject::connect(&_socket, &QIODevice::readyRead,
                         [this] { _received += _socket.readAll(); });
        _socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    bool connected() { return _socket.waitForConnected(GUARD_MS); }
    // In one write, or a byte at a time with the site reading each before the next.
    void send(const QByteArray& data, bool bytewise = false) {
        if (!bytewise) {
            _socket.write(data);
            return;
        }
        for (const char c : data) {
            _socket.write(&c, 1);
            _socket.flush();
            QCoreApplication::processEvents();
        }
    }
    bool waitForResponses(int count) {
        QElapsedTimer guard;
        guard.start();
        while (responses().size() < count && !guard.hasExpired(GUARD_MS)) {
            if (_socket.state() == QAbstractSocket::UnconnectedState)
                break;
            QTest::qWait(5);
        }
        return responses().size() >= count;
    }
    // Waits for the site to close the connection.
    bool waitClosed() { return !_closed.isEmpty() || _closed.wait(GUARD_MS); }
    bool isClosed() const { return !_closed.isEmpty(); }
    QList<Response> responses() const { return responsesIn(_received); }
    QByteArray received() const { return _received; }

private:
    QTcpSocket _socket;
    QSignalSpy _closed;
    QByteArray _received;
};

// A site of the given options as main.cpp runs it: its first server, and extraThreads
// serving threads more on the same port, all counting in one ledger.
class ThreadedSite {
public:
    ThreadedSite(const QString& dir, SiteOptions options, int extraThreads)
        : _options(prepared(dir, options, extraThreads)), _server(dir, _options) {
        const QHostAddress address(QHostAddress::LocalHost);
        const auto ledger = GuardedTcpServer::ledgerFor(_options.limits);
        if (!_server.isReady() || !_server.listen(address, 0, extraThreads > 0, ledger)) {
            _error = _server.errorString();
            return;
        }
        _threads = std::make_unique<ServingThreads>(dir, _options, address, _server.port(), ledger);
        if (!_threads->start(extraThreads, &_error))
            return;
        _ready = true;
    }
    bool isReady() const { return _ready; }
    QString errorString() const { return _error; }
    quint16 port() const { return _server.port(); }

private:
    static SiteOptions prepared(const QString& dir, SiteOptions options, int extraThreads) {
        // Several connections to one SQLite file, as with several processes.
        options.sharedDatabase = extraThreads > 0;
        return siteOptions(dir, options);
    }

    SiteOptions _options;
    SiteServer _server;
    std::unique_ptr<ServingThreads> _threads;
    QString _error;
    bool _ready = false;
};

} // namespace

class TestConnections : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void servedInAnyPieces_data();
    void servedInAnyPieces();
    void refusedAtOnce_data();
    void refusedAtOnce();
    void stalledConnectionsClosed_data();
    void stalledConnectionsClosed();
    void idleConnectionClosed();
    void connectionsPerAddressCapped_data();
    void connectionsPerAddressCapped();
    void connectionsInAllCapped_data();
    void connectionsInAllCapped();

private:
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
};

void TestConnections::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    SiteOptions options;
    options.limits.headTimeoutMs = TEST_TIMEOUT_MS;
    options.limits.bodyStallMs = TEST_TIMEOUT_MS;
    options.limits.idleTimeoutMs = TEST_TIMEOUT_MS;
    options.limits.uploadLimit = TEST_UPLOAD_LIMIT;
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path(), options));
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
}

void TestConnections::cleanupTestCase() {
    _server.reset();
    _dir.reset();
}

void TestConnections::servedInAnyPieces_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<bool>("bytewise");
    QTest::addColumn<QList<int>>("statuses");
    const QList<int> one{200};
    QTest::newRow("one piece") << serviceHead << false << one;
    QTest::newRow("a byte at a time") << serviceHead << true << one;
    QTest::newRow("two in one piece") << serviceHead + serviceHead << false << QList<int>{200, 200};
    QTest::newRow("after a blank line") << "\r\n" + serviceHead << false << one;
    QByteArray old = serviceHead;
    old.replace("HTTP/1.1", "HTTP/1.0");
    QTest::newRow("HTTP/1.0") << old << false << one;
    // The upload's whole body is read, and the upload refuses what is no picture.
    QTest::newRow("upload within its limit")
        << "POST /mobile/upload.php?imei=vopramo-demo-device&my_id=1 HTTP/1.1\r\nContent-Length: "
           "1000\r\n\r\n" +
               QByteArray(TEST_UPLOAD_LIMIT, 'x') + serviceHead
        << false << QList<int>{415, 200};
    // A body is any bytes, also in the piece that ends the head.
    QByteArray binary;
    for (int i = 0; i < TEST_UPLOAD_LIMIT; ++i)
        binary += char(i % 256);
    QTest::newRow("binary body in the head's piece")
        << "POST /mobile/upload.php?imei=vopramo-demo-device&my_id=1 HTTP/1.1\r\nContent-Length: "
           "1000\r\n\r\n" +
               binary + serviceHead
        << false << QList<int>{415, 200};
    QTest::newRow("binary body a byte at a time")
        << "POST /mobile/upload.php?imei=vopramo-demo-device&my_id=1 HTTP/1.1\r\nContent-Length: "
           "1000\r\n\r\n" +
               binary + serviceHead
        << true << QList<int>{415, 200};
    QTest::newRow("small form elsewhere")
        << "POST /login/fb HTTP/1.1\r\nContent-Length: 9\r\n\r\nname=demo" + serviceHead << true
        << QList<int>{404, 200};
}

void TestConnections::servedInAnyPieces() {
    QFETCH(QByteArray, request);
    QFETCH(bool, bytewise);
    QFETCH(QList<int>, statuses);
    RawClient client(_server->port());
    QVERIFY(client.connected());
    client.send(request, bytewise);
    QVERIFY2(client.waitForResponses(int(statuses.size())), client.received().left(300));
    const QList<Response> responses = client.responses();
    QCOMPARE(responses.size(), statuses.size());
    for (int i = 0; i < responses.size(); ++i) {
        QCOMPARE(responses[i].status, statuses[i]);
        if (statuses[i] == 200) {
            QCOMPARE(QJsonDocument::fromJson(responses[i].body).object().value("method"),
                     QStringLiteral("get_rating"));
        }
    }
}

void TestConnections::refusedAtOnce_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    const QByteArray line = "GET /mobile/api_1.2.5.php HTTP/1.1\r\n";
    // None of these heads is complete where it must be refused: the answer comes without the
    // site waiting for the rest, let alone for a body.
    QTest::newRow("request line past its limit")
        << "GET /" + QByteArray(HttpLimits::MAX_REQUEST_LINE, 'a') << 414;
    QTest::newRow("header block past its limit")
        << line + "X-Pad: " + QByteArray(HttpLimits::MAX_HEADER_BLOCK, 'a') << 431;
    QTest::newRow("body on the service address") << line + "Content-Length: 104857600\r\n\r\n"
                                                 << 413;
    QTest::newRow("body on the service address, already coming")
        << line + "Content-Length: 1048576\r\n\r\n" + QByteArray(64 * 1024, 'x') << 413;
    QTest::newRow("upload past its limit")
        << QByteArray("POST /mobile/upload.php HTTP/1.1\r\nContent-Length: 1001\r\n\r\n") << 413;
    QTest::newRow("body past the limit of other addresses")
        << "POST /img/x.png HTTP/1.1\r\nContent-Length: " +
               QByteArray::number(HttpLimits::OTHER_BODY_LIMIT + 1) + "\r\n\r\n"
        << 413;
    QTest::newRow("length beyond any limit")
        << line + "Content-Length: 99999999999999999999999\r\n\r\n"
        << 413;
    QTest::newRow("body of no stated length")
        << QByteArray("POST /mobile/upload.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")
        << 411;
    QTest::newRow("another HTTP") << QByteArray("GET / HTTP/2.0\r\n\r\n") << 505;

    QTest::newRow("words") << QByteArray("HELLO WORLD\r\n\r\n") << 400;
    QTest::newRow("binary") << QByteArray("\x16\x03\x01\x00\xa5\x01\x00\x00", 8) << 400;
    QTest::newRow("nul in the address") << QByteArray("GET /mobile\0", 12) << 400;
    QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\nHost: a\n\n") << 400;
    QTest::newRow("bare carriage return") << QByteArray("GET / HTTP/1.1\rHost: a") << 400;
    QTest::newRow("no version") << QByteArray("GET /mobile/api_1.2.5.php\r\n\r\n") << 400;
    QTest::newRow("two blanks") << QByteArray("GET  / HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("address not a path") << QByteArray("GET mobile HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("tunnel") << QByteArray("CONNECT 127.0.0.1:443 HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("blank in a header name") << line + "Ho st: a\r\n\r\n" << 400;
    QTest::newRow("header without colon") << line + "Host\r\n\r\n" << 400;
    QTest::newRow("folded header") << line + "Host: a\r\n b\r\n\r\n" << 400;
    QTest::newRow("length not a number") << line + "Content-Length: abc\r\n\r\n" << 400;
    QTest::newRow("lengths that differ") << line + "Content-Length: 0\r\nContent-Length: 5\r\n\r\n"
                                         << 400;
    QTest::newRow("length and chunks")
        << line + "Content-Length: 0\r\nTransfer-Encoding: chunked\r\n\r\n"
        << 400;
}

void TestConnections::refusedAtOnce() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    RawClient client(_server->port());
    QVERIFY(client.connected());
    client.send(request);
    QVERIFY(client.waitClosed());
    const QList<Response> responses = client.responses();
    QVERIFY2(responses.size() == 1, client.received().left(300));
    QCOMPARE(responses[0].status, status);
}

void TestConnections::stalledConnectionsClosed_data() {
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("nothing sent") << QByteArray();
    QTest::newRow("part of the request line") << QByteArray("GET /mobile/api");
    QTest::newRow("part of the headers")
        << QByteArray("GET /mobile/api_1.2.5.php HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    QTest::newRow("part of a body")
        << QByteArray("POST /mobile/upload.php HTTP/1.1\r\nContent-Length: 1000\r\n\r\n0123456789");
}

void TestConnections::stalledConnectionsClosed() {
    QFETCH(QByteArray, sent);
    RawClient client(_server->port());
    QVERIFY(client.connected());
    client.send(sent);
    QVERIFY(client.waitClosed());
    QCOMPARE(client.received(), QByteArray());
}

void TestConnections::idleConnectionClosed() {
    RawClient client(_server->port());
    QVERIFY(client.connected());
    client.send(serviceHead);
    QVERIFY(client.waitForResponses(1));
    QVERIFY(client.waitClosed());
    QCOMPARE(client.responses().size(), 1);
}

// Serving threads beside the first server: the kernel spreads the connections of one
// address over them all, and the caps still count them together.
void servingThreadRows() {
    QTest::addColumn<int>("extraThreads");
    QTest::newRow("one server") << 0;
    QTest::newRow("three serving threads") << 2;
}

void TestConnections::connectionsPerAddressCapped_data() {
    servingThreadRows();
}

void TestConnections::connectionsPerAddressCapped() {
    QFETCH(int, extraThreads);
    QTemporaryDir dir;
    SiteOptions options;
    options.limits.maxConnectionsPerAddress = 3;
    ThreadedSite server(dir.path(), options, extraThreads);
    QVERIFY2(server.isReady(), qPrintable(server.errorString()));

    // One more from the same address than it may hold: refused at once, before it says
    // anything. With serving threads the kernel queues each connection at one of them, and
    // they take them in no set order, so any one of the four may be the one refused.
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.push_back(std::make_unique<RawClient>(server.port()));
        QVERIFY(held.back()->connected());
    }
    auto isClosed = [](const std::unique_ptr<RawClient>& client) { return client->isClosed(); };
    QTRY_COMPARE_WITH_TIMEOUT(std::count_if(held.begin(), held.end(), isClosed), 1, GUARD_MS);
    const auto refused = std::find_if(held.begin(), held.end(), isClosed);
    QCOMPARE((*refused)->responses().size(), 1);
    QCOMPARE((*refused)->responses()[0].status, 503);
    held.erase(refused);

    // The connections held are served as before.
    for (const auto& client : held) {
        client->send(serviceHead);
        QVERIFY(client->waitForResponses(1));
        QCOMPARE(client->responses()[0].status, 200);
    }

    // Once one of them is gone there is room again.
    held.erase(held.begin());
    auto servedAnew = [&server] {
        RawClient client(server.port());
        if (!client.connected())
            return false;
        client.send(serviceHead);
        return client.waitForResponses(1) && client.responses()[0].status == 200;
    };
    // Asked until it is served once: QTRY evaluates its condition again after it held, and
    // a further connection might come while another thread still counts the last one.
    bool served = false;
    QTRY_VERIFY_WITH_TIMEOUT(served || (served = servedAnew()), GUARD_MS);
}

void TestConnections::connectionsInAllCapped_data() {
    servingThreadRows();
}

void TestConnections::connectionsInAllCapped() {
    QFETCH(int, extraThreads);
    QTemporaryDir dir;
    SiteOptions options;
    options.limits.maxConnections = 3;
    ThreadedSite server(dir.path(), options, extraThreads);
    QVERIFY2(server.isReady(), qPrintable(server.errorString()));

    // Each served before the next connects, so that each is accepted on its own.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("holding 3 connections"));
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<RawClient>(server.port()));
        QVERIFY(held.back()->connected());
        held.back()->send(serviceHead);
        QVERIFY(held.back()->waitForResponses(1));
    }
    // One more: the kernel takes it into the listen queue, the site does not take it yet.
    RawClient waiting(server.port());
    QVERIFY(waiting.connected());
    waiting.send(serviceHead);
    // The connections held are served as before; a site that had taken the newcomer would
    // have answered it within these round trips.
    for (int round = 2; round <= 4; ++round) {
        held[0]->send(serviceHead);
        QVERIFY(held[0]->waitForResponses(round));
    }
    QCOMPARE(waiting.received(), QByteArray());

    // Once one of them is gone, the newcomer is taken and answered.
    held.erase(held.begin() + 1);
    QVERIFY(waiting.waitForResponses(1));
    QCOMPARE(waiting.responses()[0].status, 200);
}

QTEST_MAIN(TestConnections)
#include "tst_connections.moc"
