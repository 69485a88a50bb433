/*
 * Reads one HTTP request per loopback connection, records it, and either answers it or hands it to
 * a switch that damages the reply in the armed way. A request comes in through the socket's
 * readyRead, is parsed once its head is complete, and is then tested against the armed match,
 * which can hit once per arming. Small replies are built whole and written at once, while big ones
 * are computed piece by piece from a description as the client drains the socket. Bytes on the
 * faulted connection are counted in one place, so replies must go through the peer's own write
 * rather than the socket's.
 */
#include "FaultPeer.h"

#include "core/Timer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QUrlQuery>
#include <array>
#include <sys/socket.h>

namespace {

constexpr qint64 PIECE = 64 * 1024;
// What the peer lets pile up for the client before it waits for the client to read on.
constexpr qint64 AHEAD = 4 * PIECE;

// Table-driven CRC-32 in the bit-reflected form that the gzip trailer needs. Both inversions, at
// the start and at the end, belong to the checksum: without them a decoder rejects the member.
quint32 crc32(const QByteArray& data) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data)
        c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Least significant byte first, as gzip stores its trailer: 0x01020304 goes out as 04 03 02 01.
void appendLe32(QByteArray& out, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// One gzip member: header, raw deflate data, CRC-32 and length. qCompress gives a zlib stream
// behind a 4-byte length: its 2-byte header and 4-byte Adler-32 trailer are what differs.
QByteArray gzipMember(const QByteArray& data) {
    const QByteArray z = qCompress(data, 9);
    QByteArray out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\xff", 10);
    // Skips 6 bytes in front (4 of length, 2 of zlib header) and drops the 4 of the trailer, hence
    // 10 in all: a 30-byte z yields the 20 bytes from 6 to 25.
    out += z.mid(6, z.size() - 10);
    appendLe32(out, crc32(data));
    appendLe32(out, quint32(data.size()));
    return out;
}

// A byte stream described, not stored: a prefix, a unit repeated, a suffix.
struct Stream {
    QByteArray prefix;
    QByteArray unit;
    QByteArray suffix;
    qint64 units = 0;

    qint64 size() const { return prefix.size() + units * unit.size() + suffix.size(); }
    // Gives up to `len` bytes from `offset`, crossing from part to part as needed, and an empty
    // array at or past the end. With a 3-byte prefix and a 2-byte unit, read(4, 3) takes the
    // second byte of the first unit, then the whole next one. The unit must not be empty while
    // `units` is above zero, because the position is taken modulo its size.
    QByteArray read(qint64 offset, qint64 len) const {
        QByteArray out;
        const qint64 end = qMin(size(), offset + len);
        const qint64 middleEnd = prefix.size() + units * unit.size();
        for (qint64 at = offset; at < end;) {
            if (at < prefix.size()) {
                const qint64 n = qMin<qint64>(prefix.size() - at, end - at);
                out += prefix.mid(at, n);
                at += n;
            } else if (at < middleEnd) {
                const qint64 in = (at - prefix.size()) % unit.size();
                const qint64 n = qMin<qint64>(unit.size() - in, end - at);
                out += unit.mid(in, n);
                at += n;
            } else {
                const qint64 n = qMin<qint64>(suffix.size() - (at - middleEnd), end - at);
                out += suffix.mid(at - middleEnd, n);
                at += n;
            }
        }
        return out;
    }
};

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    }
    return "Status";
}

} // namespace

