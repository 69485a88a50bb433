// The site's connections on raw sockets against the real vopramo-site: service calls on one
// kept connection and on a new connection each, an upload-sized body read through the front
// door, how fast an oversized body is refused, and the site's memory after ten posts of
// 100 MB. Prints the figures.
//
// With --load, the site under load instead: many closed-loop clients on the feed's get_q
// beside many half-open connections, for --seconds; throughput, latency, errors by kind, what
// the site did with the half-open connections, and its memory before, during and after.
//
// With --scaling, one run of the scaling table that bench/site_scaling.sh fills: get_q alone
// or a mix of reads and writes (vote, new_answer) from --clients closed-loop clients, each a
// member's device of its own, against --workers site processes on --database (SQLite in the
// site's folder by default), or get_q against a static file server at --static; requests
// per second, p50 and p99 latency, errors, and for the mix the rows counted afterwards
// against the writes the site said it did.
#include "BenchStats.h"
#include "Database.h"
#include "LoopbackSocket.h"
#include "MemberStore.h"
#include "ServiceClients.h"
#include "SiteProcess.h"
#include "StalledConnections.h"
#include "http/HttpLimits.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <arpa/inet.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

// Bounds one blocking wait on a socket, not a whole exchange: readResponse starts a fresh wait
// after every piece that arrives, so a slow but steady answer may take longer than 30 seconds in
// total.
constexpr int WAIT_MS = 30000;

