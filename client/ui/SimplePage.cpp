#include "SimplePage.h"
#include "Layer.h"

#include "LoaderCircle.h"
#include "ScrollController.h"
#include "ScrollThumb.h"
#include "Stage.h"
#include "Tween.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/DeviceInfo.h"
#include "core/Timer.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPen>
#include <functional>

namespace {

// The page's touch layer: transparent, but it takes the press (so that the release comes back
// to it) and reports both for tap detection.
class TouchMask : public QGraphicsRectItem {
public:
    TouchMask() : QGraphicsRectItem(0, 0, 10, 10) {
        setPen(Qt::NoPen);
        setBrush(Qt::NoBrush);
    }
    std::function<void(const QPointF&)> onPress;
    std::function<void(const QPointF&)> onRelease;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        event->accept();
        if (onPress)
            onPress(event->scenePos());
    }
    // The second press of a quick double tap arrives as a double click.
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override { mousePressEvent(event); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onRelease)
            onRelease(event->scenePos());
    }
};

} // namespace

SimplePage::SimplePage(QGraphicsItem* parent) : BasicUIElement(parent) {
    _cont = new Layer;
    auto* mask = new TouchMask;
    mask->onPress = [this](const QPointF& p) { maskDown(p); };
    mask->onRelease = [this](const QPointF& p) { maskUp(p); };
    _mask = mask;
    _progress = new LoaderCircle;
    _scroll = new ScrollController(this);
    _scrollTmr = new Timer(this);
    _scrollTmr->setSingleShot(true);
    _scrollTmr->setInterval(SCROLL_HIDE_DELAY);
    connect(_scrollTmr, &Timer::timeout, this, [this]() { hideScroll(); });
}

SimplePage::~SimplePage() {
    // Layers that never joined the page (or that a design-size page took off it) are not
    // deleted with the page's children.
    for (QGraphicsItem* layer :
         {static_cast<QGraphicsItem*>(_cont), static_cast<QGraphicsItem*>(_mask),
          static_cast<QGraphicsItem*>(_progress)}) {
        if (layer && !layer->parentItem() && !layer->scene())
            delete layer;
    }
}

void SimplePage::init() {
    BasicUIElement::init();
    _cont->setParentItem(this);
    _mask->setParentItem(this);
    _progress->setParentItem(this);
    _progress->setScale(DeviceInfo::scaleFactor);
    _progress->setPos(DeviceInfo::screenWidth / 2,
                      DeviceInfo::screenHeight / 2 -
                          (AppInfo::hdrShow() ? AppInfo::hdrHeight() : 0));
    _progress->show();
    connect(_scroll, &ScrollController::positionChanged, this, &SimplePage::getPosition);
}

void SimplePage::rotate(const AppEvent& event) {
    BasicUIElement::rotate(event);
    const double hdr = AppInfo::hdrHeight();
    if (_bg)
        _bg->setRect(0, 0, DeviceInfo::screenWidth, DeviceInfo::screenHeight - hdr);
    // While the content scrolls, its place is the controller's business: pages read the
    // position before they detach and re-attach.
    if (_cont && _scroll->content() != _cont)
        _cont->setPos(0, 0);
    if (_mask) {
        _mask->setPos(0, 0);
        _mask->setRect(0, 0, DeviceInfo::screenWidth, DeviceInfo::screenHeight - hdr);
    }
    if (_progress)
        _progress->setPos(DeviceInfo::screenWidth / 2,
                          DeviceInfo::screenHeight / 2 - (AppInfo::hdrShow() ? hdr : 0));
}

void SimplePage::desctructor() {
    _scroll->detach();
    _scrollTmr->stop();
    _thumbDragging = false;
    _touchDown = false;
    QList<QGraphicsItem*> loose;
    for (QGraphicsItem* layer :
         {static_cast<QGraphicsItem*>(_cont), static_cast<QGraphicsItem*>(_mask)}) {
        if (layer && !isAncestorOf(layer) && !layer->parentItem())
            loose << layer;
    }
    BasicUIElement::desctructor();
    for (QGraphicsItem* layer : loose) {
        if (layer->scene())
            layer->scene()->removeItem(layer);
        delete layer;
    }
    _bg = nullptr;
    _cont = nullptr;
    _mask = nullptr;
    _progress = nullptr;
    _scrollBar = nullptr;
    _scrollCont = nullptr;
}

void SimplePage::hideProgress() {
    if (_progress)
        _progress->hide();
}

void SimplePage::makeClick(const QPointF&) {}

QPointF SimplePage::tapPoint(const QPointF& scenePos) const {
    // In the display root's coordinates; a bus that is no display item has none of its own.
    const auto* stage = dynamic_cast<const Stage*>(AppInfo::stage());
    const QPointF p = stage ? stage->mapFromScene(scenePos) : scenePos;
    // Below the header, whether or not the header shows.
    return QPointF(p.x(), p.y() - AppInfo::hdrHeight());
}

void SimplePage::maskDown(const QPointF& scenePos) {
    _touchDown = true;
    _touchTime = Clock::now();
    _lastTouchPoint = tapPoint(scenePos);
}

void SimplePage::maskUp(const QPointF& scenePos) {
    // A release whose press went elsewhere (it stopped a fling) is no tap.
    if (!_touchDown)
        return;
    _touchDown = false;
    const QPointF p = tapPoint(scenePos);
    if (TapRule::isTap(_touchTime, _lastTouchPoint, Clock::now(), p))
        makeClick(p);
}

