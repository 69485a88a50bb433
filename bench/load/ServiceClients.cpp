/*
 * Drives many HTTP clients from one thread with an epoll loop and non-blocking sockets. A client
 * goes from Connecting to Sending to Reading, and a good answer leads straight into its next
 * request, or into a new connection when the old one was closed. Errors lead to Waiting, from
 * which the loop connects again after a pause. The thread alone changes the clients and the
 * results while it runs; other threads share only the atomic stop flag and answer count with it.
 * So stop() has to join the thread before the results are read.
 */
#include "ServiceClients.h"

#include "LoopbackSocket.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// After an error a client waits this long before it connects again, so that a site that
// refuses everything is not also flooded with connection attempts.
constexpr std::uint64_t RETRY_PAUSE_US = 50'000;
// The loop looks at deadlines at least this often.
constexpr int TICK_MS = 20;

// Compares without regard to case; lowerName must already be in lower case, since only text is
// folded. The size is passed because text points into a larger buffer and has no terminator of its
// own. The cast keeps bytes above 127 from reaching tolower as negative values.
bool equalsLower(const char* text, std::size_t size, const char* lowerName) {
    const std::size_t n = std::strlen(lowerName);
    if (size != n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != lowerName[i])
            return false;
    }
    return true;
}

// What a complete response at the start of data says; length 0 while it is incomplete.
struct Response {
    // Stays 0 until the last byte of the body is there, which is how callers tell a partial answer
    // from a whole one.
    std::size_t length = 0; // head and body
    int status = 0;
    bool hasLength = false;
    bool closes = false;
    std::size_t bodyAt = 0;
};

// Starts again from the first byte on every call, so it keeps no state between reads. With a head
// of 80 bytes, blank line included, and a content-length of 20, bodyAt is 80; 99 bytes received
// still give length 0, and 100 give length 100.
Response parseResponse(const std::string& data) {
    Response r;
    const std::size_t headEnd = data.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return r;
    // Any other start leaves the status at 0, which the caller counts as a bad status.
    if (data.compare(0, 9, "HTTP/1.1 ") == 0 || data.compare(0, 9, "HTTP/1.0 ") == 0)
        r.status = std::atoi(data.c_str() + 9);
    std::size_t bodyLength = 0;
    std::size_t at = data.find("\r\n");
    // at stands on the line break that ends the previous line, so the status line is skipped. The
    // last header's line break is where headEnd points, which ends the loop.
    while (at < headEnd) {
        const std::size_t lineStart = at + 2;
        const std::size_t lineEnd = data.find("\r\n", lineStart);
        const std::size_t colon = data.find(':', lineStart);
        // The search for a colon may run on into a later line; a line without one of its own is
        // passed over.
        if (colon != std::string::npos && colon < lineEnd) {
            const char* name = data.data() + lineStart;
            const std::size_t nameSize = colon - lineStart;
            std::size_t value = colon + 1;
            while (value < lineEnd && (data[value] == ' ' || data[value] == '\t'))
                ++value;
            if (equalsLower(name, nameSize, "content-length")) {
                r.hasLength = true;
                bodyLength = std::strtoull(data.c_str() + value, nullptr, 10);
            } else if (equalsLower(name, nameSize, "connection")) {
                r.closes = equalsLower(data.data() + value, lineEnd - value, "close");
            }
        }
        at = lineEnd;
    }
    // Without a content-length the body counts as empty, so the head alone completes the answer;
    // readAnswer then rejects it through hasLength.
    r.bodyAt = headEnd + 4;
    if (data.size() >= r.bodyAt + bodyLength)
        r.length = r.bodyAt + bodyLength;
    return r;
}

} // namespace

std::uint64_t ServiceClients::Errors::total() const {
    return connectFailed + reset + closed + timedOut + badStatus + wrongReply;
}

void ServiceClients::Errors::add(const Errors& other) {
    connectFailed += other.connectFailed;
    reset += other.reset;
    closed += other.closed;
    timedOut += other.timedOut;
    badStatus += other.badStatus;
    wrongReply += other.wrongReply;
}

// The requests are captured by copy, as the source outlives the argument. With three requests,
// client 2 sends numbers 2, 0, 1 and so on, so the clients do not all ask the same thing at once.
// An empty list gives an empty source, which start() refuses to run; that also keeps the modulo
// from dividing by zero.
ServiceClients::ServiceClients(const sockaddr_in& server, std::vector<in_addr> sources,
                               std::vector<std::string> requests,
                               std::vector<std::string> replyMarkers)
    : ServiceClients(server, std::move(sources),
                     requests.empty()
                         ? RequestSource()
                         : RequestSource([requests](std::size_t client, std::uint64_t n) {
                               return Request{requests[(client + n) % requests.size()], 0};
                           }),
                     {Kind{std::move(replyMarkers), {}, {}}}) {}

