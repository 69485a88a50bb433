#include "HttpGet.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>

namespace {

// Whatever goes into the request line or Host must be plain visible ASCII; anything else
// could split the request.
bool printable(const QByteArray& text) {
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 127; });
}

constexpr qint64 READ_PIECE = 64 * 1024;

} // namespace

HttpGet::HttpGet(const QUrl& url, qint64 maxBody, QObject* parent)
    : QObject(parent), _url(url), _parser(maxBody) {}

HttpGet::~HttpGet() {
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

void HttpGet::setPost(const QByteArray& contentType, const QByteArray& body) {
    if (_started)
        return;
    _post = true;
    _contentType = contentType;
    _body = body;
}

void HttpGet::start() {
    if (_started)
        return;
    _started = true;
    const QString scheme = _url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    if (!_url.isValid() || _url.host().isEmpty() || (!tls && scheme != QLatin1String("http"))) {
        failLater(QStringLiteral("unsupported address"));
        return;
    }
    if (tls && !QSslSocket::supportsSsl()) {
        failLater(QStringLiteral("TLS is not available on this system"));
        return;
    }
    const quint16 port = quint16(_url.port(tls ? 443 : 80));
    if (tls) {
        auto* socket = new QSslSocket(this);
        _socket = socket;
        connect(socket, &QSslSocket::encrypted, this, &HttpGet::sendRequest);
    } else {
        _socket = new QTcpSocket(this);
        connect(_socket, &QTcpSocket::connected, this, &HttpGet::sendRequest);
    }
    connect(_socket, &QTcpSocket::readyRead, this, &HttpGet::readSome);
    connect(_socket, &QTcpSocket::disconnected, this, &HttpGet::peerClosed);
    connect(_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError)
            peerClosed();
        else
            finish(false, _socket->errorString());
    });
    // A socket may report an error from inside the connect call; that still reaches the
    // caller from the event loop (see finish).
    _starting = true;
    if (tls)
        static_cast<QSslSocket*>(_socket)->connectToHostEncrypted(_url.host(), port);
    else
        _socket->connectToHost(_url.host(), port);
    _starting = false;
}

void HttpGet::abort() {
    _aborted = true;
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
}

void HttpGet::sendRequest() {
    QByteArray target = _url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (_url.hasQuery())
        target += '?' + _url.query(QUrl::FullyEncoded).toLatin1();
    const QByteArray host =
        _url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1();
    if (!printable(target) || !printable(host)) {
        finish(false, QStringLiteral("unsupported address"));
        return;
    }
    if (_post) {
        // Blanks are allowed inside a media type ("text/plain; charset=utf-8"), line breaks
        // are not.
        const bool plainType = std::all_of(_contentType.begin(), _contentType.end(),
                                           [](char c) { return c >= ' ' && c < 127; });
        if (_contentType.isEmpty() || !plainType) {
            finish(false, QStringLiteral("unsupported content type"));
            return;
        }
        _socket->write("POST " + target + " HTTP/1.1\r\nHost: " + host +
                       "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nUser-Agent: Vopramo\r\n"
                       "Content-type: " +
                       _contentType + "\r\nContent-Length: " + QByteArray::number(_body.size()) +
                       "\r\nConnection: close\r\n\r\n");
        _socket->write(_body);
        // The socket keeps its own copy until it is written out.
        _body.clear();
        return;
    }
    // One request per connection, closed after the reply: a kept-alive connection that the
    // server has dropped is exactly where a client is tempted to send again. No content
    // coding is asked for, so the body arrives as the service wrote it.
    _socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host +
                   "\r\nAccept: */*\r\nAccept-Encoding: identity\r\nUser-Agent: Vopramo\r\n"
                   "Connection: close\r\n\r\n");
}

void HttpGet::readSome() {
    bool got = false;
    while (!_parser.finished() && _socket->bytesAvailable() > 0) {
        _parser.feed(_socket->read(READ_PIECE));
        got = true;
    }
    check();
    if (got && !_finished && !_aborted)
        emit progressed();
}

void HttpGet::peerClosed() {
    if (_finished || _aborted)
        return;
    readSome();
    if (_finished)
        return;
    _parser.closeReceived();
    check();
}

void HttpGet::check() {
    if (_finished || _aborted)
        return;
    const int status = _parser.status();
    if (_parser.headDone() && status >= 300 && status < 400) {
        // The address we were given is the one we talk to; a redirect could send the
        // request, device id included, to any host.
        finish(false, QStringLiteral("redirect (status %1) not followed").arg(status));
        return;
    }
    if (_parser.state() == HttpResponseParser::State::Done)
        finish(true);
    else if (_parser.state() == HttpResponseParser::State::Failed)
        finish(false, _parser.errorString());
}

void HttpGet::finish(bool ok, const QString& error) {
    if (_finished || _aborted)
        return;
    if (_starting) {
        _socket->disconnect(this);
        _socket->abort();
        failLater(error);
        return;
    }
    _finished = true;
    _ok = ok;
    _error = error;
    if (_socket) {
        _socket->disconnect(this);
        _socket->abort();
    }
    emit finished();
}

void HttpGet::failLater(const QString& error) {
    QMetaObject::invokeMethod(
        this, [this, error]() { finish(false, error); }, Qt::QueuedConnection);
}
