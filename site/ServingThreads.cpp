#include "ServingThreads.h"

#include "SiteServer.h"
#include "http/ConnectionLedger.h"

#include <QEventLoop>
#include <QSemaphore>
#include <QThread>

ServingThreads::ServingThreads(const QString& dataDir, const SiteOptions& options,
                               const QHostAddress& address, quint16 port,
                               std::shared_ptr<ConnectionLedger> ledger)
    : _dataDir(dataDir), _options(options), _address(address), _port(port),
      _ledger(std::move(ledger)) {}

ServingThreads::~ServingThreads() {
    stop();
}

bool ServingThreads::start(int count, QString* error) {
    struct Start {
        QSemaphore done;
        QString error;
    };
    for (int i = 0; i < count; ++i) {
        auto start = std::make_shared<Start>();
        // Everything of the server is made, used and destroyed on its thread: Qt SQL
        // connections and sockets belong to the thread that made them.
        std::unique_ptr<QThread> thread(
            QThread::create([start, dataDir = _dataDir, options = _options, address = _address,
                             port = _port, ledger = _ledger] {
                SiteServer site(dataDir, options);
                if (!site.isReady() || !site.listen(address, port, true, ledger)) {
                    start->error = site.errorString();
                    start->done.release();
                    return;
                }
                start->done.release();
                // QThread::quit() ends it, also when it comes before exec() has begun.
                QEventLoop loop;
                loop.exec();
            }));
        thread->setObjectName(QStringLiteral("serving-%1").arg(i + 1));
        thread->start();
        const bool started = start->done.tryAcquire(1, START_WAIT_MS);
        if (!started || !start->error.isEmpty()) {
            if (error)
                *error = started
                             ? QStringLiteral("serving thread %1: %2").arg(i + 1).arg(start->error)
                             : QStringLiteral("serving thread %1 did not start").arg(i + 1);
            // One still on its way ends as soon as its server stands.
            thread->quit();
            thread->wait();
            stop();
            return false;
        }
        _threads.push_back(std::move(thread));
    }
    return true;
}

void ServingThreads::stop() {
    for (const auto& thread : _threads)
        thread->quit();
    for (const auto& thread : _threads)
        thread->wait();
    _threads.clear();
}
