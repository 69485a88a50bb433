#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>

class QGraphicsObject;
class QPixmap;
class QSizeF;

// Fetches pictures from the community's site (avatars, photos, smile pictures) and hands them
// out as parts that can be placed at once and fill in when the picture arrives. The picture
// becomes the part's first and only child: a smoothed QGraphicsPixmapItem that measures the
// picture's own size. A picture shown smaller than it is is decoded at the size shown (the
// requested size in the part's parent's units, times the scale factor and the screen's pixel
// ratio); its pixmap then has fewer pixels and a device pixel ratio to match. Fitting scales
// the part itself (one factor on both axes); "center" alignment moves the bitmap so that its
// centre sits on the part's origin, any other leaves its top-left there.
//
// A loader carries one load at a time: make one for every single picture (load), or one for a
// whole list (loadMas), which is fetched address after address and reported once, in address
// order. Starting a new load on a busy loader abandons the earlier one (its part stays empty).
//
// Ownership:
// - The loader is the caller's. Give it a parent that lives as long as the picture is wanted
//   (the row or page that shows it). Deleting it cancels its fetch: no callback comes after.
// - The part returned by load() is the caller's from the start (put it into the tree).
//   Deleting it before the picture arrives cancels the fetch; nothing is reported.
// - The parts of a batch are the loader's until the batch callback receives them, then the
//   caller's. A loader deleted earlier, or a batch that fails, deletes them.
//
// Redirects: a picture given by its full address follows up to MAX_REDIRECTS of them, to http
// or https on any host; one given relative to the site follows none.
//
// Failures report nothing: the part stays empty and the callback does not come; a batch stops
// at the address that failed. Failures are: an address that is not http or https (after
// resolving), a redirect that is not followed (see above), a network or HTTP error, a transfer
// that stalls for TRANSFER_TIMEOUT_MS, bytes that are not a raster picture (PNG, JPEG, GIF,
// WebP, BMP by their signature; SVG never: see RasterDecoder), a truncated picture, and a
// picture that would take more than RasterDecoder::MAX_PICTURE_BYTES to decode or more than
// MAX_BYTES to download. Sizes are checked as the bytes come: a picture that announces more
// than MAX_BYTES is not read at all, and one that sends more is cut off there. An empty batch
// calls back with an empty list (on the next turn of the event loop).
//
// Pictures come through PictureCache: an address already fetched and decoded for the same
// size is not asked for again, and every part showing it shares its pixels. Such a picture is
// in the part at once, as load() returns; its callback still comes on the next turn of the
// event loop, like any other arrival. Each download is one GET on a connection of its own
// (HttpGet), on the client's clock for its stall limit, shared by the loaders that wait for
// the same picture and dropped when the last of them stops waiting.
//
// The callback is read when the picture arrives, so it may be set after the load started. It
// may delete the loader.
class ImgLoader : public QObject {
    Q_OBJECT
public:
    static inline const QString ALIGN_CENTER = QStringLiteral("center");
    static inline const QString ALIGN_TOP_LEFT = QStringLiteral("top_left");
    // Largest body we download. What is accepted as a picture is RasterDecoder's to say.
    static constexpr qint64 MAX_BYTES = 32 * 1024 * 1024;
    // Redirects a picture given by its full address may follow; one on the site follows none.
    static constexpr int MAX_REDIRECTS = 3;
    // A picture fitted into a slot (width and height both asked: the avatars' 100 by 100) is
    // refused when a side is longer than MAX_SLOT_OVERSIZE times the slot's in device pixels
    // and longer than MAX_SLOT_PICTURE_SIDE: the site's avatars are 200 pixels and a social
    // service's a few hundred, while decoding one of 4000 by 4000 to show it at 150 holds the
    // screen for a sixth of a second. A large slot (a photo fitted to the screen) takes
    // pictures as large as RasterDecoder does.
    static constexpr int MAX_SLOT_PICTURE_SIDE = 1024;
    static constexpr int MAX_SLOT_OVERSIZE = 8;
    // A picture whose transfer stalls this long (no byte comes) is given up, so a peer that
    // stops sending cannot keep a picture loading for ever.
    static constexpr int TRANSFER_TIMEOUT_MS = 30000;

    using PartCallback = std::function<void(QGraphicsObject* part)>;
    using BatchCallback = std::function<void(const QList<QGraphicsObject*>& parts)>;

    explicit ImgLoader(QObject* parent = nullptr);
    ~ImgLoader() override;

    // Starts fetching `address` and returns its part, empty until the picture arrives. `w` and
    // `h` are the requested width and height in the part's parent's units; 0 means not asked.
    // Both asked: a picture wider than tall gets the width, any other the height.
    QGraphicsObject* load(const QString& address, const QString& align = ALIGN_CENTER, double w = 0,
                          double h = 0);
    // Fetches `addresses` one after the other with the same alignment and size, and reports
    // the parts once, through the batch callback, in the order of the addresses.
    void loadMas(const QStringList& addresses, const QString& align = ALIGN_CENTER, double w = 0,
                 double h = 0);

    // A single load calls the part callback with the part load() returned; a batch calls the
    // batch callback. Setting one replaces the earlier callback of that kind.
    void onLoad(PartCallback fn) { _func = std::move(fn); }
    void onLoad(BatchCallback fn) { _batchFunc = std::move(fn); }

    // Pictures with a side longer than `pixels` are refused like pictures that do not decode,
    // for uses whose pictures are small by nature (0: only RasterDecoder's own limits). Unless
    // this was set, a load into a slot refuses as MAX_SLOT_PICTURE_SIDE says.
    void setLargestAccepted(int pixels) { _largest = pixels; }
    // The picture is never shown wider than `units` (in the part's parent's units; 0: no
    // bound), whatever its own size, so it is decoded no wider: the part still measures the
    // picture's own size. For pictures loaded without a size whose use has a width of its
    // own: a smile of 4000 by 4000 pixels would otherwise be kept whole.
    void setWidestShown(double units) { _widest = units; }

    // True while a fetch (or the report of an empty batch) is under way.
    bool isLoading() const;

    // An address without "http" anywhere is relative to the site: SITE_URL goes in front of
    // it. Any other is used unchanged.
    static QString resolve(const QString& address);

private:
    // Makes the part and starts its fetch; null when a batch failed at once.
    QGraphicsObject* start(const QString& address);
    void arrived(const QPixmap& picture);
    void failed();
    void cancelFetch();
    void dropBatch();
    void show(QGraphicsObject* part, const QPixmap& picture) const;

    QPointer<QGraphicsObject> _mc;
    QString _align = ALIGN_CENTER;
    double _w = 0;
    double _h = 0;
    double _widest = 0;
    int _largest = -1; // -1: as the load's kind says
    PartCallback _func;
    BatchCallback _batchFunc;
    int _ticket = 0; // the picture waited for in PictureCache
    QString _url;
    QMetaObject::Connection _partGone;

    bool _batch = false;
    bool _emptyBatchPending = false;
    int _generation = 0;
    QStringList _mas;
    QList<QGraphicsObject*> _masOut;
};
