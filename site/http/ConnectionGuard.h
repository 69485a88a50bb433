#pragma once

#include "HttpLimits.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>

class GuardedTcpServer;
class QTcpSocket;
class QTimer;

// Watches one connection for the HTTP server and holds it to HttpLimits. It is a child of
// the socket, and its slots are connected before the HTTP server's, so it sees every piece
// of the byte stream first and only peeks at it; the HTTP server reads it as usual. It
// follows where each request's head and body begin and end, and so knows, on its own clock,
// whether the client is sending a head, a body or nothing.
//
// A head that does not parse or passes a limit, or a body longer than its address takes, is
// refused at once: the guard takes the bytes away before the HTTP server sees them, answers
// with the refusing status and closes. A connection that is slow with its head, stalls in its
// body or sits idle past its time is closed without an answer.
class ConnectionGuard : public QObject {
    Q_OBJECT
public:
    // Construct before handing the socket to the HTTP server, call watchAfterServer() once
    // it has taken it. server is told when the connection from peer is gone; it may be gone
    // first.
    ConnectionGuard(QTcpSocket* socket, const QHostAddress& peer, const HttpLimits& limits,
                    GuardedTcpServer* server);
    ~ConnectionGuard() override;

    void watchAfterServer();

    // A complete answer that refuses a request, closing its connection.
    static QByteArray refusalResponse(int status);

private:
    // Head: a head is due (from the connection's start, or from a request's first byte);
    // Body: the rest of a body is due; Idle: between requests; Refused: answered, closing.
    enum class State { Head, Body, Idle, Refused };

    void beforeServerReads();
    void scan(const QByteArray& data);
    void headComplete();
    void requestComplete();
    void refuse(int status);
    void halfClose();
    void drain();
    void close();

    QTcpSocket* _socket;
    QHostAddress _peer;
    HttpLimits _limits;
    QPointer<GuardedTcpServer> _server;
    QTimer* _timer;
    State _state = State::Idle;
    QByteArray _head;
    qint64 _bodyLeft = 0;
    // Bytes the HTTP server left unread in the socket after its last read; already scanned.
    qint64 _seenUnread = 0;
    qint64 _drained = 0;
    bool _halfClosed = false;
};