// HTTP/1.1 without a Connection header leaves the connection open after the answer, which the
// kept-connection figure depends on. There is no body, so the blank line completes the request.
QByteArray serviceRequest() {
    return "GET /mobile/api_1.2.5.php?method=get_rating&imei=vopramo-demo-device&my_id=1"
           " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// Reads one response (head and Content-Length body); false when none came.
bool readResponse(QTcpSocket& socket, QByteArray* status = nullptr, QByteArray* body = nullptr) {
    // Bytes may already have arrived while the caller was waiting to write. They are taken first,
    // because waitForReadyRead reports new data only and could otherwise wait for an answer that
    // is already buffered.
    QByteArray data = socket.isOpen() ? socket.readAll() : QByteArray();
    for (;;) {
        const qsizetype end = data.indexOf("\r\n\r\n");
        if (end >= 0) {
            // A head without a Content-Length line counts as having an empty body, so such a
            // response is complete at its blank line.
            qsizetype length = 0;
            for (const QByteArray& line : data.left(end).split('\n')) {
                // The name with its colon is 15 characters long, hence mid(15) for the value.
                // Splitting on the line feed leaves a carriage return at the end, which trimmed()
                // removes before the number is read.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // With the blank line found at byte 120 and a length of 50, the response is complete
            // at 174 bytes. Whatever was read beyond that is dropped with the local buffer, so
            // callers must not send a second request before this one has returned.
            if (data.size() >= end + 4 + length) {
                // The status code follows the nine characters of "HTTP/1.1 ", so three bytes from
                // offset 9 are the code as text, for example 200.
                if (status)
                    *status = data.mid(9, 3);
                if (body)
                    *body = data.mid(end + 4, length);
                return true;
            }
        }
        // A timeout, an error and a close by the site all end here. A response cut off in its head
        // or body is reported as no response, and the output arguments stay untouched.
        if (!socket.isOpen() || !socket.waitForReadyRead(WAIT_MS))
            return false;
        data += socket.readAll();
    }
}

// Reads the resident memory of this one process from the Linux proc file system; child processes
// are not added. Gives -1 when the process is gone or the line is absent.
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

// The samples must be in microseconds; callers divide the timer's nanoseconds by 1e3. The one
// caller that may end up with no samples tests for that before calling.
void printTimes(const char* what, const std::vector<double>& us) {
    std::printf("%s: median %.0f us, p95 %.0f us (%d calls)\n", what, percentile(us, 0.5),
                percentile(us, 0.95), int(us.size()));
}

} // namespace

// The raw-socket figures: one site, one connection at a time.
int rawFigures(int calls) {
    // One site process serves all the sections below in turn, so the memory section at the end
    // starts from whatever the earlier calls and uploads left resident, and takes its own reading
    // first.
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
        // The connection is made once, outside the timed loop, so the figure holds the exchange
        // alone. A single missing answer ends the whole run with 1.
        QTcpSocket socket;
        if (!connectSocket(socket))
            return 1;
        std::vector<double> us;
        for (int i = 0; i < calls; ++i) {
            // write() only queues the bytes in the socket. No event loop runs here, so it is the
            // wait inside readResponse that sends them, and the time covers sending, the site's
            // work and reading the full body.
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
            // The timer starts before the socket exists, so the TCP connect is part of this
            // figure, unlike the one above. The socket is destroyed after the time is taken, which
            // leaves the closing out.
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
        // 20 MiB is 320 chunks of 64 KiB exactly. The chunk size must divide the size evenly, or
        // the loop would send more bytes than the Content-Length it announced.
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
                // QTcpSocket queues without a limit, so the loop waits once more than 256 KiB are
                // pending. Without this the whole body would pile up in the bench's own memory,
                // and nothing would be sent before readResponse. What is still queued at the end
                // is flushed there.
                if (socket.bytesToWrite() > 4 * chunk.size())
                    socket.waitForBytesWritten(WAIT_MS);
            }
            if (!readResponse(socket))
                return 1;
            // These are megabytes of a million bytes, though the body is 20 MiB: 20.97 MB read in
            // 0.1 s gives about 210 MB/s. The time includes the answer, which shows that the body
            // was taken in.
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
            // Only the head is sent, announcing 100 MiB that never follow. An answer can therefore
            // come only from a site that decides on the head. The connect is not timed. The first
            // call without an answer ends the loop, so the section spends at most one full wait.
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
        // Taken after the earlier sections, so the difference printed below belongs to the ten
        // posts and not to the site's start or its first requests.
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
            // A hundred chunks of 1 MiB make up the announced length exactly. The state is checked
            // before each chunk because the site may close in the middle of the body; the loop
            // then stops writing and goes on to look for an answer. Waiting after each chunk lets
            // it leave before the next one is queued.
            for (int mb = 0; mb < 100 && socket.state() == QAbstractSocket::ConnectedState; ++mb) {
                socket.write(chunk);
                socket.waitForBytesWritten(WAIT_MS);
            }
            QByteArray status;
            // A missing answer is counted and not treated as a failure, since the measured thing
            // is the site's memory, not the replies.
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

namespace {

// The same defaults stand in the command line options, and main fills in every field from those.
// Zero half-open connections is a valid setting; clients, seconds and threads are kept at one or
// more.
struct LoadOptions {
    int seconds = 60;
    int clients = 200;
    int halfOpen = 1000;
    int threads = 4;
};

// The half-open connections past the per-address cap come from this many addresses, this
// many from each; the rest spread over many addresses, a few from each, under the cap.
constexpr int OVER_CAP_ADDRESSES = 2;
// Must stay above the site's cap per address, and the number under the cap below it. Otherwise the
// two groups no longer show what the printed figures call them.
constexpr int OVER_CAP_EACH = 100;
constexpr int UNDER_CAP_EACH = 4;
// A closed half-open connection is opened again after this pause.
constexpr std::uint64_t REOPEN_PAUSE_US = 100'000;
// The half-open connections open over this time at the start.
constexpr std::uint64_t RAMP_US = 1'000'000;
// Memory and standing connections are seen only at these intervals, so a peak shorter than a
// quarter of a second can go unnoticed.
constexpr int SAMPLE_MS = 250;
// Time for the site to notice the closed connections and release what they held before its memory
// is read again.
constexpr int SETTLE_MS = 2000;

// The targets only decide between "met" and "MISSED" in the printout. A missed one does not change
// the exit code.
constexpr double TARGET_P99_MS = 50;
constexpr double TARGET_MEMORY_MB = 10;

// User and system time together since the process started, so callers take two readings and
// subtract. An unreadable file gives 0.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // Fields after the command's closing bracket; utime and stime are the 12th and 13th.
    const QByteArray text = stat.readAll();
    // The command name stands in brackets and may itself contain spaces or brackets, so the text
    // is cut after the last closing one. Skipping two characters drops the bracket and the space;
    // index 0 is then the process state, and indexes 11 and 12 are the two times.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // The times are in clock ticks. At 100 ticks per second, 250 of user and 50 of system time
    // make 3.0 seconds.
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Returned as text because the limit may read "unlimited". A question mark stands for a file or
// line that could not be read.
QByteArray openFileLimit(qint64 pid) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return "?";
    for (const QByteArray& line : limits.readAll().split('\n')) {
        // The name column is 26 characters wide with its padding. The first word after it is the
        // soft limit, the one that applies to the process; the hard limit comes second.
        if (line.startsWith("Max open files"))
            return line.mid(26).simplified().split(' ').first();
    }
    return "?";
}

// One service call on a connection of its own; the reply, or an empty object.
QJsonObject callOnce(quint16 port, const QByteArray& query) {
    // The socket lives only for this call, so its connection closes on return. A failed connect, a
    // missing answer and a body that is not a JSON object all look the same to the caller, who has
    // to test for the field it needs. The HTTP status is not looked at.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(WAIT_MS))
        return {};
    socket.write("GET /mobile/api_1.2.5.php?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray body;
    if (!readResponse(socket, nullptr, &body))
        return {};
    return QJsonDocument::fromJson(body).object();
}

// The result has no leading ampersand, so a caller with parameters of its own must end them with
// one. The values are pasted in as they are and need to be fit for a URL already.
QByteArray envelope(const QByteArray& method, qint64 memberId) {
    return "method=" + method + "&my_id=" + QByteArray::number(memberId) +
           "&lang=ru&imei=vopramo-demo-device&mobile=1";
}

// The feed's get_q as the client sends it: its parameters in their order, then the envelope,
// and the client's headers, but kept alive.
std::string feedRequest(quint16 port, int from, qint64 memberId) {
    // The third page, for instance, is from=20. The full text of the request is built before the
    // run, so formatting it costs the clients nothing while they are being timed. Asking for the
    // identity encoding keeps the body plain text, in which the markers can be found.
    const QByteArray query = "from=" + QByteArray::number(from) + "&search=none&to=9&type=28&" +
                             envelope("get_q", memberId);
    const QByteArray request = "GET /mobile/api_1.2.5.php?" + query +
                               " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
                               "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nUser-Agent: "
                               "Vopramo\r\n\r\n";
    return request.toStdString();
}

// The kilobytes of the proc files are 1024 bytes, so 20480 becomes 20.0.
double mb(qint64 kb) {
    return kb / 1024.0;
}

// A process may raise its soft limit as far as the hard one without privileges. The result is not
// checked; if the limit stays too low, it shows up as failed connects. Call it after the site has
// started, because a child process inherits the limit in force at that time.
void raiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// The order matters: start the site, prove with single calls that the demo data answers, read
// memory and CPU, run the load while sampling, read again, stop the clients, let the site settle,
// then probe it once more. Returns 1 only when the setup fails; errors under load are printed and
// still give 0.
int loadFigures(const LoadOptions& options) {
    SiteProcess site;
    if (!site.start()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(site.error()));
        return 1;
    }
    // The generator holds every connection itself, so it may need more descriptors than the
    // shell gives; the site, started before, keeps the limit it was given.
    raiseFileLimit();
    const quint16 port = quint16(QUrl(site.baseUrl()).port());
    const qint64 pid = site.processId();

    // The demo device's member, as the client learns it from its start-up call.
    const QJsonObject first = callOnce(port, envelope("first", 0));
    // An absent user, an absent id and an empty reply all come out as 0, which the next test
    // rejects. Without a valid member the feed requests would not stand for a real client.
    const qint64 memberId = first.value("user").toObject().value("id").toInteger();
    if (memberId <= 0) {
        std::fprintf(stderr, "the demo device has no member: %s\n",
                     QJsonDocument(first).toJson(QJsonDocument::Compact).constData());
        return 1;
    }
    // One feed call before the load, so that a site without questions stops the run here instead
    // of filling it with replies counted as wrong.
    const QJsonObject probe =
        callOnce(port, "from=0&search=none&to=9&type=28&" + envelope("get_q", memberId));
    if (!probe.value("questions").isArray()) {
        std::fprintf(stderr, "get_q answers no questions\n");
        return 1;
    }

    // The first five pages of the newest questions, each client starting at another.
    std::vector<std::string> requests;
    // Gives the offsets 0, 10, 20, 30 and 40. All clients share these five texts, since they all
    // act as the demo device's member.
    for (int page = 0; page < 5; ++page)
        requests.push_back(feedRequest(port, page * 10, memberId));
    // Pieces of text expected in a get_q reply. They have no space after the colon, so they match
    // compact JSON only; a change in how the site writes its JSON would have to be followed here.
    const std::vector<std::string> markers = {"\"method\":\"get_q\"", "\"questions\":["};

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);

    // Never more threads than clients, so that no pool is created without a client. 4 threads
    // asked for with 3 clients gives 3.
    const int threads = qBound(1, options.threads, options.clients);
    std::vector<std::unique_ptr<ServiceClients>> pools;
    for (int t = 0; t < threads; ++t) {
        std::vector<in_addr> sources;
        // Clients are dealt out in turn: with 10 clients and 4 threads, pool 0 gets 0, 4 and 8,
        // pool 1 gets 1, 5 and 9, and the other two get two each. Each client has a source address
        // of its own, so the cap per address does not hold back the clients being measured.
        for (int i = t; i < options.clients; i += threads)
            sources.push_back(LoopbackSocket::address(1, i));
        pools.push_back(
            std::make_unique<ServiceClients>(server, std::move(sources), requests, markers));
    }

    // The group past the cap is filled first. With 1000 half-open connections it takes 200 and
    // leaves 800 for the other; with 150 it takes them all and the other group is empty.
    const int overCap = qMin(options.halfOpen, OVER_CAP_ADDRESSES * OVER_CAP_EACH);
    const int underCap = options.halfOpen - overCap;
    // Division rounded up: 800 connections need 200 addresses, and 801 need 201, the last with a
    // single connection.
    const int underCapAddresses = (underCap + UNDER_CAP_EACH - 1) / UNDER_CAP_EACH;
    std::vector<in_addr> stalledSources;
    // Connections 0 to 3 share the first address, 4 to 7 the second, and so on. The block number 2
    // keeps them apart from the clients in block 1 and the capped group in block 3, so that no
    // group uses up another's allowance.
    for (int i = 0; i < underCap; ++i)
        stalledSources.push_back(LoopbackSocket::address(2, i / UNDER_CAP_EACH));
    // The remainder alternates between the two addresses, which gives each 100 connections when
    // the group is full.
    for (int i = 0; i < overCap; ++i)
        stalledSources.push_back(LoopbackSocket::address(3, i % OVER_CAP_ADDRESSES));
    // The text ends after the Host line without the blank line that would finish the head. The
    // site must therefore go on waiting for more, which is what makes the connection half-open.
    StalledConnections stalled(server, stalledSources,
                               "GET /mobile/api_1.2.5.php?method=get_q HTTP/1.1\r\nHost: "
                               "127.0.0.1\r\n",
                               REOPEN_PAUSE_US);

    // Read after the setup calls and before any load connection is opened. Both values are the
    // base for the differences printed at the end.
    const qint64 before = residentKb(pid);
    const double cpuBefore = cpuSeconds(pid);
    QElapsedTimer wall;
    wall.start();
    stalled.start(RAMP_US);
    for (auto& pool : pools)
        pool->start();

    // Starts from the idle reading, so the peak can never come out below it.
    qint64 peak = before;
    std::uint64_t standingSum = 0;
    int standingSamples = 0;
    // Starts at the number asked for, and each sample can only lower it. If no sample is ever
    // taken, the printout shows 0 instead of this value.
    int standingLeast = options.halfOpen;
    const qint64 runMs = qint64(options.seconds) * 1000;
    qint64 nextReport = 10000;
    while (wall.elapsed() < runMs) {
        QThread::msleep(SAMPLE_MS);
        peak = qMax(peak, residentKb(pid));
        // Samples in the first second are left out: connections are still being opened then, and
        // the low counts would be taken for ones the site had closed.
        if (wall.elapsed() > qint64(RAMP_US / 1000)) {
            standingSum += stalled.standing();
            standingLeast = qMin(standingLeast, stalled.standing());
            ++standingSamples;
        }
        // Progress goes to stderr, so that stdout carries only the final figures and can be
        // redirected on its own.
        if (wall.elapsed() >= nextReport) {
            std::uint64_t answered = 0;
            for (auto& pool : pools)
                answered += pool->answered();
            std::fprintf(stderr, "  %2lld s: %llu answers, %d half-open standing, site %.1f MB\n",
                         (long long)wall.elapsed() / 1000, (unsigned long long)answered,
                         stalled.standing(), mb(residentKb(pid)));
            nextReport += 10000;
        }
    }
    // Time, CPU and memory are read while the load is still on. Taken after the stops, they would
    // include the shutdown and make the request rate and the CPU share look lower.
    const double elapsed = wall.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds(pid) - cpuBefore;
    const qint64 atEnd = residentKb(pid);
    // The clients and the half-open connections are stopped before their results are read further
    // down; the results must not be collected while the pools still run.
    for (auto& pool : pools)
        pool->stop();
    stalled.stop();
    QThread::msleep(SETTLE_MS);
    const qint64 after = residentKb(pid);
    // The site must still take a newcomer once the load has gone.
    QElapsedTimer probeTime;
    // The time covers a new connection, the request and the whole reply, as a newcomer would see
    // it. A failed call returns an empty object, which has no questions array and so counts as not
    // served.
    probeTime.start();
    const bool servedAfter =
        callOnce(port, "from=0&search=none&to=9&type=28&" + envelope("get_q", memberId))
            .value("questions")
            .isArray();
    const double probeMs = probeTime.nsecsElapsed() / 1e6;

    ServiceClients::Errors errors;
    std::map<int, std::uint64_t> statuses;
    std::uint64_t connections = 0, closedAfterAnswer = 0;
    std::vector<double> ms;
    std::vector<double> perClient;
    for (auto& pool : pools) {
        const ServiceClients::Results& r = pool->results();
        // Kept per client so that the spread can be printed. A good total could hide a few clients
        // that were hardly served at all.
        for (const std::uint64_t answers : r.answersPerClient)
            perClient.push_back(double(answers));
        errors.add(r.errors);
        for (const auto& [status, count] : r.statuses)
            statuses[status] += count;
        connections += r.connections;
        closedAfterAnswer += r.closedAfterAnswer;
        // Latencies of all pools go into one list, because percentiles of the separate pools could
        // not be combined into the percentile of all requests.
        for (const std::uint32_t us : r.latencyUs)
            ms.push_back(us / 1000.0);
    }
    const StalledConnections::Results& h = stalled.results();
    std::vector<double> heldS;
    for (const std::uint32_t held : h.heldMs)
        heldS.push_back(held / 1000.0);

    // A default set of limits, read only to print the cap and the head timeout beside the figures.
    // The measurements do not depend on it.
    const HttpLimits limits;
    std::printf("site under load for %d s: %d closed-loop clients on get_q (kept alive, no pause "
                "between requests, pages 1 to 5 of the newest questions, the demo device and "
                "its member), beside %d half-open connections (the start of a request head, "
                "then nothing; reopened %llu ms after the site closes one)\n",
                options.seconds, options.clients, options.halfOpen,
                (unsigned long long)(REOPEN_PAUSE_US / 1000));
    std::printf(
        "  source addresses (all of 127.0.0.0/8 is loopback; the site caps %d "
        "connections per address): each client its own, %s to %s; half-open: %d from "
        "%d addresses, %d each (%s to %s, under the cap), %d from %d addresses, %d each "
        "(%s ..., past the cap); the site's open-file limit %s\n",
        limits.maxConnectionsPerAddress,
        LoopbackSocket::text(LoopbackSocket::address(1, 0)).c_str(),
        LoopbackSocket::text(LoopbackSocket::address(1, options.clients - 1)).c_str(), underCap,
        underCapAddresses, UNDER_CAP_EACH,
        LoopbackSocket::text(LoopbackSocket::address(2, 0)).c_str(),
        LoopbackSocket::text(LoopbackSocket::address(2, qMax(0, underCapAddresses - 1))).c_str(),
        overCap, OVER_CAP_ADDRESSES, OVER_CAP_EACH,
        LoopbackSocket::text(LoopbackSocket::address(3, 0)).c_str(),
        openFileLimit(pid).constData());
    std::printf("  get_q: %zu answers, %.0f requests/s; latency p50 %.2f ms, p90 %.2f ms, "
                "p99 %.2f ms, p99.9 %.2f ms, max %.2f ms\n",
                ms.size(), ms.size() / elapsed, percentile(ms, 0.5), percentile(ms, 0.9),
                percentile(ms, 0.99), percentile(ms, 0.999), percentile(ms, 1.0));
    // Each entry starts with a space, as in " 503 x12", so the list follows its count directly and
    // leaves nothing behind when it is empty.
    QByteArray statusText;
    for (const auto& [status, count] : statuses)
        statusText += ' ' + QByteArray::number(status) + " x" + QByteArray::number(count);
    std::printf("  errors: %llu (connect failed %llu, reset %llu, closed before the answer %llu, "
                "no answer in %llu s %llu, status other than 200 %llu%s, wrong reply %llu); "
                "connections made %llu, closed by the site after an answer %llu; answers per "
                "client: fewest %.0f, median %.0f, most %.0f\n",
                (unsigned long long)errors.total(), (unsigned long long)errors.connectFailed,
                (unsigned long long)errors.reset, (unsigned long long)errors.closed,
                (unsigned long long)(ServiceClients::ANSWER_TIMEOUT_US / 1000000),
                (unsigned long long)errors.timedOut, (unsigned long long)errors.badStatus,
                statusText.constData(), (unsigned long long)errors.wrongReply,
                (unsigned long long)connections, (unsigned long long)closedAfterAnswer,
                percentile(perClient, 0.0), percentile(perClient, 0.5), percentile(perClient, 1.0));
    std::printf("  half-open: standing %.0f on average, lowest sample %d (those held time out "
                "together and reopen after the pause); "
                "%llu opened; closed unanswered %llu, after %.2f s median (%.2f to %.2f s; head "
                "timeout %.1f s); refused 503 %llu; reset at once %llu; reset later %llu; "
                "other answers %llu; connect failed %llu\n",
                standingSamples ? double(standingSum) / standingSamples : 0.0,
                standingSamples ? standingLeast : 0, (unsigned long long)h.opened,
                (unsigned long long)h.closedSilently, percentile(heldS, 0.5),
                percentile(heldS, 0.0), percentile(heldS, 1.0), limits.headTimeoutMs / 1000.0,
                (unsigned long long)h.refused, (unsigned long long)h.resetAtOnce,
                (unsigned long long)h.resetLater, (unsigned long long)h.answeredOther,
                (unsigned long long)h.connectFailed);
    std::printf("  site memory (resident): before %.1f MB, peak during %.1f MB, at the end %.1f "
                "MB, %.0f s after %.1f MB (%+.1f MB from before)\n",
                mb(before), mb(peak), mb(atEnd), SETTLE_MS / 1000.0, mb(after), mb(after - before));
    std::printf("  site CPU: %.0f%% of one core; a new client after the load: %s\n",
                100 * cpu / elapsed,
                servedAfter ? qPrintable(QStringLiteral("served in %1 ms").arg(probeMs, 0, 'f', 1))
                            : "NOT served");
    // The limit itself still counts as met, for p99 and memory alike. Memory is compared after the
    // settling time, so a site that ends below its starting size meets the target too.
    const double p99 = percentile(ms, 0.99);
    std::printf("  targets: 0 errors %s; p99 <= %.0f ms %s; memory back within %.0f MB %s\n",
                errors.total() == 0 ? "met" : "MISSED", TARGET_P99_MS,
                p99 <= TARGET_P99_MS ? "met" : "MISSED", TARGET_MEMORY_MB,
                mb(after - before) <= TARGET_MEMORY_MB ? "met" : "MISSED");
    site.stop();
    return 0;
}

// An empty database means SQLite in the site's own folder. When a static server is given, no site
// is started, and the workers, site threads and database are not used.
struct ScalingOptions {
    QString label;
    QString workload = QStringLiteral("get_q");
    int seconds = 30;
    int clients = 50;
    int threads = 4;
    int workers = 1;
    // The site's --threads: serving threads in each of its processes.
    int siteThreads = 1;
    QString database;
    QUrl staticServer;
};

// What the mix changes, counted in the database.
struct Counts {
    qint64 answers = 0;
    qint64 votes = 0;
    // The sum over all members. The bench only votes +1, so this must grow by exactly the number
    // of new votes.
    qint64 rating = 0;
};

// Totals that include the seeded rows, so only the difference between two calls says anything
// about a run. Nothing else may write to the database in between.
Counts countRows(const Database& db) {
    Counts c;
    c.answers = db.scalar(QStringLiteral("SELECT COUNT(*) FROM answers"), {}, -1).toLongLong();
    c.votes = db.scalar(QStringLiteral("SELECT COUNT(*) FROM answer_votes"), {}, -1).toLongLong();
    c.rating = db.scalar(QStringLiteral("SELECT SUM(rating) FROM members"), {}, -1).toLongLong();
    return c;
}

// The query is inserted unchanged, so text in it must be percent-encoded by the caller. With no
// Connection header the connection stays open for the client's next request.
QByteArray serviceGet(quint16 port, const QByteArray& query) {
    return "GET /mobile/api_1.2.5.php?" + query +
           " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) +
           "\r\nAccept: */*\r\nUser-Agent: Vopramo\r\n\r\n";
}

// Sets up the target and the data for the clients, runs them for a fixed time and, for the mix,
// compares the database with what the site acknowledged. Returns 1 when the setup fails or the
// rows do not match. Request errors are printed and leave the exit code at 0.
int scalingRun(const ScalingOptions& options) {
    const bool mix = options.workload == u"mix";
    // Without --static the address is default-constructed, hence empty, and the run measures a
    // site of its own.
    const bool toStatic = options.staticServer.isValid() && !options.staticServer.isEmpty();
    SiteProcess site;
    std::unique_ptr<Database> db;
    quint16 port = 0;
    qint64 pid = 0;
    struct Target {
        qint64 answer, question, author;
    };
    std::vector<Target> votable;
    std::vector<qint64> questions;
    std::vector<qint64> members;
    if (toStatic) {
        // Only the port is taken from the URL, 80 if it names none. The clients connect to the
        // loopback address below, so the static server has to run on this machine.
        port = quint16(options.staticServer.port(80));
    } else {
        QStringList args{QStringLiteral("--workers"), QString::number(options.workers),
                         QStringLiteral("--threads"), QString::number(options.siteThreads)};
        if (!options.database.isEmpty())
            args << QStringLiteral("--database") << options.database;
        if (!site.start(args)) {
            std::fprintf(stderr, "site: %s\n", qPrintable(site.error()));
            return 1;
        }
        port = quint16(QUrl(site.baseUrl()).port());
        pid = site.processId();
        // The bench's own connection: devices for its clients, the targets of their writes,
        // and the rows before and after.
        const DatabaseUrl url = options.database.isEmpty()
                                    ? DatabaseUrl::sqlite(site.dataDir() + "/site.sqlite")
                                    : DatabaseUrl::parse(options.database);
        Database::Settings settings;
        settings.sharedFile = options.workers > 1 || options.siteThreads > 1;
        db = std::make_unique<Database>(url, settings);
        if (!db->open()) {
            std::fprintf(stderr, "database: %s\n", qPrintable(db->errorString()));
            return 1;
        }
        // Ordered by id, as are the two lists below, so that the same data gives each client the
        // same member and the same targets in every run.
        db->forEach(QStringLiteral("SELECT id FROM members ORDER BY id"), {},
                    [&](const QSqlQuery& q) { members.push_back(q.value(0).toLongLong()); });
        // Only answers under open questions that are not polls, and not tied to a poll variant,
        // are collected as targets for the votes of the mix.
        db->forEach(QStringLiteral("SELECT a.id, a.question_id, a.member_id FROM answers a JOIN"
                                   " questions q ON q.id = a.question_id WHERE q.is_open = 1 AND"
                                   " q.is_poll = 0 AND a.variant_id IS NULL ORDER BY a.id"),
                    {}, [&](const QSqlQuery& q) {
                        votable.push_back({q.value(0).toLongLong(), q.value(1).toLongLong(),
                                           q.value(2).toLongLong()});
                    });
        db->forEach(QStringLiteral("SELECT id FROM questions WHERE is_open = 1 AND is_poll = 0"
                                   " ORDER BY id"),
                    {}, [&](const QSqlQuery& q) { questions.push_back(q.value(0).toLongLong()); });
        // A site that has run a while has its statistics, and on PostgreSQL its visibility map
        // (autovacuum's work), which index-only scans need; a fresh seed has neither yet.
        QSqlQuery(db->connection())
            .exec(url.engine() == DatabaseUrl::Engine::PostgreSQL ? QStringLiteral("VACUUM ANALYZE")
                                                                  : QStringLiteral("ANALYZE"));
        MemberStore store(*db);
        // Device i belongs to member i modulo the number of members: with 20 members, client 23
        // uses the member at index 3. The device name and this rule are repeated where the
        // requests are built and have to agree with them there.
        for (int i = 0; i < options.clients; ++i)
            store.linkDevice(QStringLiteral("bench-device-%1").arg(i),
                             members[size_t(i) % members.size()]);
        if (members.empty() || votable.empty() || questions.empty()) {
            std::fprintf(stderr, "the demo community is missing\n");
            return 1;
        }
    }
    // Counted after the devices are linked and just before the load, so that only the clients' own
    // writes fall between the two counts. Against a static server there is no database and the
    // counts stay zero.
    const Counts before = db ? countRows(*db) : Counts{};
    // Done after the site has started, so that the site keeps the limit of the shell and only the
    // bench gets the higher one.
    raiseFileLimit();

    // The requests of client i: get_q pages 1 to 5 of the newest questions, as its member's
    // device; in the mix every tenth a vote (+1) and every tenth an answer.
    std::vector<std::vector<std::string>> feeds(size_t(options.clients));
    // The feed requests are prepared here for every client, so that during the run only the
    // writes, whose content changes each time, have to be put together.
    for (int i = 0; i < options.clients; ++i) {
        // The member list stays empty only when a static server is measured; the number 1 then
        // merely fills the place.
        const qint64 member = members.empty() ? 1 : members[size_t(i) % members.size()];
        const QByteArray envelope = "&my_id=" + QByteArray::number(member) +
                                    "&lang=ru&imei=bench-device-" + QByteArray::number(i) +
                                    "&mobile=1";
        // For a static server all clients use one fixed set of parameters, so it is asked for just
        // five different targets. The site gets each client's own member and device.
        for (int page = 0; page < 5; ++page)
            feeds[size_t(i)].push_back(
                serviceGet(port,
                           "from=" + QByteArray::number(page * 10) +
                               "&search=none&to=9&type=28&method=get_q" +
                               (toStatic ? "&my_id=1&lang=ru&imei=vopramo-demo-device&mobile=1"
                                         : envelope))
                    .toStdString());
    }
    // Builds request n of a client, with a number for its kind: 0 feed, 1 vote, 2 answer. The
    // pools call it while they run, so it only reads the lists it refers to; those must stay
    // unchanged and outlive the pools.
    auto source = [&](std::size_t client, std::uint64_t n) {
        const qint64 member = members.empty() ? 1 : members[client % members.size()];
        const QByteArray envelope = "&my_id=" + QByteArray::number(member) +
                                    "&lang=ru&imei=bench-device-" +
                                    QByteArray::number(qint64(client)) + "&mobile=1";
        // Of every ten requests of a client, 0 to 7 read the feed, 8 votes and 9 answers, which
        // makes 80, 10 and 10 percent. The first write comes only after eight reads.
        if (mix && n % 10 == 8) {
            // A fixed formula spreads the votes and repeats them in the next run. With 100
            // answers, client 2 at n = 8 takes (262 + 136) % 100, the answer at index 98.
            const Target& t = votable[(client * 131 + n * 17) % votable.size()];
            return ServiceClients::Request{
                serviceGet(port, "cid=" + QByteArray::number(t.answer) +
                                     "&qid=" + QByteArray::number(t.question) +
                                     "&value=1&method=vote" + envelope)
                    .toStdString(),
                1};
        }
        if (mix && n % 10 == 9) {
            // The text carries the client and request number, so no two answers of a run are
            // alike. It holds Cyrillic letters and spaces and is therefore percent-encoded.
            const qint64 q = questions[(client + n) % questions.size()];
            return ServiceClients::Request{
                serviceGet(port,
                           "question_id=" + QByteArray::number(q) + "&comment_id=0&text=" +
                               QUrl::toPercentEncoding(
                                   QStringLiteral("Ответ под нагрузкой %1.%2").arg(client).arg(n)) +
                               "&method=new_answer" + envelope)
                    .toStdString(),
                2};
        }
        // Client 3 at n = 4 reads index 7 % 5 = 2, the third page. Adding the client number makes
        // neighbours start on different pages.
        const auto& pages = feeds[client];
        return ServiceClients::Request{pages[(client + n) % pages.size()], 0};
    };
    const std::string unavailable = "\"error\":\"database unavailable\"";
    // The position in this list is the kind number given by the source above, and the same index
    // is used for the counts below. Reordering one without the others would compare votes with
    // answers.
    const std::vector<ServiceClients::Kind> kinds = {
        {{"\"method\":\"get_q\"", "\"questions\":["}, {}, unavailable},
        {{"\"method\":\"vote\""}, "\"ok\":1", unavailable},
        {{"\"method\":\"new_answer\""}, "\"answers\":[", unavailable},
    };

    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int threads = qBound(1, options.threads, options.clients);
    std::vector<std::unique_ptr<ServiceClients>> pools;
    // Translates a pool's own numbering into that of the whole run. In pool 1 of 4, the local
    // clients 0, 1 and 2 are clients 1, 5 and 9.
    std::vector<std::vector<std::size_t>> clientOf(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        std::vector<in_addr> sources;
        for (int i = t; i < options.clients; i += threads) {
            sources.push_back(LoopbackSocket::address(1, i));
            clientOf[size_t(t)].push_back(size_t(i));
        }
        // The callback keeps its own copy of these numbers, but refers to the source, which was
        // declared before the pools and so is destroyed after them.
        const std::vector<std::size_t> ids = clientOf[size_t(t)];
        pools.push_back(std::make_unique<ServiceClients>(
            server, std::move(sources),
            [ids, &source](std::size_t local, std::uint64_t n) { return source(ids[local], n); },
            kinds));
    }
    // Without a site process there is nothing to read, and the CPU part is left out of the
    // printout. With several workers the figure covers the first process only.
    const double cpuBefore = pid ? cpuSeconds(pid) : 0;
    QElapsedTimer wall;
    wall.start();
    for (auto& pool : pools)
        pool->start();
    // This thread only waits; the pools do the work. No memory is sampled here, unlike in the load
    // run.
    QThread::msleep(ulong(options.seconds) * 1000);
    for (auto& pool : pools)
        pool->stop();
    // Read after the pools have stopped, so the time they take to stop is part of the interval
    // that the rate is divided by.
    const double elapsed = wall.nsecsElapsed() / 1e9;
    const double cpu = pid ? cpuSeconds(pid) - cpuBefore : 0;

    ServiceClients::Errors errors;
    std::vector<double> ms;
    std::vector<std::uint64_t> answered(kinds.size()), accepted(kinds.size());
    for (auto& pool : pools) {
        const ServiceClients::Results& r = pool->results();
        errors.add(r.errors);
        for (const std::uint32_t us : r.latencyUs)
            ms.push_back(us / 1000.0);
        // Answered and accepted are kept apart for each kind. For the writes, it is the accepted
        // count that must be found again as rows in the database.
        for (size_t k = 0; k < kinds.size(); ++k) {
            answered[k] += r.answeredByKind[k];
            accepted[k] += r.acceptedByKind[k];
        }
    }
    // The site has answered all it was asked by now, bar what was in flight at the stop.
    QThread::msleep(500);
    QString rows = QStringLiteral("-");
    bool rowsMatch = true;
    if (db && mix) {
        const Counts after = countRows(*db);
        const qint64 answers = after.answers - before.answers;
        const qint64 votes = after.votes - before.votes;
        const qint64 rating = after.rating - before.rating;
        // Requests still in flight when the clients stopped may have been done without their
        // answer being read: at most one a client.
        const qint64 slack = options.clients;
        // With 50 clients and 1200 accepted answers, 1200 to 1250 new rows are right; 1199 would
        // mean a lost write and 1251 a doubled one. The rating must equal the votes exactly, since
        // both change with the same vote.
        rowsMatch = answers >= qint64(accepted[2]) && answers <= qint64(accepted[2]) + slack &&
                    votes >= qint64(accepted[1]) && votes <= qint64(accepted[1]) + slack &&
                    rating == votes;
        rows = QStringLiteral("answers +%1 for %2 stored, votes +%3 for %4 counted, rating +%5%6")
                   .arg(answers)
                   .arg(accepted[2])
                   .arg(votes)
                   .arg(accepted[1])
                   .arg(rating)
                   .arg(rowsMatch ? QStringLiteral(": none lost or doubled")
                                  : QStringLiteral(": MISMATCH"));
    }
    std::printf("%s: %s from %d clients for %d s; %zu answers, %.0f requests/s; p50 %.2f ms, "
                "p99 %.2f ms, max %.2f ms; errors %llu (connect %llu, reset %llu, closed %llu, "
                "timed out %llu, status %llu, wrong reply %llu)%s%s\n",
                qPrintable(options.label), qPrintable(options.workload), options.clients,
                options.seconds, ms.size(), ms.size() / elapsed, percentile(ms, 0.5),
                percentile(ms, 0.99), percentile(ms, 1.0), (unsigned long long)errors.total(),
                (unsigned long long)errors.connectFailed, (unsigned long long)errors.reset,
                (unsigned long long)errors.closed, (unsigned long long)errors.timedOut,
                (unsigned long long)errors.badStatus, (unsigned long long)errors.wrongReply,
                pid ? qPrintable(QStringLiteral("; first site process %1% of a core")
                                     .arg(100 * cpu / elapsed, 0, 'f', 0))
                    : "",
                mix ? qPrintable(QStringLiteral("; votes %1 of %2 counted, answers %3 of %4 stored")
                                     .arg(accepted[1])
                                     .arg(answered[1])
                                     .arg(accepted[2])
                                     .arg(answered[2]))
                    : "");
    if (mix)
        std::printf("  rows: %s\n", qPrintable(rows));
    // The table's row.
    std::printf("ROW| %s | %s | %d | %.0f | %.2f | %.2f | %llu | %s |\n", qPrintable(options.label),
                qPrintable(options.workload), options.clients, ms.size() / elapsed,
                percentile(ms, 0.5), percentile(ms, 0.99), (unsigned long long)errors.total(),
                mix ? (rowsMatch ? "match" : "MISMATCH") : "-");
    // Pushes the figures out before the site is shut down, so that they are already written if the
    // shutdown takes long.
    std::fflush(stdout);
    // Closes the bench's own connection before the site is stopped. By default it is open on a
    // file in the site's folder.
    db.reset();
    site.stop();
    return rowsMatch ? 0 : 1;
}

} // namespace

