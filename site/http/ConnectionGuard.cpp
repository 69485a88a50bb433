#include "ConnectionGuard.h"

#include "GuardedTcpServer.h"
#include "RequestHead.h"
#include "SiteLog.h"

#include <QTcpSocket>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#endif

namespace {

// The longest head the guard collects: both limits, one empty line before the request line,
// and the empty line that ends the head.
constexpr qsizetype MAX_HEAD_BYTES =
    HttpLimits::MAX_REQUEST_LINE + HttpLimits::MAX_HEADER_BLOCK + 6;

QByteArray reasonOf(int status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

} // namespace

ConnectionGuard::ConnectionGuard(QTcpSocket* socket, const QHostAddress& peer,
                                 const HttpLimits& limits, GuardedTcpServer* server)
    : QObject(socket), _socket(socket), _peer(peer), _limits(limits), _server(server),
      _timer(new QTimer(this)) {
    _timer->setSingleShot(true);
    connect(_timer, &QTimer::timeout, this, &ConnectionGuard::close);
    connect(socket, &QIODevice::readyRead, this, &ConnectionGuard::beforeServerReads);
    connect(socket, &QIODevice::bytesWritten, this, [this] {
        // An answer still going out is no idle connection: a picture to a slow phone takes
        // its time. A refusal closes our side once it is all out.
        if (_state == State::Idle)
            _timer->start(_limits.idleTimeoutMs);
        else if (_state == State::Refused && _socket->bytesToWrite() == 0)
            halfClose();
    });
    // Also when the HTTP server has let go of the socket.
    connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    _timer->start(_limits.headTimeoutMs);
}

ConnectionGuard::~ConnectionGuard() {
    if (_server)
        _server->connectionClosed(_peer);
}

void ConnectionGuard::watchAfterServer() {
    connect(_socket, &QIODevice::readyRead, this, [this] {
        if (_state != State::Refused)
            _seenUnread = _socket->bytesAvailable();
    });
}

QByteArray ConnectionGuard::refusalResponse(int status) {
    const QByteArray body = reasonOf(status) + '\n';
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) +
           "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

void ConnectionGuard::beforeServerReads() {
    const qint64 available = _socket->bytesAvailable();
    if (_state == State::Refused || available <= _seenUnread)
        return;
    scan(_socket->peek(available).mid(_seenUnread));
}

void ConnectionGuard::scan(const QByteArray& data) {
    qsizetype at = 0;
    while (at < data.size() && _state != State::Refused) {
        switch (_state) {
        case State::Idle:
            // The next request's first byte: its head is due from now on.
            _state = State::Head;
            _timer->start(_limits.headTimeoutMs);
            break;
        case State::Head: {
            const qsizetype before = _head.size();
            const qsizetype take = qMin(data.size() - at, MAX_HEAD_BYTES - before);
            _head.append(data.constData() + at, take);
            const qsizetype end = _head.indexOf("\r\n\r\n", qMax<qsizetype>(0, before - 3));
            // Junk is refused at its first wrong byte, not when a line or the head is over:
            // a byte no head has, or a line break other than CR LF. Only the head's bytes:
            // what follows its end in the same piece is the body, and a picture's bytes are
            // anything.
            const qsizetype headEnd = end >= 0 ? end + 4 : _head.size();
            for (qsizetype i = before; i < headEnd; ++i) {
                const char c = _head.at(i);
                const char previous = i > 0 ? _head.at(i - 1) : '\0';
                if (!RequestHead::isHeadByte(c) || (c == '\n') != (previous == '\r')) {
                    refuse(400);
                    return;
                }
            }
            if (end >= 0) {
                at += end + 4 - before;
                _head.truncate(end);
                headComplete();
                break;
            }
            at += take;
            // Past a limit already: no need to wait for the rest of the head. A line break
            // may still be half in (the "\r" of a "\r\n"), hence the slack of the checks.
            const qsizetype start = _head.startsWith("\r\n") ? 2 : 0;
            const qsizetype lineEnd = _head.indexOf("\r\n", start);
            if (lineEnd < 0 && _head.size() - start > HttpLimits::MAX_REQUEST_LINE + 1)
                refuse(414);
            else if (lineEnd >= 0 && _head.size() - lineEnd > HttpLimits::MAX_HEADER_BLOCK + 3)
                refuse(431);
            else if (_head.size() >= MAX_HEAD_BYTES)
                refuse(431);
            break;
        }
        case State::Body: {
            const qint64 take = qMin<qint64>(_bodyLeft, data.size() - at);
            _bodyLeft -= take;
            at += take;
            if (_bodyLeft == 0)
                requestComplete();
            else
                _timer->start(_limits.bodyStallMs);
            break;
        }
        case State::Refused:
            break;
        }
    }
}

void ConnectionGuard::headComplete() {
    const RequestHead head = RequestHead::parse(_head);
    _head.clear();
    if (head.refusal() != 0) {
        refuse(head.refusal());
        return;
    }
    if (head.contentLength() > _limits.bodyLimitFor(head.path())) {
        refuse(413);
        return;
    }
    _bodyLeft = head.contentLength();
    if (_bodyLeft > 0) {
        _state = State::Body;
        _timer->start(_limits.bodyStallMs);
    } else {
        requestComplete();
    }
}

void ConnectionGuard::requestComplete() {
    _state = State::Idle;
    _timer->start(_limits.idleTimeoutMs);
}

void ConnectionGuard::refuse(int status) {
    qCDebug(lcSite).noquote() << "refused a request from" << _peer.toString() << "with" << status;
    _state = State::Refused;
    // From here on nobody else reads this connection: what is buffered is dropped, and the
    // HTTP server, which may hold the start of this request, never sees the rest. (A request
    // sent before it in the same packet goes too; the client sees this answer and the close.)
    disconnect(_socket, &QIODevice::readyRead, nullptr, nullptr);
    _socket->skip(_socket->bytesAvailable());
    connect(_socket, &QIODevice::readyRead, this, &ConnectionGuard::drain);
    _socket->write(refusalResponse(status));
    _socket->flush();
    if (_socket->bytesToWrite() == 0)
        halfClose();
    _timer->start(HttpLimits::LINGER_MS);
}

void ConnectionGuard::halfClose() {
    if (_halfClosed)
        return;
    _halfClosed = true;
#ifdef Q_OS_UNIX
    // The answer is out; the end of our side tells the client so, while what it still sends
    // is drained rather than answered with a reset that could wipe the answer.
    ::shutdown(int(_socket->socketDescriptor()), SHUT_WR);
#endif
}

void ConnectionGuard::drain() {
    _drained += _socket->skip(_socket->bytesAvailable());
    if (_drained > HttpLimits::LINGER_BYTES)
        close();
}

void ConnectionGuard::close() {
    _timer->stop();
    _socket->abort();
    _socket->deleteLater();
}
