#pragma once

// Helpers shared by the site suites: HTTP calls against an in-process SiteServer, driven by
// a local event loop because the server answers on the same thread, and the database engine
// the suite runs on.

#include "DatabaseUrl.h"
#include "SiteOptions.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace SiteTestKit {

// The suites run twice: on SQLite files, and with VOPRAMO_TEST_ENGINE=postgresql on the
// PostgreSQL server that CTest's "postgres" fixture starts (tests/site/postgres.sh), whose
// address is in the file VOPRAMO_TEST_POSTGRES_URL_FILE names.
inline bool onPostgres() {
    return qEnvironmentVariable("VOPRAMO_TEST_ENGINE") == u"postgresql";
}

// The server's maintenance database, as the fixture wrote it. A run on PostgreSQL without a
// server is a failed run, said in one line: it is never quietly a run on SQLite.
inline QString postgresServer() {
    QFile file(qEnvironmentVariable("VOPRAMO_TEST_POSTGRES_URL_FILE"));
    QString url;
    if (file.open(QIODevice::ReadOnly))
        url = QString::fromUtf8(file.readAll()).trimmed();
    if (url.isEmpty())
        qFatal("PostgreSQL run of the site suites, but no server: the postgres fixture did not "
               "start one (%s)",
               qPrintable(file.fileName()));
    return url;
}

// Runs one statement of the kit's own on the server's maintenance database.
inline bool adminStatement(const QString& sql) {
    const QString name = QStringLiteral("site-test-kit-admin");
    if (!QSqlDatabase::contains(name)) {
        const DatabaseUrl server = DatabaseUrl::parse(postgresServer());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host());
        db.setPort(server.port());
        db.setUserName(server.user());
        db.setDatabaseName(server.databaseName());
        if (!db.open())
            qFatal("cannot reach the PostgreSQL server of the site suites: %s",
                   qPrintable(db.lastError().text()));
        QSqlQuery(db).exec(QStringLiteral("SET client_min_messages = warning"));
    }
    QSqlQuery query(QSqlDatabase::database(name));
    if (query.exec(sql))
        return true;
    qWarning("test kit: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}

// The database of a site on dataDir: its SQLite file, or on PostgreSQL a database of that
// folder's own, created empty when first asked for. Databases of folders that are gone are
// dropped on the way, so a suite holds few at a time.
inline QString databaseFor(const QString& dataDir) {
    if (!onPostgres())
        return QStringLiteral("sqlite:") + QDir(dataDir).absoluteFilePath("site.sqlite");
    static QHash<QString, QString> created; // folder -> database
    const QString folder = QDir(dataDir).absolutePath();
    for (auto it = created.begin(); it != created.end();) {
        if (it.key() != folder && !QFileInfo::exists(it.key())) {
            adminStatement(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(*it));
            it = created.erase(it);
        } else {
            ++it;
        }
    }
    QString name = created.value(folder);
    if (name.isEmpty()) {
        const QByteArray key =
            folder.toUtf8() + '/' + QByteArray::number(QCoreApplication::applicationPid());
        name = QStringLiteral("t_") +
               QString::fromLatin1(
                   QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(24));
        adminStatement(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
        if (!adminStatement(QStringLiteral("CREATE DATABASE %1").arg(name)))
            qFatal("cannot create a database for a site suite");
        created.insert(folder, name);
    }
    DatabaseUrl server = DatabaseUrl::parse(postgresServer());
    QString url = postgresServer();
    // The same server and user, the folder's database.
    return url.replace(QStringLiteral("/") + server.databaseName() + u'?',
                       QStringLiteral("/") + name + u'?');
}

// The options of a site on dataDir on the suite's engine.
inline SiteOptions siteOptions(const QString& dataDir, SiteOptions options = {}) {
    options.database = databaseFor(dataDir);
    return options;
}

// Whether the database of the site has a table of that name.
inline QString tableExistsSql() {
    return onPostgres() ? QStringLiteral("SELECT COUNT(*) FROM information_schema.tables"
                                         " WHERE table_schema = 'public' AND table_name = ?")
                        : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type ="
                                         " 'table' AND name = ?");
}

using Params = QList<QPair<QString, QString>>;

struct HttpResult {
    bool answered = false; // a complete HTTP response came back
    int status = 0;
    QByteArray contentType;
    QByteArray location; // of a redirect, which the helpers below never follow
    QByteArray body;
};

// A guard against a hung server, not a timing check: any real answer comes far sooner.
constexpr int GUARD_MS = 20000;

inline HttpResult httpGet(const QUrl& url) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(GUARD_MS, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.answered = reply->isFinished() && status.isValid();
    result.status = status.toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.location = reply->rawHeader("Location");
    result.body = reply->readAll();
    reply->abort();
    delete reply;
    return result;
}

// A POST of the body with the content type given; the answer as httpGet gives it.
inline HttpResult httpPost(const QUrl& url, const QByteArray& body, const QByteArray& contentType,
                           const QList<QPair<QByteArray, QByteArray>>& headers = {}) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(GUARD_MS, &loop, &QEventLoop::quit);
    loop.exec();
    HttpResult result;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.answered = reply->isFinished() && status.isValid();
    result.status = status.toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.location = reply->rawHeader("Location");
    result.body = reply->readAll();
    reply->abort();
    delete reply;
    return result;
}

