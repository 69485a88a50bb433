#include "ScrollController.h"

#include "KineticScroller.h"
#include "core/Clock.h"
#include "core/DeviceInfo.h"

#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QPainterPath>
#include <QPointer>
#include <QTransform>
#include <cmath>

// The frame that takes the content's place while attached: it clips the content to the
// viewport, watches the viewport's mouse events (scene event filter) and those of every child
// of the content (child-event filtering), and hands them to the controller.
class ScrollController::Clip : public QGraphicsObject {
public:
    explicit Clip(ScrollController* controller) : _ctrl(controller) {
        setFlag(ItemClipsChildrenToShape);
        setFiltersChildEvents(true);
        setAcceptedMouseButtons(Qt::NoButton);
    }

    void setRect(const QRectF& r) {
        if (r == _rect)
            return;
        prepareGeometryChange();
        _rect = r;
    }
    void release() { _ctrl = nullptr; }

    QRectF boundingRect() const override { return _rect; }
    QPainterPath shape() const override {
        QPainterPath path;
        path.addRect(_rect);
        return path;
    }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override {
        return _ctrl && _ctrl->_clip == this && _ctrl->filterEvent(watched, event);
    }
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        if (_ctrl && _ctrl->_clip == this) {
            if (change == ItemSceneHasChanged) {
                _ctrl->installFilter();
            } else if (change == ItemChildRemovedChange && !_ctrl->_detaching &&
                       value.value<QGraphicsItem*>() == _ctrl->_content) {
                _ctrl->contentLost();
            }
        }
        return QGraphicsObject::itemChange(change, value);
    }

private:
    QPointer<ScrollController> _ctrl;
    QRectF _rect;
};