FaultPeer::FaultPeer(QObject* parent) : QObject(parent) {
    _server = new QTcpServer(this);
    connect(_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket* s = _server->nextPendingConnection()) {
            // A pending connection starts as a child of the server; as a child of the peer it goes
            // when the peer is deleted.
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s]() { onReadyRead(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    _drip = new Timer(this);
    _drip->setInterval(1000);
    _answerer = [](const Request& r) {
        return Answer{"{\"method\":\"" + r.method.toUtf8() + "\"}"};
    };
}

FaultPeer::~FaultPeer() = default;

bool FaultPeer::listen() {
    // Port 0 lets the system pick a free one, so baseUrl() is meaningful only after this has
    // succeeded.
    return _server->listen(QHostAddress::LocalHost, 0);
}

QString FaultPeer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/").arg(_server->serverPort());
}

// Starts the fault's counters afresh and allows one more hit. The request log is kept, so
// requestCount() runs on across armings.
void FaultPeer::arm(Fault fault, std::function<bool(const Request&)> match) {
    _fault = fault;
    _match = std::move(match);
    _hit = false;
    _sent = 0;
    _lateSent = false;
}

int FaultPeer::requestCount(const QString& method) const {
    int n = 0;
    for (const Request& r : _requests)
        n += r.method == method ? 1 : 0;
    return n;
}

bool FaultPeer::faultConnectionOpen() const {
    // The pointer turns null once the socket is deleted; the state check covers the time between
    // the hang-up and that deferred deletion.
    return _faulted && _faulted->state() == QAbstractSocket::ConnectedState;
}

QByteArray FaultPeer::gzipBomb(const QByteArray& content, qint64 blanks) {
    // A member inflates to 1 MB of blanks from about a kilobyte; the bomb repeats it.
    constexpr qint64 MEMBER = 1024 * 1024;
    static const QByteArray member = gzipMember(QByteArray(MEMBER, ' '));
    QByteArray out = gzipMember(content);
    // The last member takes what is left: 2.5 MB of blanks make two copies of the ready member and
    // one of 512 KB. With zero blanks only the content's member remains.
    for (qint64 left = blanks; left > 0; left -= MEMBER)
        out += left >= MEMBER ? member : gzipMember(QByteArray(left, ' '));
    return out;
}

// `extra` must consist of whole header lines, each ending in CRLF, as it is spliced in unchanged.
// The length is that of the body as passed, so a gzip-coded body is announced by its coded size.
QByteArray FaultPeer::response(int status, const Answer& answer, const QByteArray& extra) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    if (status == 204)
        return head + extra + "Connection: close\r\n\r\n";
    if (!answer.contentType.isEmpty())
        head += "Content-Type: " + answer.contentType + "\r\n";
    head += extra;
    head += "Content-Length: " + QByteArray::number(answer.body.size()) +
            "\r\nConnection: close\r\n\r\n";
    return head + answer.body;
}

void FaultPeer::write(QTcpSocket* socket, const QByteArray& bytes) {
    if (socket == _faulted)
        _sent += bytes.size();
    socket->write(bytes);
    // Pushes the bytes towards the kernel now instead of at the next turn of the event loop; the
    // reset fault depends on it, since abort() discards what the socket still buffers.
    socket->flush();
}

void FaultPeer::onReadyRead(QTcpSocket* socket) {
    // A head may arrive in several reads, so the part received so far waits in a property of the
    // socket until the blank line turns up.
    QByteArray buffered = socket->property("buf").toByteArray() + socket->readAll();
    const qsizetype end = buffered.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("buf", buffered);
        return;
    }
    // One request a connection: whatever follows the head is not read.
    socket->setProperty("buf", QByteArray());
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const QList<QByteArray> parts = buffered.left(buffered.indexOf("\r\n")).split(' ');
    Request req;
    req.target = parts.size() > 1 ? parts.at(1) : QByteArray("/");
    // The target is only a path and query; a dummy scheme and host make it a full URL that can be
    // parsed.
    const QUrl url(QStringLiteral("http://peer") + QString::fromLatin1(req.target));
    req.path = url.path();
    req.method = QUrlQuery(url).queryItemValue(QStringLiteral("method"), QUrl::FullyDecoded);
    _requests.append(req);
    emit requestReceived();

    if (!_hit && _match && _match(req)) {
        _hit = true;
        // Set before spoil(), because write() counts only bytes for this socket.
        _faulted = socket;
        _faultedRequest = req;
        spoil(socket, req);
        return;
    }
    write(socket, response(200, _answerer(req)));
    socket->disconnectFromHost();
}

