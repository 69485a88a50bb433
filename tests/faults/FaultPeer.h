#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;
class Timer;

// A loopback HTTP peer that answers like the site, except for one request, which it spoils
// in the way the test arms it: silence, an answer after the watchdog, the wrong method, no
// JSON, a body cut short, 50 MB, one byte a second, a reset in the middle, a bare status, a
// redirect, a gzip bomb or a head that never ends.
//
// Wherever the spoilt answer would, if the client fell for it, still come out as a good
// reply (a redirect to the right answer, 50 MB of the right method, a gzip bomb wrapping
// the right answer), it does: a test then tells "refused" from "taken" by the handler.
//
// Slow faults follow the client's clock (Timer), so a test steps virtual time instead of
// waiting for it; big ones are written as the client reads, so the peer never holds more
// than a few pieces itself.
class FaultPeer : public QObject {
    Q_OBJECT
public:
    enum class Fault {
        NoReply,          // reads the request, never answers, keeps the connection
        LateReply,        // the right answer, setLateReplyDelay() after the request
        WrongMethod,      // a JSON reply naming another method
        NotJson,          // an HTML page with status 200
        TruncatedBody,    // the whole length announced, half the body sent, then closed
        Huge,             // hugeBytes() of a reply of the right method, no length given
        HugeDeclared,     // the same with its Content-Length
        OneByteASecond,   // the right answer, one byte per second of the client's clock
        ResetMidBody,     // half the body, then a TCP reset
        NoContent,        // 204, no body
        NotFound,         // 404 with an HTML page
        ServerError,      // 500 with an HTML page
        ServerErrorReply, // 500 carrying the right answer
        Redirect,         // 302 to the same address, which would then answer rightly
        GzipBomb,         // the right answer and GZIP_INFLATED_BYTES of blanks, gzip-coded
        HeaderFlood,      // header lines without end (hugeBytes() of them)
    };
    Q_ENUM(Fault)

    static constexpr qint64 HUGE_BYTES = 50 * 1024 * 1024;
    // What the big faults send (HUGE_BYTES unless set): a client that stops at its cap has
    // taken its cap plus what the kernel buffers on both ends, so it must be well below this.
    void setHugeBytes(qint64 n) { _hugeBytes = n; }
    qint64 hugeBytes() const { return _hugeBytes; }
    static constexpr qint64 GZIP_INFLATED_BYTES = 64 * 1024 * 1024;

    struct Request {
        QString path;   // without the query
        QString method; // the `method` parameter, empty for other addresses
        QByteArray target;
    };
    // The answer the site would give: body and content type.
    struct Answer {
        QByteArray body;
        QByteArray contentType = "application/json";
    };
    using Answerer = std::function<Answer(const Request&)>;

    explicit FaultPeer(QObject* parent = nullptr);
    ~FaultPeer() override;

    bool listen();
    QString baseUrl() const; // "http://127.0.0.1:PORT/"
    void setAnswerer(Answerer a) { _answerer = std::move(a); }
    // The next request that `match` accepts gets `fault`; every other one its answer.
    void arm(Fault fault, std::function<bool(const Request&)> match);

    const QList<Request>& requests() const { return _requests; }
    int requestCount(const QString& method) const;
    // The spoilt request has come in.
    bool faultHit() const { return _hit; }
    // The connection of the spoilt request is still open (the client has not hung up).
    bool faultConnectionOpen() const;
    // Bytes written on that connection so far.
    qint64 faultBytesSent() const { return _sent; }
    // How long a LateReply waits, on the client's clock.
    void setLateReplyDelay(int ms) { _lateMs = ms; }
    // Whether the LateReply answer went out (its connection was still open then).
    bool lateReplySent() const { return _lateSent; }

    // The gzip coding of `content` followed by `blanks` spaces, as one gzip stream of
    // several members (each a few KB), so that building it costs next to nothing.
    static QByteArray gzipBomb(const QByteArray& content, qint64 blanks);

signals:
    void requestReceived();

private:
    void onReadyRead(QTcpSocket* socket);
    void spoil(QTcpSocket* socket, const Request& request);
    void write(QTcpSocket* socket, const QByteArray& bytes);
    // Keeps writing `piece()` while the client reads, until `total` bytes are out.
    void stream(QTcpSocket* socket, const QByteArray& head, qint64 total,
                std::function<QByteArray(qint64 offset)> piece);
    static QByteArray response(int status, const Answer& answer, const QByteArray& extra = {});

    QTcpServer* _server = nullptr;
    Answerer _answerer;
    Fault _fault = Fault::NoReply;
    std::function<bool(const Request&)> _match;
    QList<Request> _requests;
    bool _hit = false;
    QPointer<QTcpSocket> _faulted;
    Request _faultedRequest;
    qint64 _sent = 0;
    Timer* _drip = nullptr;
    int _lateMs = 0;
    qint64 _hugeBytes = HUGE_BYTES;
    bool _lateSent = false;
};
