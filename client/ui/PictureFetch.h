#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QUrl>

class HttpGet;
class Timer;

// One download of a picture's bytes: a GET on a connection of its own (HttpGet), capped at
// `maxBytes`, that follows up to `redirects` redirects itself, to http or https only, and
// gives up when the transfer stalls for `stallMs` on the client's clock. It only fetches;
// what the bytes are is RasterDecoder's to say.
//
// finished() comes exactly once, from the event loop, unless the fetch is aborted or deleted
// first (which drops the connection at once). A fetch whose address is no web address ends
// with ok() false on the next turn.
class PictureFetch : public QObject {
    Q_OBJECT
public:
    PictureFetch(const QUrl& url, int redirects, qint64 maxBytes, int stallMs,
                 QObject* parent = nullptr);
    ~PictureFetch() override;

    void start();
    void abort();
    bool isRunning() const { return _running; }

    // After finished(): true when a picture's bytes came with a 2xx status.
    bool ok() const { return _ok; }
    const QByteArray& body() const { return _body; }

    // http or https with a host: what may be fetched, on every hop.
    static bool fetchable(const QUrl& url);

signals:
    void finished();

private:
    bool fetch(const QUrl& url);
    void arrived();
    void end(bool ok);
    void cancelGet();

    QUrl _first;
    QUrl _current;
    int _redirectsLeft = 0;
    qint64 _maxBytes = 0;
    QPointer<HttpGet> _get;
    Timer* _stall = nullptr;
    bool _running = false;
    bool _ok = false;
    QByteArray _body;
};
