#pragma once

#include "HttpResponseParser.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QTcpSocket;

// One HTTP/1.1 GET (or, with setPost, one POST) on a connection of its own (plain TCP for http, TLS
// with the system's certificate checks for https), sent exactly once. Nothing is done behind the
// caller's back: no second attempt when the peer hangs up, no redirect followed, no connection
// shared with another request. Qt's own HTTP stack sends a GET again when a connection
// closes before the answer, which would post a vote twice and leaves the caller unable to
// tell which reply belongs to which request; the request queue needs the stricter rule.
//
// The reply body is capped (see HttpResponseParser); a redirect, a cut-short or malformed
// reply, a body over the cap or any socket error is a failure. Other statuses are not
// judged here. There is no time limit of its own: the owner aborts a call it has given up
// on. Only http and https addresses are accepted, so no outside text can name a local file.
class HttpGet : public QObject {
    Q_OBJECT
public:
    HttpGet(const QUrl& url, qint64 maxBody, QObject* parent = nullptr);
    ~HttpGet() override;

    // Makes the request a POST of `body` with the given Content-type (the photo upload), under
    // the same rules: sent once, never again on a dropped connection. Call before start().
    void setPost(const QByteArray& contentType, const QByteArray& body);
    bool isPost() const { return _post; }

    // Connects and sends the request. finished() always comes later, from the event loop,
    // never from inside start().
    void start();
    // Drops the connection at once; finished() does not come after this.
    void abort();

    bool isFinished() const { return _finished; }
    // After finished(): true when a whole response arrived and it is not a redirect.
    bool ok() const { return _ok; }
    int status() const { return _parser.status(); }
    // A header of the reply (see HttpResponseParser::header); a redirect's Location, say.
    QByteArray header(QByteArrayView name) const { return _parser.header(name); }
    const QByteArray& body() const { return _parser.body(); }
    // Bytes of the reply kept in memory so far (see HttpResponseParser::bytesHeld).
    qint64 bytesHeld() const { return _parser.bytesHeld(); }
    QString errorString() const { return _error; }

signals:
    // Bytes came in and the reply is not complete yet: the peer is still sending.
    void progressed();
    void finished();

private:
    void sendRequest();
    void readSome();
    void peerClosed();
    void check();
    void finish(bool ok, const QString& error = {});
    void failLater(const QString& error);

    QUrl _url;
    bool _post = false;
    QByteArray _contentType;
    QByteArray _body;
    HttpResponseParser _parser;
    QTcpSocket* _socket = nullptr;
    bool _started = false;
    bool _starting = false;
    bool _finished = false;
    bool _aborted = false;
    bool _ok = false;
    QString _error;
};