namespace {

QRectF boundsOf(const QGraphicsItem* item) {
    return item->boundingRect() | item->childrenBoundingRect();
}

bool samePoint(const QPointF& a, const QPointF& b) {
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

} // namespace

ScrollController::ScrollController(QObject* parent) : QObject(parent) {
    // The physics live apart from the controller and go later, because a position handler
    // may delete the page (and the controller) while the physics are still inside the call
    // that moved the content.
    _scroller = new KineticScroller;
    _scroller->setPrepare([this](KineticScroller::Geometry& g) { return prepare(g); });
    _scroller->setMoved([this](const QPointF& p) { scrolled(p); });
}

ScrollController::~ScrollController() {
    if (_clip)
        detach();
    else
        stopQuietly();
    _scroller->release();
    _scroller->deleteLater();
}

bool ScrollController::isAttached() const {
    return _clip && _content && _viewport;
}

void ScrollController::attach(QGraphicsItem* content, QGraphicsItem* viewport,
                              const QRectF& viewportRect, const QRectF& contentRect) {
    if (_clip || !content || !viewport)
        return;
    _content = content;
    _viewport = viewport;
    _viewportRect = viewportRect;
    _contentRect = contentRect;
    _touch = Touch();

    auto* clip = new Clip(this);
    _clip = clip;
    connect(clip, &QObject::destroyed, this, [this, clip]() {
        // The frame went with its parent (the page was deleted): so did the content.
        if (_clip == clip) {
            stopQuietly();
            forget();
        }
    });
    // The frame takes the content's slot among its siblings; it is an identity transform
    // at the parent's origin, so the content keeps its place on screen.
    if (QGraphicsItem* parent = content->parentItem()) {
        clip->setParentItem(parent);
        clip->setZValue(content->zValue());
        clip->stackBefore(content);
    } else if (QGraphicsScene* scene = content->scene()) {
        scene->addItem(clip);
        clip->setZValue(content->zValue());
        clip->stackBefore(content);
    }
    content->setParentItem(clip);
    updateClip();
    installFilter();
    refreshProperties();
}

void ScrollController::detach() {
    if (!_clip) {
        forget();
        return;
    }
    stopQuietly();
    Clip* clip = _clip;
    if (_content && _content->parentItem() == clip) {
        _detaching = true;
        QGraphicsItem* parent = clip->parentItem();
        _content->setParentItem(parent);
        if (parent || _content->scene())
            _content->stackBefore(clip);
        _detaching = false;
    }
    clip->release();
    // Leaving the scene also ends the frame's watch over the viewport. Deleted later: this may
    // run inside the frame's own event filter.
    if (QGraphicsScene* scene = clip->scene())
        scene->removeItem(clip);
    else
        clip->setParentItem(nullptr);
    clip->deleteLater();
    forget();
}

void ScrollController::contentLost() {
    // Called from the frame while the content leaves it (moved away or deleted): the content
    // must not be touched any more.
    Clip* clip = _clip;
    stopQuietly();
    forget();
    if (clip) {
        clip->release();
        clip->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
        clip->deleteLater();
    }
}

void ScrollController::forget() {
    _clip = nullptr;
    _content = nullptr;
    _viewport = nullptr;
    _touch = Touch();
}

QRectF ScrollController::viewportRectNow() const {
    return _viewportRect.isNull() ? boundsOf(_viewport) : _viewportRect;
}

void ScrollController::updateClip() {
    if (isAttached())
        _clip->setRect(_clip->mapRectFromItem(_viewport, viewportRectNow()));
}

void ScrollController::installFilter() {
    if (!isAttached() || !_clip->scene() || _clip->scene() != _viewport->scene())
        return;
    // A viewport inside the content is watched as a child already.
    if (_clip->isAncestorOf(_viewport))
        return;
    _viewport->removeSceneEventFilter(_clip);
    _viewport->installSceneEventFilter(_clip);
}

double ScrollController::unitScale() const {
    if (!_content)
        return 1;
    // The view has no transform, so scene units are screen points.
    const QTransform t = _content->sceneTransform();
    const double s = std::hypot(t.m21(), t.m22());
    return s > 1e-9 ? s : 1;
}

QPointF ScrollController::position() const {
    if (!isAttached())
        return {};
    return _content->mapFromItem(_viewport, viewportRectNow().topLeft());
}

void ScrollController::setPositionRaw(const QPointF& p) {
    const QPointF corner = _clip->mapFromItem(_viewport, viewportRectNow().topLeft());
    _content->setPos(_content->pos() + corner - _content->mapToParent(p));
}

QRectF ScrollController::contentBounds() const {
    return isAttached() ? boundsOf(_content) : QRectF();
}

QSizeF ScrollController::viewportSize() const {
    if (!isAttached())
        return {};
    return _content->mapRectFromItem(_viewport, viewportRectNow()).size();
}

QRectF ScrollController::contentRect() const {
    if (!isAttached())
        return {};
    QRectF r = _contentRect.isNull() ? contentBounds() : _contentRect;
    const QSizeF vp = viewportSize();
    r.setWidth(qMax(r.width(), vp.width()));
    r.setHeight(qMax(r.height(), vp.height()));
    return r;
}

QRectF ScrollController::scrollRange() const {
    const QRectF r = contentRect();
    const QSizeF vp = viewportSize();
    QRectF range(r.left(), r.top(), r.width() - vp.width(), r.height() - vp.height());
    // A locked axis stays where it is rather than snapping to the range's edge.
    const QPointF here = position();
    if (!_horizontal) {
        range.moveLeft(here.x());
        range.setWidth(0);
    }
    if (!_vertical) {
        range.moveTop(here.y());
        range.setHeight(0);
    }
    return range;
}

void ScrollController::setVertical(bool on) {
    _vertical = on;
    refreshProperties();
}

void ScrollController::setHorizontal(bool on) {
    _horizontal = on;
    refreshProperties();
}

bool ScrollController::isMoving() const {
    const QScroller::State s = _scroller->state();
    return s == QScroller::Dragging || s == QScroller::Scrolling;
}

void ScrollController::refreshProperties() {
    KineticScroller::Params p;
    p.dragStart = DRAG_START;
    p.scale = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    // The pages' pull gestures need PULL_DISTANCE × scale factor (content units) past an end;
    // a finger may pull well beyond that, though never further than the viewport. A flick
    // into an end bounces by less than half of it, so a glide alone never counts as a pull.
    const double unit = unitScale();
    const QSizeF vp = viewportSize() * unit;
    const double axis = _vertical ? vp.height() : vp.width();
    const double pull = PULL_DISTANCE * DeviceInfo::scaleFactor * unit;
    p.dragOvershoot = axis > 0 ? qBound(0.4 * axis, 1.6 * pull, axis) : pull;
    p.glideOvershoot = 0.4 * pull;
    p.vertical = _vertical;
    p.horizontal = _horizontal;
    p.pullWhenFits = _pullWhenFits;
    _scroller->setParams(p);
}

void ScrollController::stopQuietly() {
    if (_scroller->state() == QScroller::Inactive)
        return;
    _quiet = true;
    _scroller->stop();
    _quiet = false;
    if (_touch.active)
        _touch.cancelled = true;
}

void ScrollController::stop() {
    stopQuietly();
}

void ScrollController::scrollTo(const QPointF& position, bool animated) {
    if (!isAttached())
        return;
    if (animated) {
        animateTo(position, SCROLL_TIME);
        return;
    }
    stopQuietly();
    updateClip();
    setPositionRaw(position);
}

void ScrollController::scrollToTop(bool animated) {
    if (isAttached())
        scrollTo(QPointF(position().x(), contentRect().top()), animated);
}

void ScrollController::scrollToBottom(bool animated) {
    if (isAttached())
        scrollTo(QPointF(position().x(), contentRect().bottom() - viewportSize().height()),
                 animated);
}

void ScrollController::scrollToLeft(bool animated) {
    if (isAttached())
        scrollTo(QPointF(contentRect().left(), position().y()), animated);
}

void ScrollController::animateTo(const QPointF& p, int ms) {
    // A finger holding the content would fight the animation: the page's wish wins, and the
    // rest of that touch is ignored.
    const QScroller::State s = _scroller->state();
    if (s == QScroller::Pressed || s == QScroller::Dragging)
        stopQuietly();
    refreshProperties();
    _unit = unitScale();
    _scroller->scrollTo(p * _unit, ms);
}

void ScrollController::fling(const QPointF& velocity) {
    if (!isAttached() || _touch.active)
        return;
    stopQuietly();
    refreshProperties();
    _unit = unitScale();
    _scroller->fling(velocity * _unit);
}

void ScrollController::setContentRect(const QRectF& contentRect) {
    if (!isAttached())
        return;
    _contentRect = contentRect;
    updateClip();
    refreshProperties();
    // A finger keeps the content and a glide goes on, within the new range.
    _scroller->refresh();
}

bool ScrollController::prepare(KineticScroller::Geometry& g) {
    if (!isAttached())
        return false;
    updateClip();
    _unit = unitScale();
    const QRectF range = scrollRange();
    g.range = QRectF(range.topLeft() * _unit, range.size() * _unit);
    g.position = position() * _unit;
    return true;
}

void ScrollController::scrolled(const QPointF& screenPos) {
    if (_quiet || !isAttached())
        return;
    const QPointF p = screenPos / _unit;
    if (samePoint(p, position()))
        return;
    setPositionRaw(p);
    emit positionChanged(position());
}

bool ScrollController::filterEvent(QGraphicsItem* watched, QEvent* event) {
    if (_forwarding || !isAttached())
        return false;
    switch (event->type()) {
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseDoubleClick: {
        // The second press of a quick double tap comes as a double click.
        auto* me = static_cast<QGraphicsSceneMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            return _touch.active && (_touch.consumed || _touch.dragged);
        // A new press means the last touch ended where we could not see it (its grab moved).
        if (_touch.active)
            endTouch(_touch.last);
        const bool moving = isMoving();
        if (watched != _viewport && !moving)
            return false;
        return beginTouch(watched, me, moving);
    }
    case QEvent::GraphicsSceneMouseMove:
        return _touch.active && moveTouch(static_cast<QGraphicsSceneMouseEvent*>(event));
    case QEvent::GraphicsSceneMouseRelease: {
        auto* me = static_cast<QGraphicsSceneMouseEvent*>(event);
        if (!_touch.active || me->button() != Qt::LeftButton)
            return false;
        return endTouch(me->scenePos());
    }
    case QEvent::UngrabMouse:
        // The grab ended without a release (the item went away or hid): end the drag there.
        if (_touch.active)
            endTouch(_touch.last);
        return false;
    case QEvent::GraphicsSceneWheel:
        return watched == _viewport && !_touch.active &&
               wheel(static_cast<QGraphicsSceneWheelEvent*>(event));
    default:
        return false;
    }
}

bool ScrollController::beginTouch(QGraphicsItem* watched, QGraphicsSceneMouseEvent* event,
                                  bool wasMoving) {
    // A press the physics still hold from a touch whose release never came.
    if (_scroller->state() == QScroller::Pressed)
        stopQuietly();
    refreshProperties();
    _touch = Touch();
    _touch.active = true;
    _touch.last = event->scenePos();
    const bool taken =
        _scroller->handleInput(QScroller::InputPress, event->scenePos(), Clock::now());
    _touch.consumed = wasMoving || taken;
    _touch.dragged = _scroller->state() == QScroller::Dragging;
    if (!_touch.consumed && watched == _viewport && _viewport->scene()) {
        // The viewport sees a press at rest (its tap detection); whatever it makes of it, it
        // keeps the mouse, so that moves and the release come back here.
        _forwarding = true;
        _viewport->scene()->sendEvent(_viewport, event);
        _forwarding = false;
    }
    event->accept();
    return true;
}

bool ScrollController::moveTouch(QGraphicsSceneMouseEvent* event) {
    _touch.last = event->scenePos();
    if (!_touch.cancelled) {
        _scroller->handleInput(QScroller::InputMove, event->scenePos(), Clock::now());
        if (_scroller->state() == QScroller::Dragging)
            _touch.dragged = true;
    }
    return _touch.consumed || _touch.dragged;
}

bool ScrollController::endTouch(const QPointF& scenePos) {
    const Touch touch = _touch;
    _touch = Touch();
    bool consumed = touch.consumed || touch.dragged;
    if (!touch.cancelled && _scroller->handleInput(QScroller::InputRelease, scenePos, Clock::now()))
        consumed = true;
    return consumed;
}

bool ScrollController::wheel(QGraphicsSceneWheelEvent* event) {
    // Ctrl + wheel is the desktop's pinch.
    if (event->modifiers() & Qt::ControlModifier)
        return false;
    const bool sideways =
        event->orientation() == Qt::Horizontal || (event->modifiers() & Qt::ShiftModifier);
    if (sideways ? !_horizontal : !_vertical)
        return false;
    const double step = event->delta() / 120.0 * WHEEL_STEP / unitScale();
    // Successive notches add up to where the glide was heading.
    QPointF goal = _scroller->state() == QScroller::Scrolling ? _scroller->finalPosition() / _unit
                                                              : position();
    if (sideways)
        goal.rx() -= step;
    else
        goal.ry() -= step;
    animateTo(goal, WHEEL_TIME);
    event->accept();
    return true;
}
