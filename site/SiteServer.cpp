/*
 * Builds one site in two stages. The constructor prepares the picture folder, database, context,
 * demo data, dispatcher and routes, each step resting on the ones before it, and leaves an error
 * text at the first failure it detects. listen() then puts a guarded socket in front of the HTTP
 * server and settles the public address. Requests later run through the route handlers, which
 * share the context and the objects held here.
 */
#include "SiteServer.h"

#include "Database.h"
#include "DemoSeeder.h"
#include "PictureFiles.h"
#include "ServiceContext.h"
#include "ServiceDispatcher.h"
#include "ServiceRequest.h"
#include "SiteLog.h"
#include "SiteRoutes.h"
#include "http/ConnectionLedger.h"
#include "http/GuardedTcpServer.h"
#include "http/SharedPort.h"

#include <QDir>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

// Resources of a static library are registered by hand; Q_INIT_RESOURCE must stand outside
// any namespace.
static void initSiteResources() {
    Q_INIT_RESOURCE(site);
}

namespace {

const QByteArray crossDomainPolicy =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE cross-domain-policy SYSTEM "
    "\"http://www.adobe.com/xml/dtds/cross-domain-policy.dtd\">\n"
    "<cross-domain-policy>\n"
    "  <site-control permitted-cross-domain-policies=\"all\"/>\n"
    "  <allow-access-from domain=\"*\" secure=\"false\"/>\n"
    "  <allow-http-request-headers-from domain=\"*\" headers=\"*\" secure=\"false\"/>\n"
    "</cross-domain-policy>\n";

} // namespace

// An early return leaves _ready false and the later members null, so listen() refuses to run. The
// destructor copes with such a half-built server because the members are smart pointers.
SiteServer::SiteServer(const QString& dataDir, const SiteOptions& options, QObject* parent)
    : QObject(parent), _dataDir(QDir(dataDir).absolutePath()), _options(options) {
    // Once per process, however many servers a test starts.
    static const bool resourcesReady = (initSiteResources(), true);
    Q_UNUSED(resourcesReady);

    const QString imgDir = _dataDir + QStringLiteral("/img");
    if (!QDir().mkpath(imgDir)) {
        _error = QStringLiteral("cannot create %1").arg(imgDir);
        return;
    }
    const DatabaseUrl url = _options.database.isEmpty() ? DatabaseUrl::sqlite(databaseFile())
                                                        : DatabaseUrl::parse(_options.database);
    Database::Settings settings;
    settings.busyTimeoutMs = _options.busyTimeoutMs;
    settings.sharedFile = _options.sharedDatabase;
    _db = std::make_unique<Database>(url, settings);
    if (!_db->open()) {
        _error = _db->errorString();
        return;
    }
    // The context keeps working on the opened database, so it is made only after open() has
    // succeeded. The seeder below needs its member store.
    _context = std::make_unique<ServiceContext>(*_db, _options, imgDir);
    _context->dictionary().load(_options.dictionaryFile);

    DemoSeeder seeder(*_db, _context->members(), imgDir, _options);
    if (!seeder.seed()) {
        _error = seeder.errorString();
        return;
    }

    _dispatcher = std::make_unique<ServiceDispatcher>();
    SiteRoutes::addMethods(*_dispatcher);

    _pictures = std::make_unique<PictureFiles>(imgDir);
    _http = std::make_unique<QHttpServer>();
    setupRoutes();
    // Set last, so that a ready server has its context, dispatcher and routes all in place.
    _ready = true;
}

SiteServer::~SiteServer() = default;

QString SiteServer::databaseFile() const {
    return _dataDir + QStringLiteral("/site.sqlite");
}

ServiceContext& SiteServer::context() {
    // The assertion guards debug builds only; a caller must know that the database has opened.
    Q_ASSERT(_context);
    return *_context;
}

