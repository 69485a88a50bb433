#pragma once

#include <QEvent>
#include <QPointF>

class QGraphicsScene;
class QGraphicsView;

// A finger (the primary touch, as mouse events) on `scene` at scene point `p`: press, move
// with the button held, or release. Straight into the scene: it skips the view's own mouse
// handling (grabs, double clicks), so prefer the view helpers below for what a member does.
void sendMouse(QGraphicsScene* scene, QEvent::Type type, const QPointF& p);
// A press and an immediate release at `p`: a tap.
void sendTap(QGraphicsScene* scene, const QPointF& p);

// A finger through the window, the way a member's touch reaches the client: mouse events on
// the view's viewport widget at scene point `p` (the view has no transform, so these are
// screen points), delivered through QGraphicsView's own mouse handling. Each event carries
// Clock::now() as its time stamp.
void viewPress(QGraphicsView* view, const QPointF& p);
void viewMove(QGraphicsView* view, const QPointF& p);
void viewRelease(QGraphicsView* view, const QPointF& p);
// Press and release at `p` with no time between them.
void viewTap(QGraphicsView* view, const QPointF& p);
// Press at `from`, then `steps` moves evenly towards `to`, `stepMs` of time apart (virtual
// time is advanced with Clock::advance when it is in use, else the moves come at once), and
// a release at `to` unless `release` is false.
void viewDrag(QGraphicsView* view, const QPointF& from, const QPointF& to, int steps = 10,
              int stepMs = 16, bool release = true);
