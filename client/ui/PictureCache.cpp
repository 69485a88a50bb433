/*
 * Serves remote pictures from memory and merges requests for the same one. fetch() turns a request
 * into a key and a ticket, then either queues the callback with the cached pixmap or adds a waiter
 * to the pending entry for that key, which has a single download. When the download ends,
 * fetched() removes the entry, decodes the bytes for the size and ratio stored in it and answers
 * the waiters. A callback runs only if its ticket is still in _tickets; cancel() and delivery both
 * take it out.
 */
#include "PictureCache.h"

#include "PictureFetch.h"
#include "RasterDecoder.h"
#include "core/DeviceInfo.h"

#include <QGuiApplication>
#include <QImage>
#include <QUrl>
#include <limits>

namespace {

int costOf(const QPixmap& p) {
    // Multiplied in 64 bits so that a large picture cannot overflow. 100 by 100 at 32 bits is
    // 40000 bytes, which rounds up to 40 KiB; the least cost is 1.
    const qint64 bytes = qint64(p.width()) * p.height() * qMax(1, p.depth() / 8);
    return int(qMax<qint64>(1, (bytes + 1023) / 1024));
}

} // namespace

PictureCache* PictureCache::instance() {
    // Lives as long as the process, like the request queue.
    static PictureCache* cache = new PictureCache;
    return cache;
}

PictureCache::PictureCache(QObject* parent) : QObject(parent) {
    _pictures.setMaxCost(int(_budget / 1024));
}

double PictureCache::pixelRatio() {
    const double dpr = qGuiApp ? qMax(1.0, qGuiApp->devicePixelRatio()) : 1.0;
    return DeviceInfo::scaleFactor * dpr;
}

double PictureCache::fitFactor(const QSizeF& own, double w, double h) {
    const double ow = own.width();
    const double oh = own.height();
    if (ow <= 0 || oh <= 0)
        return 1;
    // Only one side decides: 400 by 300 asked at 100 by 50 gets 100 / 400 = 0.25 and is 75 high. A
    // square goes by the height.
    if (w > 0 && h > 0)
        return ow > oh ? w / ow : h / oh;
    if (w > 0)
        return w / ow;
    if (h > 0)
        return h / oh;
    return 1;
}

QString PictureCache::keyOf(const Request& r, double ratio) {
    // Sizes as the decoder will see them; the caps are the same for every caller of an address.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
        .arg(r.url)
        .arg(r.redirects)
        .arg(r.w, 0, 'g', 10)
        .arg(r.h, 0, 'g', 10)
        .arg(ratio, 0, 'g', 10)
        .arg(r.largest)
        .arg(r.widest, 0, 'g', 10);
}

QPixmap PictureCache::find(const Request& request) {
    const QPixmap* p = _pictures.object(keyOf(request, pixelRatio()));
    return p ? *p : QPixmap();
}

int PictureCache::fetch(const Request& request, Ready ready) {
    const double ratio = pixelRatio();
    const QString key = keyOf(request, ratio);
    const int ticket = _nextTicket++;
    if (_nextTicket <= 0)
        _nextTicket = 1;
    _tickets.insert(ticket, key);

    if (const QPixmap* known = _pictures.object(key)) {
        // A copy that shares the pixels, because the cached object may be evicted or cleared
        // before the queued call runs.
        const QPixmap picture = *known;
        QMetaObject::invokeMethod(
            this,
            [this, ticket, picture, ready = std::move(ready)]() {
                if (_tickets.remove(ticket))
                    ready(picture);
            },
            Qt::QueuedConnection);
        return ticket;
    }

    Pending& pending = _pending[key];
    pending.waiters.append(Waiter{ticket, std::move(ready)});
    // A null fetch marks an entry that the lookup above has just created. Later waiters join under
    // the first request's stallMs, which is not part of the key.
    if (!pending.fetch) {
        pending.request = request;
        pending.ratio = ratio;
        auto* fetch = new PictureFetch(QUrl(request.url), request.redirects, request.maxBytes,
                                       request.stallMs, this);
        pending.fetch = fetch;
        ++_fetchesStarted;
        connect(fetch, &PictureFetch::finished, this, [this, key]() { fetched(key); });
        fetch->start();
    }
    return ticket;
}

void PictureCache::cancel(int ticket) {
    const auto it = _tickets.constFind(ticket);
    if (it == _tickets.constEnd())
        return;
    // Copied before the erase, which destroys the string the iterator points at.
    const QString key = it.value();
    _tickets.erase(it);
    const auto p = _pending.find(key);
    // No entry means the picture was cached or fetched() is already answering; removing the ticket
    // is enough to silence the callback.
    if (p == _pending.end())
        return;
    for (int i = 0; i < p->waiters.size(); ++i) {
        if (p->waiters.at(i).ticket == ticket) {
            p->waiters.removeAt(i);
            break;
        }
    }
    if (!p->waiters.isEmpty())
        return;
    // Nobody wants it any more: the connection goes now, not when the bytes are in.
    PictureFetch* fetch = p->fetch;
    _pending.erase(p);
    if (fetch) {
        fetch->abort();
        fetch->deleteLater();
    }
}

void PictureCache::fetched(const QString& key) {
    const auto p = _pending.find(key);
    if (p == _pending.end())
        return;
    // Taken out of the hash before any callback runs: a callback that asks for the same key again
    // then starts a new download instead of joining a finished one, and cancel() cannot alter the
    // list being walked below.
    Pending pending = std::move(p.value());
    _pending.erase(p);
    // Deleted later because this runs inside the fetch's own signal and its body is still read
    // below.
    pending.fetch->deleteLater();

    QPixmap picture;
    if (pending.fetch->ok()) {
        const double w = pending.request.w;
        const double h = pending.request.h;
        const double widest = pending.request.widest;
        const double ratio = pending.ratio;
        const QImage image = RasterDecoder::decode(
            pending.fetch->body(),
            [&](const QSize& own) {
                // A picture 1000 wide asked at w 200 gives 0.2; with widest 100 that drops to 0.1,
                // and a ratio of 2 makes the answer 0.2, so it is decoded 200 pixels wide.
                double shown = fitFactor(QSizeF(own), w, h);
                if (widest > 0 && own.width() * shown > widest)
                    shown = widest / own.width();
                return shown * ratio;
            },
            qMax(0, pending.request.largest));
        if (!image.isNull()) {
            ++_decodes;
            // Drawn scaled with smoothing, which wants premultiplied pixels.
            picture =
                QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
            const int cost = costOf(picture);
            // QCache owns what it is given and deletes at once an object that costs more than the
            // maximum.
            if (cost <= _pictures.maxCost())
                _pictures.insert(key, new QPixmap(picture), cost);
        }
    }
    for (const Waiter& w : std::as_const(pending.waiters)) {
        // An earlier callback may have cancelled this one.
        if (!_tickets.remove(w.ticket))
            continue;
        w.ready(picture);
    }
}

void PictureCache::clear() {
    _pictures.clear();
}

void PictureCache::setBudget(qint64 bytes) {
    _budget = qMax<qint64>(0, bytes);
    // Lowering the maximum evicts at once. Below 1024 bytes it becomes 0, and as the least cost is
    // 1, nothing is kept.
    _pictures.setMaxCost(int(qMin<qint64>(_budget / 1024, std::numeric_limits<int>::max())));
}

qint64 PictureCache::bytesHeld() const {
    return qint64(_pictures.totalCost()) * 1024;
}