void SiteServer::setupRoutes() {
    // Route patterns are regular expressions: the dots of the file name are escaped so that
    // only the real address matches.
    _http->route(
        QStringLiteral("/mobile/api_1\\.2\\.5\\.php"), QHttpServerRequest::Method::Get,
        [this](const QHttpServerRequest& request) {
            // The query stays encoded until fromQuery() has split it, so an escaped "&" remains
            // part of its value.
            const ServiceRequest call =
                ServiceRequest::fromQuery(request.url().query(QUrl::FullyEncoded).toLatin1());
            QHttpServerResponse response(QByteArrayLiteral("application/json"),
                                         _dispatcher->reply(call, *_context));
            // Replies carry login tokens and member data: nobody keeps a copy.
            response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
            return response;
        });
    _http->route(QStringLiteral("/img/<arg>"), QHttpServerRequest::Method::Get,
                 [this](const QUrl&, const QHttpServerRequest& request) {
                     // The raw path, not the captured one: decoding is PictureFiles' business.
                     const QByteArray path = request.url().path(QUrl::FullyEncoded).toLatin1();
                     // Cuts the fixed prefix off: "/img/a.png" is passed on as "a.png", with any
                     // percent escapes still in it.
                     return _pictures->respond(path.mid(int(qstrlen("/img/"))));
                 });
    _routes = std::make_unique<SiteRoutes>(*_context);
    _routes->addTo(*_http);
    _http->route(QStringLiteral("/crossdomain\\.xml"), QHttpServerRequest::Method::Get, [] {
        return QHttpServerResponse(QByteArrayLiteral("text/x-cross-domain-policy"),
                                   crossDomainPolicy);
    });
}

QString SiteServer::listeningUrl(const QHostAddress& address, quint16 port) {
    QString host = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    return QStringLiteral("http://%1:%2/").arg(host).arg(port);
}

bool SiteServer::listen(const QHostAddress& address, quint16 port, bool sharedPort,
                        std::shared_ptr<ConnectionLedger> ledger) {
    // A non-zero _port means that the server is listening already, so a second call is refused and
    // changes nothing.
    if (!_ready || _port != 0)
        return false;
    // Our own listening socket, so that every connection passes the guards before the HTTP
    // server gets it; the HTTP server takes it over.
    auto* front = new GuardedTcpServer(_options.limits, std::move(ledger));
    QString why;
    // A shared port is opened outside Qt and comes back as a bare descriptor, which front then
    // adopts. -1 stands for none, either because opening failed or because the port is not shared.
    const qintptr shared =
        sharedPort ? SharedPort::listen(address, port, HttpLimits::LISTEN_BACKLOG, &why) : -1;
    const bool listening = sharedPort ? shared >= 0 && front->setSocketDescriptor(shared)
                                      : front->listen(address, port);
    if (!listening) {
        _error = QStringLiteral("cannot listen on %1 port %2").arg(address.toString()).arg(port);
        if (!why.isEmpty())
            _error += QStringLiteral(": ") + why;
        // A descriptor that front did not adopt would stay open after the delete below, so it is
        // closed here. An adopted one is left to front, which avoids closing it twice.
        if (shared >= 0 && front->socketDescriptor() != shared)
            SharedPort::close(shared);
        delete front;
        return false;
    }
    // From here front belongs to the HTTP server; until then each failure path has to delete it.
    _http->bind(front);
    // Read back from the socket, because a requested port 0 is replaced by the free port the
    // system picked.
    _port = front->serverPort();
    _baseUrl = _options.publicUrl.isEmpty() ? listeningUrl(address, _port) : _options.publicUrl;
    if (!_baseUrl.endsWith(u'/'))
        _baseUrl += u'/';
    // The context learns the address only now, since the port may not be known any earlier.
    _context->setPublicUrl(_baseUrl);
    return true;
}

QUrl SiteServer::baseUrl() const {
    return QUrl(_baseUrl);
}
