#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

class QNetworkAccessManager;
class QTcpServer;
class QTcpSocket;

// A scripted HTTP service on loopback for protocol edge cases: it records every request
// and answers as the test says: at once, later (held until released), with a broken body,
// with a status and headers of its choosing, with raw bytes of its own framing, or by
// closing the connection. With an upstream set, it forwards each request there and
// relays the answer, so a test can watch what goes over the wire to the real site.
class FakeService : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString path;
        QUrlQuery query;
        QList<QPair<QString, QString>> items; // decoded, in wire order
        QByteArray head;                      // request line and header lines as sent
        QByteArray body;                      // the body its Content-Length announced
        QString method() const { return query.queryItemValue(QStringLiteral("method")); }
        QString value(const QString& name) const;
        bool has(const QString& name) const;
    };
    // Raw writes `body` as the whole response, framing included, then closes.
    enum class Action { Respond, Hold, Close, Raw };
    struct Reaction {
        Reaction(Action a = Action::Respond, QByteArray b = {},
                 QByteArray type = "application/json", int s = 200, QByteArray extra = {})
            : action(a), body(std::move(b)), contentType(std::move(type)), status(s),
              extraHeaders(std::move(extra)) {}
        Action action;
        QByteArray body;
        QByteArray contentType;
        int status;
        QByteArray extraHeaders; // whole lines, each ending in "\r\n"
    };
    using Script = std::function<Reaction(const Request&)>;

    explicit FakeService(QObject* parent = nullptr);
    ~FakeService() override;

    bool listen();
    QString baseUrl() const; // "http://127.0.0.1:PORT/"
    void setScript(Script s) { _script = std::move(s); }
    void setUpstream(const QUrl& base) { _upstream = base; }

    const QList<Request>& requests() const { return _requests; }
    QList<Request> requestsFor(const QString& method) const;
    int heldCount() const;
    // Answers the oldest held request with `body`.
    void releaseHeld(const QByteArray& body, const QByteArray& contentType = "application/json");
    // Answers the held request that arrived as requests().at(index), if its connection is
    // still open; false when it is not held or the client has gone.
    bool releaseRequest(int index, const QByteArray& body);
    void clear() { _requests.clear(); }

    static Reaction json(const QByteArray& body) {
        return Reaction{Action::Respond, body, "application/json"};
    }
    static Reaction hold() { return Reaction{Action::Hold, {}, {}}; }
    static Reaction close() { return Reaction{Action::Close, {}, {}}; }
    static Reaction raw(const QByteArray& bytes) { return Reaction{Action::Raw, bytes, {}}; }
    static Reaction redirect(const QByteArray& location, int status = 301) {
        return Reaction{Action::Respond, {}, {}, status, "Location: " + location + "\r\n"};
    }
    // The usual answer of the service: {"method": <method>} plus nothing else.
    static QByteArray echo(const Request& r);

signals:
    void requestReceived();

private:
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& body, const QByteArray& contentType,
                int status = 200, const QByteArray& extraHeaders = {});

    QTcpServer* _server = nullptr;
    QNetworkAccessManager* _net = nullptr;
    Script _script;
    QUrl _upstream;
    QList<Request> _requests;
    struct Held {
        int index = 0; // in _requests
        QPointer<QTcpSocket> socket;
    };
    QList<Held> _held;
};
