#pragma once

#include "BasicUIElement.h"
#include "TapRule.h"

#include <QPointF>
#include <QRectF>

class LoaderCircle;
class QGraphicsRectItem;
class ScrollController;
class ScrollThumb;
class Timer;

// Base of every page laid out in screen points: a content layer, a touch layer above it that
// detects taps and is the scroll viewport, a progress circle on top, and an optional scroll
// thumb. The page manager asks `backButton` first when the back key is pressed and calls
// `hideProgress` when the start-up request fails.
class SimplePage : public BasicUIElement {
    Q_OBJECT
public:
    // A tap: press and release less than this many ms and screen points apart.
    static constexpr int TAP_TIME = TapRule::TIME;
    static constexpr double TAP_DISTANCE = TapRule::DISTANCE;
    // The thumb slides away this long after the last scroll or thumb release.
    static constexpr int SCROLL_HIDE_DELAY = 2000;

    explicit SimplePage(QGraphicsItem* parent = nullptr);
    ~SimplePage() override;

    // Called by the page manager once the page is made, with the CHANGE_PAGE parameters.
    virtual void start(const QVariantMap& params) { Q_UNUSED(params) }
    // True when the page handled the back key itself.
    virtual bool backButton() { return false; }
    void hideProgress();
    LoaderCircle* progress() const { return _progress; }
    QGraphicsObject* content() const { return _cont; }
    // The page's touch-scroll controller (also for benchmarks that fling it).
    ScrollController* scrollController() const { return _scroll; }

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;
    // Receives a tap in screen points below the header; pages decide what it hits.
    virtual void makeClick(const QPointF& point);
    // Every position change of `_scroll`: records `_lastScrollPos` and moves the thumb. Pages
    // extend it for paging and call the base first.
    virtual void getPosition(const QPointF& position);

    // The scroll thumb over `viewport`; `topExtra` and `botExtra` are heights of content at
    // its top and bottom that lie outside the scroll range (hints shown only when pulled).
    void initScroll(QGraphicsItem* viewport, double topExtra = 0, double botExtra = 0);
    void showScroll(double time = 0.5);
    void hideScroll(double time = 0.5, bool force = false);
    // Puts the thumb's centre at `y` (page units).
    void updateScroll(double y);
    // Recomputes the thumb's track and hides the thumb at once; call at the end of a layout.
    void updateScrollRect();
    // Shows or hides the thumb as a whole (it stays invisible until the first data arrives).
    void visibleScroll(bool flag = true);
    // Thumb dragging, in scene points.
    void scrollDown(const QPointF& scenePos);
    void scrollMove(const QPointF& scenePos);
    void scrollUp(const QPointF& scenePos);

    // Read-only views of the thumb's state.
    ScrollThumb* scrollBar() const { return _scrollBar; }
    bool isScrollShown() const { return _scrollBarShow; }
    bool isScrollTimerActive() const;

    // The page's background part, stretched over the page by the layout; may be null.
    QGraphicsRectItem* _bg = nullptr;
    QGraphicsObject* _cont = nullptr;
    QGraphicsRectItem* _mask = nullptr;
    LoaderCircle* _progress = nullptr;
    ScrollController* _scroll = nullptr;
    QPointF _lastScrollPos;
    // The vertical line (width 0) along which the thumb's centre moves, in page units.
    QRectF _scrollRect;

private:
    void maskDown(const QPointF& scenePos);
    void maskUp(const QPointF& scenePos);
    QPointF tapPoint(const QPointF& scenePos) const;
    double thumbWidth() const;
    double thumbHeight() const;
    QRectF scrollContRect() const;
    double scrollSpan() const;

    ScrollThumb* _scrollBar = nullptr;
    Timer* _scrollTmr = nullptr;
    bool _scrollBarShow = true;
    bool _thumbDragging = false;
    QGraphicsItem* _scrollCont = nullptr;
    double _scrollContMinusTop = 0;
    double _scrollContMinusBot = 0;
    bool _touchDown = false;
    qint64 _touchTime = 0;
    QPointF _lastTouchPoint;
};
