// The site's connections on raw sockets against the real vopramo-site: service calls on one
// kept connection and on a new connection each, an upload-sized body read through the front
// door, how fast an oversized body is refused, and the site's memory after ten posts of
// 100 MB. Prints the figures.
#include "BenchStats.h"
#include "SiteProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QUrl>
#include <cstdio>
#include <vector>

namespace {

constexpr int WAIT_MS = 30000;

QByteArray serviceRequest() {
    return "GET /mobile/api_1.2.5.php?method=get_rating&imei=vopramo-demo-device&my_id=1"
           " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Reads one response (head and Content-Length body); false when none came.
bool readResponse(QTcpSocket& socket, QByteArray* status = nullptr) {
    QByteArray data = socket.isOpen() ? socket.readAll() : QByteArray();
    for (;;) {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            qsizetype length = 0;
            for (const QByteArray& line : data.left(end).split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (data.size() >= end + 4 + length) {
                if (status)
                    *status = data.mid(9, 3);
                return true;
            }
        }
        if (!socket.isOpen() || !socket.waitForReadyRead(WAIT_MS))
            return false;
        data += socket.readAll();
    }
}

qint64 residentKb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void printTimes(const char* what, const std::vector<double>& us) {
    std::printf("%s: median %.0f us, p95 %.0f us (%d calls)\n", what, percentile(us, 0.5),
                percentile(us, 0.95), int(us.size()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VOPRAMO_SITE_BIN"))
        qputenv("VOPRAMO_SITE_BIN", VOPRAMO_SITE_BIN_PATH);
    const int calls = argc > 1 ? qMax(10, atoi(argv[1])) : 1000;
    SiteProcess site;
    if (!site.start()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(site.error()));
        return 1;
    }
    const quint16 port = quint16(QUrl(site.baseUrl()).port());
    auto connectSocket = [port](QTcpSocket& socket) {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket.waitForConnected(WAIT_MS);
    };

    {
        QTcpSocket socket;
        if (!connectSocket(socket))
            return 1;
        std::vector<double> us;
        for (int i = 0; i < calls; ++i) {
            QElapsedTimer t;
            t.start();
            socket.write(serviceRequest());
            if (!readResponse(socket))
                return 1;
            us.push_back(t.nsecsElapsed() / 1e3);
        }
        printTimes("service call, kept connection", us);
    }
    {
        std::vector<double> us;
        for (int i = 0; i < calls; ++i) {
            QElapsedTimer t;
            t.start();
            QTcpSocket socket;
            if (!connectSocket(socket))
                return 1;
            socket.write(serviceRequest());
            if (!readResponse(socket))
                return 1;
            us.push_back(t.nsecsElapsed() / 1e3);
        }
        printTimes("service call, new connection each", us);
    }
    {
        // The largest upload the site takes by default, to an address that reads it all.
        const qint64 size = 20 * 1024 * 1024;
        const QByteArray chunk(64 * 1024, 'x');
        std::vector<double> mbps;
        for (int run = 0; run < 5; ++run) {
            QTcpSocket socket;
            if (!connectSocket(socket))
                return 1;
            QElapsedTimer t;
            t.start();
            socket.write("POST /mobile/upload.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                         QByteArray::number(size) + "\r\n\r\n");
            for (qint64 sent = 0; sent < size; sent += chunk.size()) {
                socket.write(chunk);
                if (socket.bytesToWrite() > 4 * chunk.size())
                    socket.waitForBytesWritten(WAIT_MS);
            }
            if (!readResponse(socket))
                return 1;
            mbps.push_back(size / 1e6 / (t.nsecsElapsed() / 1e9));
        }
        std::printf("20 MiB upload body read: median %.0f MB/s (5 runs)\n", percentile(mbps, 0.5));
    }
    {
        std::vector<double> us;
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            if (!connectSocket(socket))
                return 1;
            QElapsedTimer t;
            t.start();
            socket.write("GET /mobile/api_1.2.5.php HTTP/1.1\r\nContent-Length: 104857600\r\n\r\n");
            QByteArray status;
            if (!readResponse(socket, &status))
                break; // a site that waits for the body answers none of these
            us.push_back(t.nsecsElapsed() / 1e3);
        }
        if (us.empty())
            std::printf("100 MB body on the service address: not refused, no answer in %d s\n",
                        WAIT_MS / 1000);
        else
            printTimes("100 MB body on the service address to its refusal", us);
    }
    {
        // Ten clients post 100 MB each to an address that does not exist, one after another.
        const QByteArray chunk(1024 * 1024, 'x');
        const qint64 before = residentKb(site.processId());
        QElapsedTimer t;
        t.start();
        int answered = 0;
        for (int i = 0; i < 10; ++i) {
            QTcpSocket socket;
            if (!connectSocket(socket))
                return 1;
            socket.write("POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 104857600"
                         "\r\n\r\n");
            for (int mb = 0; mb < 100 && socket.state() == QAbstractSocket::ConnectedState; ++mb) {
                socket.write(chunk);
                socket.waitForBytesWritten(WAIT_MS);
            }
            QByteArray status;
            if (readResponse(socket, &status))
                ++answered;
        }
        // A client that keeps sending after the answer is reset once the site has drained
        // what it takes; its answer may be lost with the reset.
        std::printf("ten 100 MB posts to a missing address: site memory %lld kB before, %lld kB "
                    "after, %.1f s; %d of 10 read an answer\n",
                    (long long)before, (long long)residentKb(site.processId()),
                    t.nsecsElapsed() / 1e9, answered);
    }
    site.stop();
    return 0;
}