// Cases that break share the orderly close at the bottom; those that return either keep the
// connection open or end it themselves.
void FaultPeer::spoil(QTcpSocket* socket, const Request& req) {
    const Answer answer = _answerer(req);
    const QByteArray html = "text/html";
    switch (_fault) {
    case Fault::NoReply:
        return;
    case Fault::LateReply:
        Timer::singleShot(_lateMs, socket, [this, socket, answer]() {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            _lateSent = true;
            write(socket, response(200, answer));
            socket->disconnectFromHost();
        });
        return;
    case Fault::WrongMethod:
        write(socket, response(200, Answer{"{\"method\":\"vote\"}"}));
        break;
    case Fault::NotJson:
        write(socket, response(200, Answer{"<html><body>Service unavailable</body></html>", html}));
        break;
    case Fault::TruncatedBody: {
        const QByteArray whole = response(200, answer);
        // The head announces the full length, but half the body, rounded down, is withheld: of 101
        // bytes, 51 are sent.
        write(socket, whole.left(whole.size() - answer.body.size() / 2));
        break;
    }
    case Fault::Huge:
    case Fault::HugeDeclared: {
        Stream s;
        s.prefix = "{\"method\":\"" + req.method.toUtf8() + "\",\"pad\":\"";
        s.unit = "a";
        s.suffix = "\"}";
        // Fills the reply to exactly _hugeBytes. For get_q the prefix is 25 bytes and the suffix
        // 2, so 50 MB takes 52428773 units. The setting must not be smaller than prefix and suffix
        // together.
        s.units = _hugeBytes - s.prefix.size() - s.suffix.size();
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: " + answer.contentType + "\r\n";
        if (_fault == Fault::HugeDeclared)
            head += "Content-Length: " + QByteArray::number(s.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        stream(socket, head, s.size(), [s](qint64 at) { return s.read(at, PIECE); });
        return;
    }
    case Fault::HeaderFlood: {
        Stream s;
        s.prefix = "HTTP/1.1 200 OK\r\n";
        // 9 + 53 + 2 = 64 bytes a line. The division below rounds down, so the stream may end up
        // to 63 bytes short of _hugeBytes.
        s.unit = "X-Flood: " + QByteArray(53, 'f') + "\r\n";
        s.suffix = response(200, answer).mid(s.prefix.size());
        s.units = (_hugeBytes - s.prefix.size() - s.suffix.size()) / s.unit.size();
        stream(socket, {}, s.size(), [s](qint64 at) { return s.read(at, PIECE); });
        return;
    }
    case Fault::OneByteASecond: {
        const QByteArray bytes = response(200, answer);
        auto at = std::make_shared<qsizetype>(0);
        // The one drip timer serves every arming; an earlier slot left connected would write its
        // own bytes as well.
        disconnect(_drip, nullptr, this, nullptr);
        connect(_drip, &Timer::timeout, this, [this, bytes, at]() {
            // Ends on a hang-up or after the last byte; in the latter case the connection is left
            // open.
            if (!faultConnectionOpen() || *at >= bytes.size()) {
                _drip->stop();
                return;
            }
            write(_faulted, bytes.mid((*at)++, 1));
        });
        _drip->start();
        return;
    }
    case Fault::ResetMidBody: {
        const QByteArray whole = response(200, answer);
        write(socket, whole.left(whole.size() - answer.body.size() / 2));
        // No lingering: closing now sends a reset instead of an orderly end.
        const linger hard{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket->abort();
        return;
    }
    case Fault::NoContent:
        write(socket, response(204, {}));
        break;
    case Fault::NotFound:
        write(socket, response(404, Answer{"<html><body>Not Found</body></html>", html}));
        break;
    case Fault::ServerError:
        write(socket,
              response(500, Answer{"<html><body>Internal Server Error</body></html>", html}));
        break;
    case Fault::ServerErrorReply:
        write(socket, response(500, answer));
        break;
    case Fault::Redirect:
        // The base address ends in a slash and the target begins with one, so mid(1) drops the
        // second. The follow-up request finds _hit already set and gets the plain answer.
        write(socket, response(302, Answer{{}, {}},
                               "Location: " + baseUrl().toUtf8() + req.target.mid(1) + "\r\n"));
        break;
    case Fault::GzipBomb:
        write(socket,
              response(200, Answer{gzipBomb(answer.body, GZIP_INFLATED_BYTES), answer.contentType},
                       "Content-Encoding: gzip\r\n"));
        break;
    }
    socket->disconnectFromHost();
}

void FaultPeer::stream(QTcpSocket* socket, const QByteArray& head, qint64 total,
                       std::function<QByteArray(qint64)> piece) {
    // Shared, because the closure is copied into the connection below and also called directly;
    // both must advance the same offset.
    auto at = std::make_shared<qint64>(0);
    auto more = [this, socket, total, piece, at]() {
        while (socket->state() == QAbstractSocket::ConnectedState && *at < total &&
               socket->bytesToWrite() < AHEAD) {
            // `piece` must return at least one byte before `total`, or this loop would never end.
            // The offset moves on before the write, as flushing can emit bytesWritten and enter
            // this closure again.
            const QByteArray bytes = piece(*at);
            *at += bytes.size();
            write(socket, bytes);
        }
        // Closes only when everything has been produced and the socket's buffer is empty.
        if (*at >= total && socket->bytesToWrite() == 0)
            socket->disconnectFromHost();
    };
    if (!head.isEmpty())
        write(socket, head);
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    // The first call starts the flow: with an empty head nothing has been written yet, so no
    // bytesWritten would come to do it.
    more();
}