// Picks one of three runs: --scaling is looked at first and wins over --load, and without either
// the raw-socket figures are made. A number that cannot be read becomes 0 and is then raised to
// the smallest value allowed.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A path already set in the environment wins over the one built in. It has to be in place
    // before the first site process is started.
    if (qEnvironmentVariableIsEmpty("VOPRAMO_SITE_BIN"))
        qputenv("VOPRAMO_SITE_BIN", VOPRAMO_SITE_BIN_PATH);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The site on raw sockets; with --load, the site under load."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("calls"),
                                 QStringLiteral("Calls per raw-socket figure (1000)."));
    const QCommandLineOption loadOption(QStringLiteral("load"),
                                        QStringLiteral("Measure the site under load instead."));
    const QCommandLineOption secondsOption(QStringLiteral("seconds"),
                                           QStringLiteral("Length of the load run (60)."),
                                           QStringLiteral("N"), QStringLiteral("60"));
    const QCommandLineOption clientsOption(QStringLiteral("clients"),
                                           QStringLiteral("Closed-loop clients (200)."),
                                           QStringLiteral("N"), QStringLiteral("200"));
    const QCommandLineOption halfOpenOption(QStringLiteral("half-open"),
                                            QStringLiteral("Half-open connections (1000)."),
                                            QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption threadsOption(QStringLiteral("threads"),
                                           QStringLiteral("Threads of the clients (4)."),
                                           QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption scalingOption(QStringLiteral("scaling"),
                                           QStringLiteral("One run of the scaling table instead."));
    const QCommandLineOption workloadOption(QStringLiteral("workload"),
                                            QStringLiteral("get_q or mix (--scaling)."),
                                            QStringLiteral("NAME"), QStringLiteral("get_q"));
    const QCommandLineOption workersOption(QStringLiteral("workers"),
                                           QStringLiteral("Site processes (--scaling)."),
                                           QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption siteThreadsOption(
        QStringLiteral("site-threads"),
        QStringLiteral("Serving threads of each site process, its --threads (--scaling)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption databaseOption(QStringLiteral("database"),
                                            QStringLiteral("The site's --database (--scaling)."),
                                            QStringLiteral("URL"));
    const QCommandLineOption staticOption(
        QStringLiteral("static"), QStringLiteral("A static server to measure instead (--scaling)."),
        QStringLiteral("URL"));
    const QCommandLineOption labelOption(QStringLiteral("label"),
                                         QStringLiteral("Name of the run in the table."),
                                         QStringLiteral("TEXT"), QStringLiteral("site"));
    parser.addOptions({loadOption, secondsOption, clientsOption, halfOpenOption, threadsOption,
                       scalingOption, workloadOption, workersOption, siteThreadsOption,
                       databaseOption, staticOption, labelOption});
    // Prints the help or an error about an unknown option and ends the program itself, so the code
    // below sees only options that were parsed.
    parser.process(app);

    if (parser.isSet(scalingOption)) {
        ScalingOptions scaling;
        scaling.label = parser.value(labelOption);
        scaling.workload = parser.value(workloadOption);
        // The option's own default of 60 belongs to the load run. Here isSet tells a given value
        // from that default, so that an unset option means 30 seconds, and likewise 50 clients
        // instead of 200.
        scaling.seconds =
            parser.isSet(secondsOption) ? qMax(1, parser.value(secondsOption).toInt()) : 30;
        scaling.clients = parser.isSet(clientsOption)
                              ? qBound(1, parser.value(clientsOption).toInt(), 60000)
                              : 50;
        // No upper limit here; the run itself lowers the number to that of the clients.
        scaling.threads = qMax(1, parser.value(threadsOption).toInt());
        scaling.workers = qMax(1, parser.value(workersOption).toInt());
        scaling.siteThreads = qMax(1, parser.value(siteThreadsOption).toInt());
        scaling.database = parser.value(databaseOption);
        if (parser.isSet(staticOption))
            scaling.staticServer = QUrl(parser.value(staticOption));
        return scalingRun(scaling);
    }

    if (!parser.isSet(loadOption)) {
        const QStringList args = parser.positionalArguments();
        // Fewer than ten calls are raised to ten, so that the median and p95 have something to
        // rest on. An argument that is not a number also gives ten.
        return rawFigures(args.isEmpty() ? 1000 : qMax(10, args.first().toInt()));
    }
    LoadOptions options;
    options.seconds = qMax(1, parser.value(secondsOption).toInt());
    // One address block of 250 x 250 per kind of connection.
    options.clients = qBound(1, parser.value(clientsOption).toInt(), 60000);
    // Zero is allowed here, unlike for the clients, and measures the feed without any half-open
    // connections beside it.
    options.halfOpen = qBound(0, parser.value(halfOpenOption).toInt(), 60000);
    options.threads = qMax(1, parser.value(threadsOption).toInt());
    return loadFigures(options);
}