ServiceClients::ServiceClients(const sockaddr_in& server, std::vector<in_addr> sources,
                               RequestSource source, std::vector<Kind> kinds)
    : _server(server), _source(std::move(source)), _kinds(std::move(kinds)) {
    // Sized once and not changed later: a client's index is worked out from its address in this
    // vector.
    _clients.resize(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        _clients[i].source = sources[i];
    _results.answeredByKind.assign(_kinds.size(), 0);
    _results.acceptedByKind.assign(_kinds.size(), 0);
}

// Asks the source once per request number and keeps the result until advance(), so a request sent
// in several pieces continues from the same bytes and its kind is still known when the answer
// arrives.
const ServiceClients::Request& ServiceClients::current(Client& c) {
    if (!c.prepared) {
        c.request = _source(std::size_t(&c - _clients.data()), c.next);
        c.prepared = true;
    }
    return c.request;
}

void ServiceClients::advance(Client& c) {
    ++c.next;
    c.prepared = false;
}

ServiceClients::~ServiceClients() {
    stop();
}

// Does nothing when already running, or when there is no source or no kind to judge replies by.
void ServiceClients::start() {
    if (_thread.joinable() || !_source || _kinds.empty())
        return;
    _epoll = ::epoll_create1(EPOLL_CLOEXEC);
    _stop = false;
    _thread = std::thread([this] { run(); });
}

// Joins first, because the thread uses the same descriptors and results. The loop notices the flag
// after at most one wait of TICK_MS and the work in hand. A second call finds no thread and
// returns, so the destructor may follow an explicit stop.
void ServiceClients::stop() {
    if (!_thread.joinable())
        return;
    _stop = true;
    _thread.join();
    for (Client& c : _clients) {
        if (c.fd >= 0)
            ::close(c.fd);
        c.fd = -1;
        _results.answersPerClient.push_back(c.answers);
    }
    ::close(_epoll);
    _epoll = -1;
}

void ServiceClients::run() {
    const std::uint64_t start = LoopbackSocket::nowUs();
    for (Client& c : _clients)
        connectClient(c, start);
    epoll_event events[256];
    while (!_stop.load(std::memory_order_relaxed)) {
        const int n = ::epoll_wait(_epoll, events, 256, TICK_MS);
        const std::uint64_t now = LoopbackSocket::nowUs();
        for (int i = 0; i < n; ++i) {
            Client& c = _clients[events[i].data.u32];
            const std::uint32_t ev = events[i].events;
            // The first event on a connecting socket means the attempt has ended, well or badly;
            // only its pending error tells which.
            if (c.state == State::Connecting) {
                const int error = LoopbackSocket::pendingError(c.fd);
                if (error != 0) {
                    fail(c, error == ECONNRESET ? &Errors::reset : &Errors::connectFailed, now);
                    continue;
                }
                c.state = State::Sending;
                ++_results.connections;
            }
            // Not an else branch: the event that completes a connection also sends its request.
            // Each call may change the state, and a client that failed in it is Waiting and
            // matches none of the checks below.
            if (c.state == State::Sending && (ev & EPOLLOUT))
                writeRequest(c);
            if (c.state == State::Reading && (ev & (EPOLLIN | EPOLLHUP | EPOLLERR)))
                readAnswer(c, now);
            else if (c.state == State::Sending && (ev & (EPOLLHUP | EPOLLERR)))
                fail(c, &Errors::reset, now);
        }
        // Runs after every wait, even one without events, because a silent connection raises none
        // and would otherwise never time out.
        for (Client& c : _clients) {
            if (c.state == State::Waiting && now >= c.retryAt)
                connectClient(c, now);
            else if (c.state != State::Waiting && now - c.requestStart > ANSWER_TIMEOUT_US)
                fail(c, &Errors::timedOut, now);
        }
    }
}

// Changes a descriptor that connectClient has already added. The event carries the client's index,
// by which run() finds it again.
void ServiceClients::watch(Client& c, std::uint32_t events) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u32 = std::uint32_t(&c - _clients.data());
    ::epoll_ctl(_epoll, EPOLL_CTL_MOD, c.fd, &ev);
}

// The clock starts before the connection attempt, so its time is part of the request's latency. An
// attempt that fails at once keeps the request number for the next try, whereas fail() moves on to
// the next one.
void ServiceClients::connectClient(Client& c, std::uint64_t now) {
    c.requestStart = now;
    c.fd = LoopbackSocket::connectFrom(c.source, _server);
    if (c.fd < 0) {
        ++_results.errors.connectFailed;
        c.state = State::Waiting;
        c.retryAt = now + RETRY_PAUSE_US;
        return;
    }
    c.state = State::Connecting;
    c.sent = 0;
    c.received.clear();
    epoll_event ev{};
    // A socket becomes writable when its connection is made, so this event reports the end of the
    // attempt.
    ev.events = EPOLLOUT;
    ev.data.u32 = std::uint32_t(&c - _clients.data());
    ::epoll_ctl(_epoll, EPOLL_CTL_ADD, c.fd, &ev);
}

