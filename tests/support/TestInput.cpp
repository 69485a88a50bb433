/*
 * Builds left-button mouse events and sends them synchronously, either straight to a scene or to a
 * view's viewport. The view helpers all go through viewMouse(), which maps the scene point to
 * viewport and global positions and stamps the event with the client's clock.
 */
#include "TestInput.h"

#include "core/Clock.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QPointingDevice>

void sendMouse(QGraphicsScene* scene, QEvent::Type type, const QPointF& p) {
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(p);
    e.setScreenPos(p.toPoint());
    // Qt's button is the one that changed and buttons are those held afterwards: a move changes
    // none with the left held, a release changes the left with none held.
    e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(scene, &e);
}

void sendTap(QGraphicsScene* scene, const QPointF& p) {
    sendMouse(scene, QEvent::GraphicsSceneMousePress, p);
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, p);
}

namespace {

void viewMouse(QGraphicsView* view, QEvent::Type type, const QPointF& scenePoint) {
    QWidget* vp = view->viewport();
    // mapFromScene() gives whole pixels, so a fraction in the scene point is rounded away.
    const QPointF local = view->mapFromScene(scenePoint);
    const QPointF global = vp->mapToGlobal(local);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, local, global, button, buttons, Qt::NoModifier,
                  QPointingDevice::primaryPointingDevice());
    e.setTimestamp(quint64(Clock::now()));
    QApplication::sendEvent(vp, &e);
}

} // namespace

void viewPress(QGraphicsView* view, const QPointF& p) {
    viewMouse(view, QEvent::MouseButtonPress, p);
}

void viewMove(QGraphicsView* view, const QPointF& p) {
    viewMouse(view, QEvent::MouseMove, p);
}

void viewRelease(QGraphicsView* view, const QPointF& p) {
    viewMouse(view, QEvent::MouseButtonRelease, p);
}

void viewTap(QGraphicsView* view, const QPointF& p) {
    viewPress(view, p);
    viewRelease(view, p);
}

void viewDrag(QGraphicsView* view, const QPointF& from, const QPointF& to, int steps, int stepMs,
              bool release) {
    viewPress(view, from);
    // Zero or negative steps still make one move, straight to the end point.
    const int n = qMax(1, steps);
    for (int i = 1; i <= n; ++i) {
        // Time passes before each move, so with 10 steps of 16 ms the last move comes 160 ms after
        // the press, and the release carries the same time as that move.
        if (Clock::isVirtual())
            Clock::advance(stepMs);
        // Each point is worked out from the start, not from the previous one: 0 to 100 in 4 steps
        // gives 25, 50, 75 and 100.
        viewMove(view, from + (to - from) * (double(i) / n));
    }
    if (release)
        viewRelease(view, to);
}
