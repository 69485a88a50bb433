/*
 * Reads HTTP requests by hand from loopback sockets. Bytes gather on each socket until a request
 * is whole; it is then recorded and announced, and the reaction comes from the upstream if one is
 * set, else from the script, else from echo(). Held requests wait in _held until releaseHeld or
 * releaseRequest sends their response through answer(), which closes the connection afterwards.
 * Call listen() before baseUrl(), since the port is only known then.
 */
#include "FakeService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

// The first match wins when a name repeats. A missing name and one sent without a value both read
// as empty; has() tells them apart.
QString FakeService::Request::value(const QString& name) const {
    for (const auto& [k, v] : items)
        if (k == name)
            return v;
    return {};
}

bool FakeService::Request::has(const QString& name) const {
    for (const auto& item : items)
        if (item.first == name)
            return true;
    return false;
}

FakeService::FakeService(QObject* parent) : QObject(parent) {
    _server = new QTcpServer(this);
    _net = new QNetworkAccessManager(this);
    connect(_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket* s = _server->nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s]() { onReadyRead(s); });
            // Deleting the socket on disconnect is what turns the QPointers in _held and in the
            // upstream reply handler null.
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

FakeService::~FakeService() = default;

bool FakeService::listen() {
    // Port 0 lets the system pick a free port, so several services can run side by side.
    return _server->listen(QHostAddress::LocalHost, 0);
}

QString FakeService::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(_server->serverPort());
}

QList<FakeService::Request> FakeService::requestsFor(const QString& method) const {
    QList<Request> out;
    for (const Request& r : _requests)
        if (r.method() == method)
            out << r;
    return out;
}

int FakeService::heldCount() const {
    int n = 0;
    // Entries whose client has gone stay in the list until a release takes them out, so they are
    // passed over here.
    for (const Held& h : _held)
        if (h.socket)
            ++n;
    return n;
}

QByteArray FakeService::echo(const Request& r) {
    return QJsonDocument(QJsonObject{{QStringLiteral("method"), r.method()}})
        .toJson(QJsonDocument::Compact);
}

void FakeService::onReadyRead(QTcpSocket* socket) {
    QByteArray buffered = socket->property("buf").toByteArray() + socket->readAll();
    const int end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buf", buffered);
        return;
    }
    // A body (an upload) comes whole before the request counts: as long as its head says.
    qint64 length = 0;
    for (const QByteArray& headerLine : buffered.left(end).split('\n')) {
        const int colon = headerLine.indexOf(':');
        if (colon > 0 && headerLine.left(colon).trimmed().toLower() == "content-length")
            length = headerLine.mid(colon + 1).trimmed().toLongLong();
    }
    // With the blank line found at 120 and a Content-Length of 10, 134 bytes are needed; until
    // then everything read so far waits in the property and the head is parsed again on the next
    // read.
    if (buffered.size() < end + 4 + length) {
        socket->setProperty("buf", buffered);
        return;
    }
    socket->setProperty("buf", QByteArray());
    const QByteArray line = buffered.left(buffered.indexOf("\r\n"));
    const QList<QByteArray> parts = line.split(' ');
    const QByteArray target = parts.size() > 1 ? parts.at(1) : QByteArray("/");
    const QUrl url = QUrl(QStringLiteral("http://x") + QString::fromLatin1(target));
    Request req;
    // end + 2 keeps the line ending of the last header and leaves out the blank line.
    req.head = buffered.left(end + 2);
    req.body = buffered.mid(end + 4, length);
    req.path = url.path();
    req.query = QUrlQuery(url.query(QUrl::FullyEncoded));
    // Split by hand to keep order, repeats and bare names: a=1&b&a=2 gives (a, 1), (b, empty), (a,
    // 2). A plus sign stays a plus, as only percent codes are decoded.
    for (const QByteArray& pair : url.query(QUrl::FullyEncoded).toLatin1().split('&')) {
        if (pair.isEmpty())
            continue;
        const int eq = pair.indexOf('=');
        const QByteArray k = eq < 0 ? pair : pair.left(eq);
        const QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        req.items.append({QUrl::fromPercentEncoding(k), QUrl::fromPercentEncoding(v)});
    }
    _requests.append(req);
    emit requestReceived();

    if (_upstream.isValid()) {
        // The leading slash is cut so that the target resolves below the upstream's own path: /b
        // under a base path of /a/ becomes /a/b, where an absolute /b would replace it.
        QUrl up = _upstream.resolved(QUrl(QString::fromLatin1(target.mid(1))));
        QNetworkReply* reply = _net->get(QNetworkRequest(up));
        QPointer<QTcpSocket> guard(socket);
        connect(reply, &QNetworkReply::finished, this, [this, reply, guard]() {
            reply->deleteLater();
            if (!guard)
                return;
            // When no HTTP answer arrived the attribute is unset and reads as 0, which goes out as
            // 502.
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            answer(guard, reply->readAll(),
                   reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                   status ? status : 502);
        });
        return;
    }
    const Reaction r = _script ? _script(req) : json(echo(req));
    switch (r.action) {
    case Action::Respond:
        answer(socket, r.body, r.contentType, r.status, r.extraHeaders);
        break;
    case Action::Hold:
        _held.append({int(_requests.size()) - 1, socket});
        break;
    case Action::Raw:
        socket->write(r.body);
        socket->flush();
        socket->disconnectFromHost();
        break;
    case Action::Close:
        socket->abort();
        break;
    }
}

void FakeService::releaseHeld(const QByteArray& body, const QByteArray& contentType) {
    while (!_held.isEmpty()) {
        // Entries of departed clients are discarded on the way to the oldest live one; if none is
        // left, nothing is sent.
        QPointer<QTcpSocket> s = _held.takeFirst().socket;
        if (s) {
            answer(s, body, contentType);
            return;
        }
    }
}

bool FakeService::releaseRequest(int index, const QByteArray& body) {
    for (qsizetype i = 0; i < _held.size(); ++i) {
        if (_held.at(i).index != index)
            continue;
        // Taken out before the check, so a request whose client has gone is dropped and a second
        // call for it returns false as well.
        QPointer<QTcpSocket> s = _held.takeAt(i).socket;
        if (!s || s->state() != QAbstractSocket::ConnectedState)
            return false;
        answer(s, body, "application/json");
        return true;
    }
    return false;
}

void FakeService::answer(QTcpSocket* socket, const QByteArray& body, const QByteArray& contentType,
                         int status, const QByteArray& extraHeaders) {
    // The reason phrase is OK for every status; only the number varies. Content-Length is computed
    // here, so extraHeaders need not carry one, and disconnectFromHost() lets pending bytes go out
    // before it closes.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " OK\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    head += extraHeaders;
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    socket->flush();
    socket->disconnectFromHost();
}
