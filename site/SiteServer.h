#pragma once

#include "SiteOptions.h"

#include <QHostAddress>
#include <QObject>
#include <QUrl>
#include <memory>

class ConnectionLedger;
class Database;
class PictureFiles;
class QHttpServer;
class ServiceContext;
class ServiceDispatcher;
class SiteRoutes;

// The community's site in one object: opens (creating, migrating, seeding) the database in a
// data folder and serves over HTTP
//   GET mobile/api_1.2.5.php   every service method, chosen by the `method` parameter
//   GET img/...                pictures from DATA/img
//   GET crossdomain.xml        a policy that allows every domain
//   POST mobile/upload.php     a photo's bytes, the device and member in the query;
//                              answers id=N (Photos)
//   GET q/ID                   the web page of a question (SiteRoutes has the site's pages)
// Every connection comes in through GuardedTcpServer, which holds it to SiteOptions::limits
// (timeouts, sizes, connections per address) before the HTTP server sees a byte of it.
//
// Tests construct it in-process; main.cpp wraps it for the command line. Several instances
// may live in one process (each has its own database connection). The seeding code draws
// pictures with text, so a QGuiApplication must exist before construction.
class SiteServer : public QObject {
    Q_OBJECT
public:
    // Opens DATA (created if missing). Check isReady() before listening: a folder that cannot
    // be written or a database of a newer site leaves the server unready with errorString().
    explicit SiteServer(const QString& dataDir, const SiteOptions& options = {},
                        QObject* parent = nullptr);
    ~SiteServer() override;

    bool isReady() const { return _ready; }
    QString errorString() const { return _error; }

    // Starts listening; port 0 picks a free port. False when unready or the port is taken.
    // sharedPort: other site processes or serving threads listen on the same port too
    // (SharedPort), and new connections are spread over them. ledger: the connection counts
    // shared with the other serving threads of this process (ServingThreads); none for a
    // server counting its own.
    bool listen(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost),
                quint16 port = 0, bool sharedPort = false,
                std::shared_ptr<ConnectionLedger> ledger = {});
    quint16 port() const { return _port; }
    // The public base address (ending in "/"): --public-url when given, else
    // http://HOST:PORT/ of the listening socket. Empty before listen().
    QUrl baseUrl() const;

    QString dataDir() const { return _dataDir; }
    QString databaseFile() const;
    // The stores behind the service, for the site's own pages and for tests. Exists once the
    // database has opened; always there when isReady().
    ServiceContext& context();

    static QString listeningUrl(const QHostAddress& address, quint16 port);

private:
    void setupRoutes();

    QString _dataDir;
    SiteOptions _options;
    bool _ready = false;
    QString _error;
    quint16 _port = 0;
    QString _baseUrl;

    // Destroyed bottom-up: the HTTP server goes first, the database last.
    std::unique_ptr<Database> _db;
    std::unique_ptr<ServiceContext> _context;
    std::unique_ptr<ServiceDispatcher> _dispatcher;
    std::unique_ptr<PictureFiles> _pictures;
    std::unique_ptr<SiteRoutes> _routes;
    std::unique_ptr<QHttpServer> _http;
};
