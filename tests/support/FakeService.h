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
// or by closing the connection. With an upstream set, it forwards each request there and
// relays the answer, so a test can watch what goes over the wire to the real site.
class FakeService : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString path;
        QUrlQuery query;
        QList<QPair<QString, QString>> items; // decoded, in wire order
        QString method() const { return query.queryItemValue(QStringLiteral("method")); }
        QString value(const QString& name) const;
        bool has(const QString& name) const;
    };
    enum class Action { Respond, Hold, Close };
    struct Reaction {
        Action action = Action::Respond;
        QByteArray body;
        QByteArray contentType = "application/json";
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
    void clear() { _requests.clear(); }

    static Reaction json(const QByteArray& body) {
        return Reaction{Action::Respond, body, "application/json"};
    }
    static Reaction hold() { return Reaction{Action::Hold, {}, {}}; }
    // The usual answer of the service: {"method": <method>} plus nothing else.
    static QByteArray echo(const Request& r);

signals:
    void requestReceived();

private:
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& body, const QByteArray& contentType,
                int status = 200);

    QTcpServer* _server = nullptr;
    QNetworkAccessManager* _net = nullptr;
    Script _script;
    QUrl _upstream;
    QList<Request> _requests;
    QList<QPointer<QTcpSocket>> _held;
};
