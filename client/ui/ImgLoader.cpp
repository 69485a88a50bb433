#include "ImgLoader.h"

#include "Layer.h"
#include "PictureCache.h"
#include "PictureFetch.h"
#include "RasterDecoder.h"
#include "core/AppInfo.h"
#include "platform/Log.h"

#include <QGraphicsObject>
#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QUrl>

ImgLoader::ImgLoader(QObject* parent) : QObject(parent) {}

ImgLoader::~ImgLoader() {
    cancelFetch();
    dropBatch();
}

QString ImgLoader::resolve(const QString& address) {
    if (address.contains(QLatin1String("http")))
        return address;
    return AppInfo::SITE_URL + address;
}

bool ImgLoader::isLoading() const {
    return _ticket != 0 || _emptyBatchPending;
}

QGraphicsObject* ImgLoader::load(const QString& address, const QString& align, double w, double h) {
    cancelFetch();
    dropBatch();
    _align = align;
    _w = w;
    _h = h;
    QGraphicsObject* part = start(address);
    // The caller may release the part (its row) before the picture comes: stop waiting then.
    if (_ticket)
        _partGone = connect(part, &QObject::destroyed, this, [this]() { cancelFetch(); });
    return part;
}

void ImgLoader::loadMas(const QStringList& addresses, const QString& align, double w, double h) {
    cancelFetch();
    dropBatch();
    _align = align;
    _w = w;
    _h = h;
    _batch = true;
    _mas = addresses;
    if (_mas.isEmpty()) {
        // Report on the next turn, so that a callback set right after this call still hears.
        _emptyBatchPending = true;
        const int generation = _generation;
        QMetaObject::invokeMethod(
            this,
            [this, generation]() {
                if (generation != _generation || !_emptyBatchPending)
                    return;
                _emptyBatchPending = false;
                _batch = false;
                if (_batchFunc) {
                    const BatchCallback fn = _batchFunc;
                    fn({});
                }
            },
            Qt::QueuedConnection);
        return;
    }
    start(_mas.takeFirst());
}

QGraphicsObject* ImgLoader::start(const QString& address) {
    _url = resolve(address);
    qCDebug(lcVopramo).noquote() << _url;
    // The part handed out: an empty container whose only child will be the picture.
    auto* part = new Layer;
    _mc = part;
    PictureCache::Request request;
    request.url = _url;
    // A picture on the site is where the site says it is: a redirect from there is not ours
    // to follow. One given by its full address may have moved, within reason.
    request.redirects = _url == address ? MAX_REDIRECTS : 0;
    request.w = _w;
    request.h = _h;
    request.maxBytes = MAX_BYTES;
    request.stallMs = TRANSFER_TIMEOUT_MS;
    request.widest = _widest;
    request.largest = _largest;
    if (_largest < 0 && _w > 0 && _h > 0)
        request.largest = int(qBound<double>(
            MAX_SLOT_PICTURE_SIDE, MAX_SLOT_OVERSIZE * qMax(_w, _h) * PictureCache::pixelRatio(),
            RasterDecoder::MAX_PICTURE_SIDE));
    // Pictures come from the web only: no local files, no inline data, no other schemes.
    if (!PictureFetch::fetchable(QUrl(_url))) {
        if (_batch) {
            dropBatch();
            return nullptr;
        }
        return part;
    }
    PictureCache* cache = PictureCache::instance();
    // Known already: shown at once, so that a row made again draws its picture in its first
    // copy. The report still comes from the event loop.
    const QPixmap known = cache->find(request);
    if (!known.isNull())
        show(part, known);
    _ticket = cache->fetch(request, [this](const QPixmap& picture) { arrived(picture); });
    return part;
}

void ImgLoader::arrived(const QPixmap& picture) {
    _ticket = 0;
    QGraphicsObject* part = _mc;
    if (picture.isNull() || !part) {
        failed();
        return;
    }
    qCDebug(lcVopramo).noquote() << QStringLiteral("COMPLETE LOAD: ") + _url;
    if (part->childItems().isEmpty())
        show(part, picture);

    if (_batch) {
        _masOut.append(part);
        _mc = nullptr;
        if (!_mas.isEmpty()) {
            start(_mas.takeFirst());
            return;
        }
        _batch = false;
        // Without a callback the parts stay the loader's, and go with it.
        if (!_batchFunc)
            return;
        const QList<QGraphicsObject*> out = _masOut;
        _masOut.clear();
        const BatchCallback fn = _batchFunc;
        fn(out);
        return;
    }
    disconnect(_partGone);
    if (_func) {
        const PartCallback fn = _func;
        fn(part);
    }
}

void ImgLoader::show(QGraphicsObject* part, const QPixmap& picture) const {
    // A transparent bitmap that measures the picture's own size (its pixels may be fewer, when
    // it was decoded at the size shown); drawing it scaled is smoothed. The pixels are the
    // cache's, shared with every other part that shows this picture.
    auto* item = new QGraphicsPixmapItem(picture, part);
    item->setTransformationMode(Qt::SmoothTransformation);
    // Taps are resolved by rectangles; a pixel mask of every avatar would only cost memory.
    item->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);

    const QSizeF own = picture.deviceIndependentSize();
    part->setScale(PictureCache::fitFactor(own, _w, _h));
    if (_align == ALIGN_CENTER)
        item->setPos(-own.width() / 2, -own.height() / 2);
}

void ImgLoader::failed() {
    // A batch that fails never reports; its parts are of no use to anyone.
    if (_batch)
        dropBatch();
    disconnect(_partGone);
}

void ImgLoader::cancelFetch() {
    ++_generation;
    _emptyBatchPending = false;
    disconnect(_partGone);
    if (_ticket) {
        PictureCache::instance()->cancel(_ticket);
        _ticket = 0;
    }
}

void ImgLoader::dropBatch() {
    if (_batch)
        delete _mc.data();
    qDeleteAll(_masOut);
    _masOut.clear();
    _mas.clear();
    _batch = false;
}