// Writes at once instead of waiting for an event, as a kept connection usually has room for a
// small request.
void ServiceClients::beginRequest(Client& c, std::uint64_t now) {
    c.requestStart = now;
    c.state = State::Sending;
    c.sent = 0;
    writeRequest(c);
}

// Sends what the socket takes and remembers the position in sent. When the socket is full it waits
// for EPOLLOUT, and the next call resumes there. MSG_NOSIGNAL turns a write to a closed connection
// into EPIPE, where a signal would end the process.
void ServiceClients::writeRequest(Client& c) {
    const std::string& request = current(c).bytes;
    while (c.sent < request.size()) {
        const ssize_t n =
            ::send(c.fd, request.data() + c.sent, request.size() - c.sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                watch(c, EPOLLOUT);
                return;
            }
            fail(c, errno == ECONNRESET || errno == EPIPE ? &Errors::reset : &Errors::closed,
                 LoopbackSocket::nowUs());
            return;
        }
        c.sent += std::size_t(n);
    }
    c.state = State::Reading;
    watch(c, EPOLLIN);
}

// Reads until the socket is empty or closed and only then judges the answer. An incomplete one
// stays in received for the next event.
void ServiceClients::readAnswer(Client& c, std::uint64_t now) {
    char buffer[16384];
    bool peerClosed = false;
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.received.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The site closed or reset the connection: an answer complete before that still
        // counts, the request is lost otherwise.
        const Response r = parseResponse(c.received);
        if (r.length == 0) {
            fail(c, n == 0 ? &Errors::closed : &Errors::reset, now);
            return;
        }
        peerClosed = true;
        break;
    }
    const Response r = parseResponse(c.received);
    if (r.length == 0)
        return;
    // Capped to fit 32 bits, which hold about 71 minutes in microseconds.
    _results.latencyUs.push_back(std::uint32_t(
        std::min<std::uint64_t>(now - c.requestStart, std::numeric_limits<std::uint32_t>::max())));
    _answered.fetch_add(1, std::memory_order_relaxed);
    ++c.answers;
    // Points at the counter to raise; null means that the answer is good so far.
    std::uint64_t Errors::*error = nullptr;
    if (r.status != 200) {
        error = &Errors::badStatus;
        ++_results.statuses[r.status];
    } else if (!r.hasLength || c.received.size() != r.length) {
        error = &Errors::wrongReply;
    } else {
        // A kind number past the end is taken as the last kind. start() has made sure there is at
        // least one, so the subtraction cannot wrap.
        const Kind& kind = _kinds[std::min(current(c).kind, _kinds.size() - 1)];
        for (const std::string& marker : kind.required) {
            if (c.received.find(marker, r.bodyAt) == std::string::npos) {
                error = &Errors::wrongReply;
                break;
            }
        }
        if (!error && !kind.failure.empty() &&
            c.received.find(kind.failure, r.bodyAt) != std::string::npos)
            error = &Errors::wrongReply;
        if (!error) {
            const std::size_t k = std::min(current(c).kind, _kinds.size() - 1);
            ++_results.answeredByKind[k];
            if (!kind.accepted.empty() &&
                c.received.find(kind.accepted, r.bodyAt) != std::string::npos)
                ++_results.acceptedByKind[k];
        }
    }
    // Must follow the uses of current(c) above, which would otherwise prepare the next request and
    // judge this answer by its kind.
    advance(c);
    if (error) {
        // Answered, so the latency stands; the connection is not trusted further.
        ++(_results.errors.*error);
        ::close(c.fd);
        c.fd = -1;
        c.state = State::Waiting;
        c.retryAt = now + RETRY_PAUSE_US;
        return;
    }
    // Cleared before the next request, so that its answer is parsed from the first byte.
    c.received.clear();
    if (r.closes || peerClosed) {
        ++_results.closedAfterAnswer;
        ::close(c.fd);
        c.fd = -1;
        connectClient(c, now);
        return;
    }
    beginRequest(c, now);
}

// Gives up the request in flight: advance() makes the client go on with its next one after the
// pause.
void ServiceClients::fail(Client& c, std::uint64_t Errors::*kind, std::uint64_t now) {
    ++(_results.errors.*kind);
    if (c.fd >= 0)
        ::close(c.fd);
    c.fd = -1;
    c.state = State::Waiting;
    c.retryAt = now + RETRY_PAUSE_US;
    advance(c);
}
