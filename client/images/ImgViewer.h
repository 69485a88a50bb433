#pragma once

#include "ui/BasicUIElement.h"

#include <QList>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <vector>

class ImgLoader;
class QGraphicsPixmapItem;
class QGestureEvent;
class Timer;

// The photos of a question or an answer, full screen over the question page, one at a time,
// on a dimmed backdrop that takes every touch. The member drags the photo, pinches it (Ctrl +
// wheel on a desktop), double-taps to fit it again, and pages by dragging it past an edge.
// The header hides while the viewer is open.
//
// Everything is in screen points: the viewer is not scaled, and its origin is the screen's
// top left (the page stands there while the header is hidden). W and H are the screen's
// width and height.
//
// Fitting a photo on the screen: a photo wider than high is fitted to the width, any other to
// the height, in either orientation (a portrait photo in portrait fills the height and may
// stand out at the sides, where a drag pans it).
// After a release a photo that is not zoomed in (less than ZOOMED_BY wider than the screen)
// pages when its centre has left the screen, or springs back; a zoomed-in one is moved so
// that it leaves no gap at the screen's edges (in landscape, one still less high than the
// screen is fitted to the width instead).
//
// The photos come as the bitmaps the header or the row already shows (decoded at the strip's
// size). A photo whose address is known is loaded again at full size when it is first shown,
// capped at FULL_SIZE_MAX_PIXELS on its long side (twice the screen's, within those bounds);
// the strip's bitmap shows until it arrives and the photo keeps its size on screen.
//
// Ownership: the page adds the viewer over itself and calls close() on the back key; the
// viewer then leaves the screen, shows the header again, emits closed() and deletes itself
// on the next turn of the event loop. A viewer that leaves the screen any other way (its page
// released) shows the header again too. The page closes the viewer before it hides itself.
class ImgViewer : public BasicUIElement {
    Q_OBJECT
public:
    // One photo: the bitmap already loaded and, when known, the address of the full picture.
    struct Photo {
        QPixmap bitmap;
        QString address;
    };

    // Seconds of every fitting and edge correction.
    static constexpr double FIT_TIME = 0.5;
    // A photo less than this many screen points wider than the screen counts as not zoomed
    // in: a release pages or springs back instead of keeping it where it is.
    static constexpr double ZOOMED_BY = 150;
    static constexpr double BACKDROP_OPACITY = 0.5;
    // Zoom of one wheel notch (120 eighths of a degree) with Ctrl held.
    static constexpr double WHEEL_ZOOM = 1.15;
    // After the last wheel step, the photo settles as after a release.
    static constexpr int WHEEL_SETTLE_MS = 300;
    // Two taps at most this far apart (screen points, press to press) make a double tap; the
    // time between them is the platform's double-click interval.
    static constexpr double DOUBLE_TAP_DISTANCE = 40;
    // Bounds of the full-size decoding, in device pixels on the long side.
    static constexpr int FULL_SIZE_MIN_PIXELS = 1024;
    static constexpr int FULL_SIZE_MAX_PIXELS = 4096;

    // Reads the `mas` of a BTN_PHOTO_IN_Q press: a list whose entries are a bitmap (QPixmap
    // or QImage), a loaded picture part (ImgLoader's, whose first child is the bitmap), or a
    // record with `bitmap` (any of those) and `address`. Entries with neither a bitmap nor an
    // address are left out.
    static QList<Photo> photosFrom(const QVariant& mas);

    explicit ImgViewer(const QList<Photo>& mas, int id = 0, QGraphicsItem* parent = nullptr);
    ~ImgViewer() override;

    void close();
    bool isClosed() const { return _closed; }

    int count() const { return int(_mas.size()); }
    int currentIndex() const { return _id; }
    // The holder of photo `i`: its position is the photo's centre; null outside the list.
    QGraphicsObject* holder(int i) const;
    // The photo's rectangle on screen (viewer coordinates).
    QRectF photoRect(int i) const;
    // The bitmap holder `i` shows, and whether it is the full-size one.
    QPixmap shownBitmap(int i) const;
    bool isFullSize(int i) const;
    // The long side, in device pixels, that full-size pictures are decoded at most.
    static int fullSizeCap();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void closed();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;
    bool sceneEvent(QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    struct Holder {
        QGraphicsObject* item = nullptr; // centred on its origin; scaled to the size shown
        QGraphicsPixmapItem* pixmap = nullptr;
        // The pixmap is scaled inside the holder to this width, so that a sharper bitmap
        // arriving later leaves the holder's own scale, and any tween of it, alone.
        double logicalWidth = 1;
        QString address;
        bool full = false;
        ImgLoader* loader = nullptr;
        QGraphicsObject* part = nullptr; // the loader's part, until it arrives
    };

    QGraphicsObject* current() const { return holder(_id); }
    QSizeF sizeOf(const QGraphicsObject* item) const;
    void fitToWidth(QGraphicsObject* item);
    void fitToHeight(QGraphicsObject* item);
    void fitOnScreen(QGraphicsObject* item);
    void zoomBy(double factor);
    void endDrag();
    void giveHeaderBack();
    void settle();
    void pinch(QGestureEvent* event);
    void loadFullSize(int i);
    void fullSizeArrived(int i, QGraphicsObject* part);
    void setBitmap(Holder& h, const QPixmap& bitmap);

    std::vector<Holder> _mas;
    int _id = 0;
    QGraphicsObject* _cont = nullptr;
    // The finger at touch-down and the photo's centre then; a drag is under way while
    // _dragging holds (a pinch ends it).
    QPointF _touchPont;
    QPointF _mcPos;
    bool _dragging = false;
    bool _pressed = false;
    // Tap detection for the double tap: the last press, and the last tap that ended.
    qint64 _pressTime = 0;
    QPointF _pressAt;
    qint64 _lastTapTime = -1;
    QPointF _lastTapAt;
    Timer* _wheelSettle = nullptr;
    bool _closed = false;
    bool _headerHidden = false;
    // The backdrop's size: the screen's as of the last layout.
    QSizeF _backdrop;
};
