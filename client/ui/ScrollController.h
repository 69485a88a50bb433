#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "KineticScroller.h"

class QEvent;
class QGraphicsItem;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneWheelEvent;

// Kinetic touch scrolling of one content item inside one viewport part: drags that start on
// the viewport move the content, a release lets it glide on with friction, and past either end
// it gives way with resistance and springs back. One controller per scrolling area.
//
// Positions are the top-left of the visible window in content units (the content item's own
// coordinates). The physics are KineticScroller's, on the client's clock; this class feeds it
// the viewport's mouse events (Qt synthesises them from touch) stamped with Clock::now(), and
// moves the content.
//
// How it sits in the item tree: attach() puts a clipping frame in the content's place (same
// parent, same stacking slot) and the content inside it, so the content is cut to the
// viewport's bounds; detach() puts the content back. Code that moves the content to another
// parent while attached detaches the controller. The viewport must outlive the attachment
// (detach first when deleting it on its own); the viewport and the content must have a common
// scene for touches to reach the controller.
//
// Touches: a press on the viewport at rest reaches the viewport as usual (tap detection), and
// the viewport keeps the mouse so that the drag can follow. Once the content moves, the touch
// belongs to the controller: further moves and the release are not delivered. While the content
// moves (dragging, gliding, springing back, animated scrolls), presses on the viewport or on
// any child of the content stop it and are not delivered either, so a tap during a fling never
// reaches a row.
class ScrollController : public QObject {
    Q_OBJECT
public:
    static constexpr int SCROLL_TIME = 400;      // ms of an animated scroll
    static constexpr int WHEEL_TIME = 250;       // ms of the glide after one wheel notch
    static constexpr double WHEEL_STEP = 100;    // screen points per wheel notch
    static constexpr double PULL_DISTANCE = 100; // × scale factor: the pull gestures' reach
    // A finger travelling less than this (screen points, |dx| + |dy|) does not drag; above the
    // tap distance of 10 points in any direction, so a tap never moves the content.
    static constexpr double DRAG_START = 14.5;

    explicit ScrollController(QObject* parent = nullptr);
    ~ScrollController() override;

    // Makes `content` scroll inside `viewport`. `viewportRect` is the visible window in the
    // viewport's coordinates (default: the viewport's bounds); `contentRect` the scrollable
    // range in content units (default: the content's bounds, measured again at every touch),
    // widened to at least the viewport's size. Does nothing when already attached or when
    // either item is missing. The content does not move on attach.
    void attach(QGraphicsItem* content, QGraphicsItem* viewport,
                const QRectF& viewportRect = QRectF(), const QRectF& contentRect = QRectF());
    // Stops any movement, removes the clipping and stops following the finger. The content
    // stays where it is.
    void detach();
    // A new scrollable range for the attached content (a relayout): unlike detach and attach,
    // it leaves a finger holding the content and lets a glide or spring-back go on, now
    // within the new range. Does nothing when detached.
    void setContentRect(const QRectF& contentRect);
    bool isAttached() const;
    QGraphicsItem* content() const { return _content; }
    QGraphicsItem* viewport() const { return _viewport; }

    // Immediate jumps raise no positionChanged; animated scrolls do, on every step. Animated
    // scrolls end inside the range; a jump goes exactly where asked.
    void scrollTo(const QPointF& position, bool animated = false);
    void scrollToTop(bool animated = false);
    void scrollToBottom(bool animated = false);
    void scrollToLeft(bool animated = false);

    // (0, 0) when detached.
    QPointF position() const;
    // The content's bounds in content units; empty when detached.
    QRectF contentBounds() const;
    // The scrollable range's rectangle in content units, already widened to the viewport.
    QRectF contentRect() const;
    // The visible window's size in content units.
    QSizeF viewportSize() const;

    // Scrolling along each axis; vertical only by default.
    void setVertical(bool on);
    bool vertical() const { return _vertical; }
    void setHorizontal(bool on);
    bool horizontal() const { return _horizontal; }
    // Content shorter than the viewport does not move by default; with this on a finger still
    // pulls it past its ends (a list whose pull to refresh must work with a few rows).
    void setPullWhenFits(bool on) { _pullWhenFits = on; }
    bool pullWhenFits() const { return _pullWhenFits; }

    // True while the content moves by itself or under the finger.
    bool isMoving() const;
    // True while a finger that pressed on the viewport is down, moving the content or not.
    bool isTouched() const { return _touch.active; }
    // Stops a glide, spring-back or animated scroll where the content is, without a
    // notification.
    void stop();
    // Lets the content glide as after a flick at `velocity` (content units per second, in the
    // direction the position moves: positive y scrolls towards the end), capped like a
    // finger's. For benchmarks and demos. Does nothing while a finger is down.
    void fling(const QPointF& velocity);
    // The physics.
    KineticScroller* scroller() const { return _scroller; }

signals:
    // Every movement by the finger, gliding, spring-back, animated scrolls and the wheel.
    void positionChanged(const QPointF& position);

private:
    class Clip;
    struct Touch {
        bool active = false;
        bool consumed = false;  // the press stopped a movement
        bool dragged = false;   // the finger moved the content
        bool cancelled = false; // a programmatic scroll took over
        QPointF last;
    };

    QRectF viewportRectNow() const;
    QRectF scrollRange() const;
    double unitScale() const;
    void setPositionRaw(const QPointF& p);
    void updateClip();
    void installFilter();
    void refreshProperties();
    void animateTo(const QPointF& p, int ms);
    void stopQuietly();
    void contentLost();
    void forget();

    bool prepare(KineticScroller::Geometry& g);
    void scrolled(const QPointF& screenPos);
    bool filterEvent(QGraphicsItem* watched, QEvent* event);
    bool beginTouch(QGraphicsItem* watched, QGraphicsSceneMouseEvent* event, bool wasMoving);
    bool moveTouch(QGraphicsSceneMouseEvent* event);
    bool endTouch(const QPointF& scenePos);
    bool wheel(QGraphicsSceneWheelEvent* event);

    QGraphicsItem* _content = nullptr;
    QGraphicsItem* _viewport = nullptr;
    Clip* _clip = nullptr;
    QRectF _viewportRect;
    QRectF _contentRect;
    bool _vertical = true;
    bool _horizontal = false;
    bool _pullWhenFits = false;
    KineticScroller* _scroller = nullptr;
    double _unit = 1; // screen points per content unit at the last prepare
    bool _quiet = false;
    bool _forwarding = false;
    bool _detaching = false;
    Touch _touch;
};
