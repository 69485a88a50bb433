#include "PictureFetch.h"

#include "api/HttpGet.h"
#include "core/Timer.h"

#include <QMetaObject>

PictureFetch::PictureFetch(const QUrl& url, int redirects, qint64 maxBytes, int stallMs,
                           QObject* parent)
    : QObject(parent), _first(url), _redirectsLeft(redirects), _maxBytes(maxBytes) {
    _stall = new Timer(this);
    _stall->setSingleShot(true);
    _stall->setInterval(stallMs);
    connect(_stall, &Timer::timeout, this, [this]() {
        cancelGet();
        end(false);
    });
}

PictureFetch::~PictureFetch() {
    cancelGet();
}

bool PictureFetch::fetchable(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}

void PictureFetch::start() {
    if (_running)
        return;
    _running = true;
    if (!fetch(_first)) {
        // Reported from the event loop like every other end, never from inside start().
        QMetaObject::invokeMethod(
            this, [this]() { end(false); }, Qt::QueuedConnection);
    }
}

void PictureFetch::abort() {
    cancelGet();
    _running = false;
}

bool PictureFetch::fetch(const QUrl& url) {
    // Pictures come from the web only: no local files, no inline data, no other schemes. That
    // holds for every hop of a redirect, which is why we follow them ourselves.
    if (!fetchable(url))
        return false;
    // Our own GET, as for the service: the head and the body are capped while they come in
    // (a stream without end, or a head without end, is cut off before it fills memory) and no
    // content coding is asked for, so nothing is inflated.
    auto* get = new HttpGet(url, _maxBytes, this);
    _get = get;
    _current = url;
    connect(get, &HttpGet::finished, this, &PictureFetch::arrived);
    connect(get, &HttpGet::progressed, _stall, [this]() { _stall->start(); });
    get->start();
    _stall->start();
    return true;
}

void PictureFetch::arrived() {
    HttpGet* get = _get;
    _get = nullptr;
    _stall->stop();
    if (!get || !_running)
        return;
    get->deleteLater();
    const int status = get->status();
    const QByteArray location = get->header("location");
    if (status >= 300 && status <= 399 && !location.isEmpty()) {
        // The target may be relative to the address that sent us there.
        const QUrl target = _current.resolved(QUrl::fromEncoded(location));
        if (_redirectsLeft > 0 && target.isValid()) {
            --_redirectsLeft;
            if (fetch(target))
                return;
        }
        end(false);
        return;
    }
    if (!get->ok() || status < 200 || status > 299) {
        end(false);
        return;
    }
    _body = get->body();
    end(true);
}

void PictureFetch::end(bool ok) {
    if (!_running)
        return;
    _running = false;
    _ok = ok;
    emit finished();
}

void PictureFetch::cancelGet() {
    _stall->stop();
    if (HttpGet* get = _get) {
        _get = nullptr;
        get->abort();
        get->deleteLater();
    }
}
