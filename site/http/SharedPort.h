#pragma once

#include <QHostAddress>
#include <QString>

// A listening socket that several site processes open on one port (SO_REUSEPORT), so that the
// kernel spreads new connections over them. QTcpServer binds without that option, so the
// socket is made here and handed over with QTcpServer::setSocketDescriptor().
//
// Only processes of the same user can join a port this way, and only those that ask for it: a
// site started alone still finds a port in use taken.
class SharedPort {
public:
    // The descriptor of a socket listening on address and port (0: one the system picks, which
    // the other processes are then given), or -1 with error.
    static qintptr listen(const QHostAddress& address, quint16 port, int backlog, QString* error);
    // Closes a descriptor listen() gave that nothing took over.
    static void close(qintptr descriptor);
};
