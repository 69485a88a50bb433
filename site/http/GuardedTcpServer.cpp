#include "GuardedTcpServer.h"

#include "ConnectionGuard.h"
#include "ConnectionLedger.h"
#include "SiteLog.h"

#include <QTcpSocket>
#include <QTimer>
#include <climits>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Memory is handed back once this many connections fewer are open than at the peak, and
// none has closed for TRIM_DELAY_MS: the allocator keeps what a burst of connections freed
// for itself otherwise, and the site's memory stays at the burst's height.
constexpr int TRIM_AFTER_CONNECTIONS = 256;
constexpr int TRIM_DELAY_MS = 1000;

// However small the descriptor limit, the site holds a few connections.
constexpr int MIN_CONNECTIONS = 16;

} // namespace

GuardedTcpServer::GuardedTcpServer(const HttpLimits& limits,
                                   std::shared_ptr<ConnectionLedger> ledger, QObject* parent)
    : QTcpServer(parent), _limits(limits), _ledger(ledger ? std::move(ledger) : ledgerFor(limits)),
      _trimTimer(new QTimer(this)) {
    setListenBacklogSize(HttpLimits::LISTEN_BACKLOG);
    _trimTimer->setSingleShot(true);
    _trimTimer->setInterval(TRIM_DELAY_MS);
    connect(_trimTimer, &QTimer::timeout, this, &GuardedTcpServer::trimMemory);
    // Direct from this thread's own connections, queued from another thread's.
    connect(_ledger.get(), &ConnectionLedger::filled, this, &GuardedTcpServer::stopAccepting);
    connect(_ledger.get(), &ConnectionLedger::roomAgain, this, &GuardedTcpServer::acceptAgain);
}

GuardedTcpServer::~GuardedTcpServer() = default;

std::shared_ptr<ConnectionLedger> GuardedTcpServer::ledgerFor(const HttpLimits& limits) {
    return std::make_shared<ConnectionLedger>(limits.maxConnectionsPerAddress,
                                              limits.maxConnections > 0 ? limits.maxConnections
                                                                        : descriptorBudget());
}

int GuardedTcpServer::descriptorBudget() {
#ifdef Q_OS_UNIX
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return int(qBound<qint64>(MIN_CONNECTIONS,
                                  qint64(limit.rlim_cur) - HttpLimits::DESCRIPTOR_RESERVE,
                                  qint64(INT_MAX)));
#endif
    return INT_MAX;
}

void GuardedTcpServer::refuse(QTcpSocket* socket) {
    // Closed at once: a refusal that waited for anything would hold a descriptor itself.
    socket->write(ConnectionGuard::refusalResponse(503));
    socket->flush();
    socket->abort();
    socket->deleteLater();
}

QHostAddress GuardedTcpServer::keyOf(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

void GuardedTcpServer::incomingConnection(qintptr descriptor) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    const QHostAddress peer = keyOf(socket->peerAddress());
    switch (_ledger->enter(peer)) {
    case ConnectionLedger::Entry::Admitted:
        break;
    case ConnectionLedger::Entry::AllFull:
        // Accepted in the same round as the one that reached the limit, before accepting
        // stopped (or by another thread's server at the same moment).
        qCDebug(lcSite) << "at the limit of" << _ledger->maxOpen() << "connections";
        refuse(socket);
        return;
    case ConnectionLedger::Entry::AddressFull:
        qCDebug(lcSite).noquote() << "too many connections from" << peer.toString();
        refuse(socket);
        return;
    }
    _peak = qMax(_peak, ++_total);
    auto* guard = new ConnectionGuard(socket, peer, _limits, this);
    // The HTTP server takes the socket over while this runs, connecting its own slots, so
    // the guard's second look comes after the server has read.
    addPendingConnection(socket);
    if (hasPendingConnections())
        qCWarning(lcSite) << "the HTTP server did not take a connection at once";
    guard->watchAfterServer();
    // Stopped after the HTTP server has taken this one: taking a connection turns accepting
    // back on.
    if (_ledger->isFull())
        stopAccepting();
}

void GuardedTcpServer::stopAccepting() {
    // Also when paused already: the HTTP server's taking a connection turns accepting back on.
    _paused = true;
    pauseAccepting();
}

void GuardedTcpServer::acceptAgain() {
    if (!_paused || _ledger->isFull())
        return;
    _paused = false;
    resumeAccepting();
}

void GuardedTcpServer::connectionClosed(const QHostAddress& peer) {
    --_total;
    _ledger->leave(peer);
    if (_peak - _total >= TRIM_AFTER_CONNECTIONS)
        _trimTimer->start();
}

void GuardedTcpServer::trimMemory() {
    if (_peak - _total < TRIM_AFTER_CONNECTIONS)
        return;
    _peak = _total;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
