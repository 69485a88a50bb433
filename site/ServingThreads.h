#pragma once

#include "SiteOptions.h"

#include <QHostAddress>
#include <QString>
#include <memory>
#include <vector>

class ConnectionLedger;
class QThread;

// The further serving threads of `--threads N`: each runs a SiteServer of its own (its own
// database connection, HTTP server and event loop) on the port the first server of the
// process listens on (SharedPort), and the kernel spreads new connections over them all.
//
// A server waits for its database on every statement; with several connections to it, one
// process serves other requests meanwhile. A request is still handled start to end on the
// one thread whose server took its connection, as in a process of its own: the threads
// share only the count of connections (ConnectionLedger), so that the caps by address and
// in all hold for the process.
class ServingThreads {
public:
    // The first server of the process must have opened the database (created, migrated,
    // seeded it) and listen on port with sharedPort already.
    ServingThreads(const QString& dataDir, const SiteOptions& options, const QHostAddress& address,
                   quint16 port, std::shared_ptr<ConnectionLedger> ledger);
    ~ServingThreads();
    ServingThreads(const ServingThreads&) = delete;
    ServingThreads& operator=(const ServingThreads&) = delete;

    // Starts count threads and waits until each listens; false with error (and none left
    // running) when one does not.
    bool start(int count, QString* error);
    // Ends their event loops and waits for them; their servers close their connections.
    void stop();

    static constexpr int START_WAIT_MS = 60000;

private:
    QString _dataDir;
    SiteOptions _options;
    QHostAddress _address;
    quint16 _port;
    std::shared_ptr<ConnectionLedger> _ledger;
    std::vector<std::unique_ptr<QThread>> _threads;
};
