/*
 * Holds one connection per source address open to the site, sends an unfinished request head on
 * each and records how the site ends it. One thread runs an epoll loop that takes a connection
 * from Waiting through Connecting to Stalled, and back to Waiting once it ends, to be opened again
 * after a pause. The field openAt changes meaning on the way: the time to open while Waiting, the
 * time the hold began while Stalled. The results are changed on that thread, and stop() joins it
 * before closing what is left.
 */
#include "StalledConnections.h"

#include "LoopbackSocket.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Also bounds how late a due opening or a stop request is noticed when no events arrive.
constexpr int TICK_MS = 20;
// Enough of an answer to tell its status; the rest is dropped.
constexpr std::size_t KEEP_BYTES = 64;

} // namespace

StalledConnections::StalledConnections(const sockaddr_in& server, std::vector<in_addr> sources,
                                       std::string partialHead, std::uint64_t reopenPauseUs)
    : _server(server), _partialHead(std::move(partialHead)), _reopenPauseUs(reopenPauseUs) {
    _connections.resize(sources.size());
    for (std::size_t i = 0; i < sources.size(); ++i)
        _connections[i].source = sources[i];
}

StalledConnections::~StalledConnections() {
    stop();
}

// Ignored while running. The ramp is stored before the thread starts, since run() reads it there.
void StalledConnections::start(std::uint64_t rampUs) {
    if (_thread.joinable())
        return;
    _rampUs = rampUs;
    _epoll = ::epoll_create1(EPOLL_CLOEXEC);
    _stop = false;
    _thread = std::thread([this] { run(); });
}

void StalledConnections::stop() {
    if (!_thread.joinable())
        return;
    _stop = true;
    _thread.join();
    for (Connection& c : _connections) {
        if (c.fd >= 0)
            ::close(c.fd);
        c.fd = -1;
    }
    // The loop above closes descriptors without going through closed(), so the count is reset here
    // as a whole.
    _standing = 0;
    ::close(_epoll);
    _epoll = -1;
}

void StalledConnections::run() {
    const std::uint64_t start = LoopbackSocket::nowUs();
    const std::size_t n = _connections.size();
    // Spreads the openings evenly, first at the start and last at the end of the ramp: five
    // connections over 1,000,000 us open 250,000 us apart. A single connection opens at once,
    // which also avoids dividing by zero.
    for (std::size_t i = 0; i < n; ++i)
        _connections[i].openAt = start + (n > 1 ? _rampUs * i / (n - 1) : 0);
    epoll_event events[256];
    while (!_stop.load(std::memory_order_relaxed)) {
        const int count = ::epoll_wait(_epoll, events, 256, TICK_MS);
        const std::uint64_t now = LoopbackSocket::nowUs();
        for (int i = 0; i < count; ++i) {
            Connection& c = _connections[events[i].data.u32];
            if (c.state == State::Connecting) {
                if (LoopbackSocket::pendingError(c.fd) != 0) {
                    ++_results.connectFailed;
                    ::close(c.fd);
                    c.fd = -1;
                    c.state = State::Waiting;
                    c.openAt = now + _reopenPauseUs;
                    continue;
                }
                // The start of a head, in one piece, and then nothing.
                ::send(c.fd, _partialHead.data(), _partialHead.size(), MSG_NOSIGNAL);
                c.state = State::Stalled;
                // From here on openAt marks the start of the hold, which readSite() measures.
                c.openAt = now;
                ++_results.opened;
                ++_standing;
                epoll_event ev{};
                // Watches for input only; an idle socket stays writable and would wake the loop
                // without pause.
                ev.events = EPOLLIN;
                ev.data.u32 = events[i].data.u32;
                ::epoll_ctl(_epoll, EPOLL_CTL_MOD, c.fd, &ev);
            } else if (c.state == State::Stalled) {
                readSite(c, now);
            }
        }
        for (Connection& c : _connections) {
            if (c.state == State::Waiting && now >= c.openAt)
                open(c, now);
        }
    }
}

// When the attempt fails at once the state is left as Waiting, so the loop tries again after the
// pause.
void StalledConnections::open(Connection& c, std::uint64_t now) {
    c.received.clear();
    c.fd = LoopbackSocket::connectFrom(c.source, _server);
    if (c.fd < 0) {
        ++_results.connectFailed;
        c.openAt = now + _reopenPauseUs;
        return;
    }
    c.state = State::Connecting;
    epoll_event ev{};
    ev.events = EPOLLOUT;
    ev.data.u32 = std::uint32_t(&c - _connections.data());
    ::epoll_ctl(_epoll, EPOLL_CTL_ADD, c.fd, &ev);
}

void StalledConnections::readSite(Connection& c, std::uint64_t now) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            // With 60 bytes kept and 100 arriving, 4 are added; at 64 none are. Reading goes on
            // regardless, to reach the end of the connection.
            c.received.append(
                buffer,
                std::min(std::size_t(n), KEEP_BYTES - std::min(KEEP_BYTES, c.received.size())));
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        const bool reset = n < 0;
        const std::uint64_t held = now - c.openAt;
        // Received bytes are judged before the way the connection ended, so a 503 followed by a
        // reset still counts as refused.
        if (c.received.compare(0, 12, "HTTP/1.1 503") == 0)
            ++_results.refused;
        else if (!c.received.empty())
            ++_results.answeredOther;
        else if (reset)
            ++(held < RESET_AT_ONCE_US ? _results.resetAtOnce : _results.resetLater);
        else {
            ++_results.closedSilently;
            // Whole milliseconds, rounded down, and only for connections closed without a byte or
            // a reset.
            _results.heldMs.push_back(std::uint32_t(
                std::min<std::uint64_t>(held / 1000, std::numeric_limits<std::uint32_t>::max())));
        }
        closed(c, now);
        return;
    }
}

// For stalled connections only, as it lowers the standing count; a failed attempt was never added
// to it and is handled in run().
void StalledConnections::closed(Connection& c, std::uint64_t now) {
    ::close(c.fd);
    c.fd = -1;
    c.state = State::Waiting;
    c.openAt = now + _reopenPauseUs;
    --_standing;
}
