#pragma once

#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QObject>

// The connections one site process holds, by client address and in all. Each listening
// socket (GuardedTcpServer) of the process enters its connections here, so that the caps
// hold for the process as a whole however many serving threads share its port; a socket
// with none of its own to share with keeps a ledger to itself.
//
// Safe to use from any thread. The signals come from the thread whose call changed the
// count: a server on another thread gets them queued.
class ConnectionLedger : public QObject {
    Q_OBJECT
public:
    // maxPerAddress 0: no cap by address.
    ConnectionLedger(int maxPerAddress, int maxOpen);

    enum class Entry { Admitted, AddressFull, AllFull };
    // Counts a connection from peer in, unless a cap is reached already.
    Entry enter(const QHostAddress& peer);
    // A connection that enter() admitted has closed.
    void leave(const QHostAddress& peer);
    bool isFull() const;
    int maxOpen() const { return _maxOpen; }
    int open() const;

signals:
    // The connections reached maxOpen: every server stops accepting, so that newcomers wait
    // in the kernel's listen queue.
    void filled(int open);
    // One closed after filled(): servers accept again.
    void roomAgain();

private:
    const int _maxPerAddress;
    const int _maxOpen;
    mutable QMutex _mutex;
    QHash<QHostAddress, int> _byAddress;
    int _open = 0;
    bool _full = false;
    // The warning at the limit is given once while a flood lasts, not at every connection
    // it brings: again only after the count has come down to half.
    bool _reported = false;
};
