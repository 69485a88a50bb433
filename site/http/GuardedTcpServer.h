#pragma once

#include "HttpLimits.h"

#include <QHash>
#include <QHostAddress>
#include <QTcpServer>

class QTimer;

// The site's listening socket, in front of the HTTP server (QHttpServer binds to it and takes
// it over). Qt's HTTP server keeps a connection as long as the client likes, parses leniently
// and holds whole bodies in memory, and offers no hook to limit any of it; so every accepted
// connection is counted per client address here, and one past the cap is answered 503 and
// closed at once, before the HTTP server sees it. The others get a ConnectionGuard, which
// holds them to the limits, before they are handed on.
//
// All connections together are held to HttpLimits::maxConnections (by default what the
// descriptor limit leaves): at the limit the server stops accepting, so that newcomers wait in
// the kernel's listen queue, and starts again when one closes. After a burst of connections
// has gone, the memory they took is handed back to the system.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(const HttpLimits& limits, QObject* parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class ConnectionGuard;
    void connectionClosed(const QHostAddress& peer);
    // An IPv4 client seen through an IPv6 socket is the same client as over IPv4.
    static QHostAddress keyOf(const QHostAddress& address);
    static int descriptorBudget();
    static void refuse(QTcpSocket* socket);
    void trimMemory();

    HttpLimits _limits;
    QHash<QHostAddress, int> _open;
    int _maxOpen;
    int _total = 0;
    // Most connections held at once since memory was last handed back.
    int _peak = 0;
    bool _paused = false;
    bool _limitReported = false;
    QTimer* _trimTimer;
};
