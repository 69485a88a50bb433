#pragma once

#include "HttpLimits.h"

#include <QHostAddress>
#include <QTcpServer>
#include <memory>

class ConnectionLedger;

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
//
// The counts are kept in a ConnectionLedger: the server's own, or one it shares with the
// other serving threads of the process, whose caps then hold for them all.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit GuardedTcpServer(const HttpLimits& limits,
                              std::shared_ptr<ConnectionLedger> ledger = {},
                              QObject* parent = nullptr);
    ~GuardedTcpServer() override;

    // A ledger for servers of these limits to share (by default the descriptor limit's worth).
    static std::shared_ptr<ConnectionLedger> ledgerFor(const HttpLimits& limits);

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
    void stopAccepting();
    void acceptAgain();

    HttpLimits _limits;
    std::shared_ptr<ConnectionLedger> _ledger;
    // This server's own connections, and the most it held at once since memory was last
    // handed back.
    int _total = 0;
    int _peak = 0;
    bool _paused = false;
    QTimer* _trimTimer;
};
