#include "ImgLoader.h"

#include "Layer.h"
#include "RasterDecoder.h"
#include "api/HttpGet.h"
#include "core/AppInfo.h"
#include "core/DeviceInfo.h"
#include "core/Timer.h"
#include "platform/Log.h"

#include <QGraphicsObject>
#include <QGraphicsPixmapItem>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QUrl>

namespace {

bool fetchable(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
            scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
}

} // namespace

ImgLoader::ImgLoader(QObject* parent) : QObject(parent) {
    _stall = new Timer(this);
    _stall->setSingleShot(true);
    _stall->setInterval(TRANSFER_TIMEOUT_MS);
    connect(_stall, &Timer::timeout, this, [this]() {
        cancelFetch();
        failed();
    });
}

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
    return _loader || _emptyBatchPending;
}

QGraphicsObject* ImgLoader::load(const QString& address, const QString& align, double w, double h) {
    cancelFetch();
    dropBatch();
    _align = align;
    _w = w;
    _h = h;
    QGraphicsObject* part = start(address);
    // The caller may release the part (its row) before the picture comes: stop fetching then.
    if (_loader)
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
    // A picture on the site is where the site says it is: a redirect from there is not ours
    // to follow. One given by its full address may have moved, within reason.
    _redirectsLeft = _url == address ? MAX_REDIRECTS : 0;
    if (!fetch(QUrl(_url)) && _batch) {
        dropBatch();
        return nullptr;
    }
    return part;
}

bool ImgLoader::fetch(const QUrl& url) {
    // Pictures come from the web only: no local files, no inline data, no other schemes. That
    // holds for every hop of a redirect, which is why we follow them ourselves.
    if (!fetchable(url))
        return false;
    // Our own GET, as for the service: the head and the body are capped while they come in
    // (a stream without end, or a head without end, is cut off before it fills memory) and no
    // content coding is asked for, so nothing is inflated.
    auto* get = new HttpGet(url, MAX_BYTES, this);
    _loader = get;
    _current = url;
    connect(get, &HttpGet::finished, this, &ImgLoader::arrived);
    connect(get, &HttpGet::progressed, _stall, [this]() { _stall->start(); });
    get->start();
    _stall->start();
    return true;
}

void ImgLoader::arrived() {
    HttpGet* get = _loader;
    _loader = nullptr;
    _stall->stop();
    if (!get)
        return;
    get->deleteLater();
    const int status = get->status();
    const QByteArray location = get->header("location");
    if (status >= 300 && status <= 399 && !location.isEmpty()) {
        // The target may be relative to the address that sent us there.
        const QUrl target = _current.resolved(QUrl::fromEncoded(location));
        if (_redirectsLeft > 0 && _mc && target.isValid()) {
            --_redirectsLeft;
            if (fetch(target))
                return;
        }
        failed();
        return;
    }
    if (!get->ok() || status < 200 || status > 299) {
        failed();
        return;
    }
    // Device pixels per unit of the part's parent: pages are scaled by the scale factor, and
    // the screen may have more pixels than points.
    const double ratio =
        DeviceInfo::scaleFactor * (qGuiApp ? qMax(1.0, qGuiApp->devicePixelRatio()) : 1.0);
    int largest = _largest;
    if (largest < 0 && _w > 0 && _h > 0)
        largest =
            int(qBound<double>(MAX_SLOT_PICTURE_SIDE, MAX_SLOT_OVERSIZE * qMax(_w, _h) * ratio,
                               RasterDecoder::MAX_PICTURE_SIDE));
    const QImage image = RasterDecoder::decode(
        get->body(),
        [this, ratio](const QSize& own) {
            double shown = fitFactor(own);
            if (_widest > 0 && own.width() * shown > _widest)
                shown = _widest / own.width();
            return shown * ratio;
        },
        qMax(0, largest));
    QGraphicsObject* part = _mc;
    if (image.isNull() || !part) {
        failed();
        return;
    }
    qCDebug(lcVopramo).noquote() << QStringLiteral("COMPLETE LOAD: ") + _url;
    show(part, image);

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

void ImgLoader::show(QGraphicsObject* part, const QImage& image) const {
    // A transparent bitmap that measures the picture's own size (its pixels may be fewer, when
    // it was decoded at the size shown); drawing it scaled is smoothed.
    const QImage bitmap = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto* item = new QGraphicsPixmapItem(QPixmap::fromImage(bitmap), part);
    item->setTransformationMode(Qt::SmoothTransformation);
    // Taps are resolved by rectangles; a pixel mask of every avatar would only cost memory.
    item->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);

    const QSizeF own = bitmap.deviceIndependentSize();
    part->setScale(fitFactor(own));
    if (_align == ALIGN_CENTER)
        item->setPos(-own.width() / 2, -own.height() / 2);
}

double ImgLoader::fitFactor(const QSizeF& own) const {
    const double w = own.width();
    const double h = own.height();
    if (w <= 0 || h <= 0)
        return 1;
    if (_w > 0 && _h > 0)
        return w > h ? _w / w : _h / h;
    if (_w > 0)
        return _w / w;
    if (_h > 0)
        return _h / h;
    return 1;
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
    _stall->stop();
    if (HttpGet* get = _loader) {
        _loader = nullptr;
        get->abort();
        get->deleteLater();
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
