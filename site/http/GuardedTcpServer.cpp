#include "GuardedTcpServer.h"

#include "ConnectionGuard.h"
#include "SiteLog.h"

#include <QTcpSocket>

GuardedTcpServer::GuardedTcpServer(const HttpLimits& limits, QObject* parent)
    : QTcpServer(parent), _limits(limits) {}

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
    const int open = _open.value(peer);
    if (_limits.maxConnectionsPerAddress > 0 && open >= _limits.maxConnectionsPerAddress) {
        qCDebug(lcSite).noquote() << "too many connections from" << peer.toString();
        // Closed at once: a refusal that waited for anything would hold a descriptor itself.
        socket->write(ConnectionGuard::refusalResponse(503));
        socket->flush();
        socket->abort();
        socket->deleteLater();
        return;
    }
    _open.insert(peer, open + 1);
    auto* guard = new ConnectionGuard(socket, peer, _limits, this);
    // The HTTP server takes the socket over while this runs, connecting its own slots, so
    // the guard's second look comes after the server has read.
    addPendingConnection(socket);
    if (hasPendingConnections())
        qCWarning(lcSite) << "the HTTP server did not take a connection at once";
    guard->watchAfterServer();
}

void GuardedTcpServer::connectionClosed(const QHostAddress& peer) {
    const auto it = _open.find(peer);
    if (it == _open.end())
        return;
    if (--it.value() <= 0)
        _open.erase(it);
}