// The form-encoded query of the service: every byte outside the unreserved set is %XX,
// "+" included, as a careful client sends it.
inline QByteArray formEncode(const Params& params) {
    QByteArray query;
    for (const auto& [name, value] : params) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    return query;
}

inline QUrl serviceUrl(const QUrl& base, const Params& params) {
    QUrl url = base.resolved(QUrl(QStringLiteral("mobile/api_1.2.5.php")));
    url.setQuery(QString::fromLatin1(formEncode(params)));
    return url;
}

// The envelope the client adds to every call, before the call's own parameters.
inline Params envelope(const QString& method, const QString& device, const QString& myId) {
    return {{QStringLiteral("method"), method},
            {QStringLiteral("my_id"), myId},
            {QStringLiteral("lang"), QStringLiteral("ru")},
            {QStringLiteral("imei"), device},
            {QStringLiteral("mobile"), QStringLiteral("1")}};
}

// The reply as a JSON object; an empty object when the body is not one.
inline QJsonObject callService(const QUrl& base, const Params& params, HttpResult* raw = nullptr) {
    const HttpResult result = httpGet(serviceUrl(base, params));
    if (raw)
        *raw = result;
    return QJsonDocument::fromJson(result.body).object();
}

inline QJsonObject call(const QUrl& base, const QString& method, const QString& device,
                        const QString& myId, const Params& more = {}) {
    return callService(base, envelope(method, device, myId) + more);
}

// Sends the request target exactly as given (no client-side clean-up of "..") and reads one
// response.
inline HttpResult rawGet(quint16 port, const QByteArray& target) {
    QTcpSocket socket;
    QByteArray data;
    HttpResult result;
    QEventLoop loop;
    auto complete = [&] {
        const int end = data.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        qsizetype length = 0;
        for (const QByteArray& line : data.left(end).split('\n')) {
            const QByteArray l = line.trimmed();
            if (l.toLower().startsWith("content-length:"))
                length = l.mid(15).trimmed().toLongLong();
        }
        return data.size() >= end + 4 + length;
    };
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        data += socket.readAll();
        if (complete())
            loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(GUARD_MS, &loop, &QEventLoop::quit);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    socket.abort();

    const int end = data.indexOf("\r\n\r\n");
    if (end < 0 || !data.startsWith("HTTP/1."))
        return result;
    const QList<QByteArray> statusLine = data.left(data.indexOf("\r\n")).split(' ');
    result.answered = statusLine.size() >= 2;
    result.status = statusLine.value(1).toInt();
    for (const QByteArray& line : data.left(end).split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.toLower().startsWith("content-type:"))
            result.contentType = l.mid(13).trimmed();
    }
    result.body = data.mid(end + 4);
    return result;
}

// The word ids the client asks for at start-up, in its order.
inline QList<int> startupWordIds() {
    return {385, 261, 57,  321, 237, 320, 389, 148, 255, 28,  29,  30,  31,  32,  75,  86,  390,
            391, 392, 260, 393, 394, 395, 396, 230, 187, 204, 199, 196, 200, 399, 400, 54,  401,
            402, 24,  403, 404, 346, 405, 406, 407, 408, 409, 410, 290, 411, 412, 108, 413, 179,
            238, 327, 328, 197, 198, 107, 11,  111, 104, 105, 414, 145, 415, 416, 90,  417, 1,
            418, 419, 421, 422, 201, 202, 203, 431, 432, 433, 434, 440, 441, 9,   443, 444, 445,
            428, 446, 447, 449, 450, 451, 314, 286, 333, 453, 454, 455, 456};
}

inline QString joinIds(const QList<int>& ids) {
    QStringList texts;
    for (const int id : ids)
        texts << QString::number(id);
    return texts.join(u',');
}

// For failure messages.
inline QByteArray jsonText(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

const QString demoDevice = QStringLiteral("vopramo-demo-device");

} // namespace SiteTestKit