void SimplePage::getPosition(const QPointF& position) {
    _lastScrollPos = position;
    showScroll();
    if (!_scrollBar || !_scrollCont)
        return;
    const double span = scrollSpan();
    // Not clamped: the thumb runs past its track while the content is pulled past its ends.
    const double f = span > 0 ? (position.y() - _scrollContMinusTop) / span : 0;
    updateScroll(_scrollRect.top() + f * _scrollRect.height());
}

void SimplePage::initScroll(QGraphicsItem* viewport, double topExtra, double botExtra) {
    _scrollCont = viewport;
    _scrollContMinusTop = topExtra;
    _scrollContMinusBot = botExtra;
    if (!_scrollBar) {
        _scrollBar = new ScrollThumb;
        _scrollBar->setParentItem(this);
        connect(_scrollBar, &ScrollThumb::pressed, this, &SimplePage::scrollDown);
        connect(_scrollBar, &ScrollThumb::moved, this, &SimplePage::scrollMove);
        connect(_scrollBar, &ScrollThumb::released, this, &SimplePage::scrollUp);
    }
    _scrollBar->setVisible(false);
    // A design-size page scales the thumb with itself.
    _scrollBar->setScale(qFuzzyCompare(scale(), 1.0) ? DeviceInfo::scaleFactor : 1.0);
    _scrollBar->setOpacity(0.5);
    _scrollBarShow = true;
    updateScrollRect();
    _scrollBar->setY(_scrollRect.top());
}

double SimplePage::thumbWidth() const {
    return _scrollBar ? _scrollBar->size().width() * _scrollBar->scale() : 0;
}

double SimplePage::thumbHeight() const {
    return _scrollBar ? _scrollBar->size().height() * _scrollBar->scale() : 0;
}

QRectF SimplePage::scrollContRect() const {
    if (!_scrollCont)
        return {};
    return mapRectFromItem(_scrollCont,
                           _scrollCont->boundingRect() | _scrollCont->childrenBoundingRect());
}

double SimplePage::scrollSpan() const {
    return _scroll->contentBounds().height() - scrollContRect().height() - _scrollContMinusTop -
           _scrollContMinusBot;
}

void SimplePage::updateScrollRect() {
    if (!_scrollBar || !_scrollCont)
        return;
    const double s = parentItem() && scale() > 0 ? scale() : 1.0;
    const QRectF vp = scrollContRect();
    const double w = thumbWidth();
    const double h = thumbHeight();
    _scrollRect =
        QRectF(DeviceInfo::screenWidth / s - w / 2 - AppInfo::SAFE_ZONE,
               vp.top() + h / 2 + AppInfo::SAFE_ZONE, 0, vp.height() - h - 2 * AppInfo::SAFE_ZONE);
    hideScroll(0, true);
}

void SimplePage::showScroll(double time) {
    if (!_scrollBar || !_scrollCont)
        return;
    if (_scroll->contentBounds().height() < scrollContRect().height())
        return;
    _scrollTmr->start();
    if (_scrollBarShow)
        return;
    Tween::to(_scrollBar, time, {{QStringLiteral("x"), _scrollRect.x()}});
    _scrollBarShow = true;
    _scrollBar->setInteractive(true);
}

void SimplePage::hideScroll(double time, bool force) {
    if (!_scrollBar)
        return;
    if (!force && !_scrollBarShow)
        return;
    Tween::to(_scrollBar, time,
              {{QStringLiteral("x"), _scrollRect.x() + thumbWidth() + AppInfo::SAFE_ZONE},
               {QStringLiteral("opacity"), 0.5}});
    _scrollBarShow = false;
    // Slid off the edge, its touch area must not catch presses meant for the page.
    _scrollBar->setInteractive(false);
}

void SimplePage::updateScroll(double y) {
    if (_scrollBar)
        _scrollBar->setY(y);
}

void SimplePage::visibleScroll(bool flag) {
    if (_scrollBar)
        _scrollBar->setVisible(flag);
}

bool SimplePage::isScrollTimerActive() const {
    return _scrollTmr->isActive();
}

void SimplePage::scrollDown(const QPointF& scenePos) {
    if (!_scrollBar)
        return;
    _scrollTmr->stop();
    _thumbDragging = true;
    _scrollBar->setOpacity(1);
    const double y = mapFromScene(scenePos).y();
    _scrollBar->setY(qBound(_scrollRect.top(), y, _scrollRect.bottom()));
}

void SimplePage::scrollMove(const QPointF& scenePos) {
    if (!_thumbDragging || !_scrollBar)
        return;
    _scrollTmr->stop();
    const double y = qBound(_scrollRect.top(), mapFromScene(scenePos).y(), _scrollRect.bottom());
    _scrollBar->setY(y);
    const double f = _scrollRect.height() > 0 ? (y - _scrollRect.top()) / _scrollRect.height() : 0;
    // A jump, so no position change: dragging the thumb never pages.
    _scroll->scrollTo(QPointF(_scroll->position().x(), f * scrollSpan() + _scrollContMinusTop));
    // Keep the place for the next layout, which restores the last position.
    _lastScrollPos = _scroll->position();
}

void SimplePage::scrollUp(const QPointF&) {
    if (!_thumbDragging)
        return;
    _thumbDragging = false;
    _scrollTmr->start();
}
