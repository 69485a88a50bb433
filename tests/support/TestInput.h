#pragma once

#include <QEvent>
#include <QPointF>

class QGraphicsScene;

// A finger (the primary touch, as mouse events) on `scene` at scene point `p`: press, move
// with the button held, or release.
void sendMouse(QGraphicsScene* scene, QEvent::Type type, const QPointF& p);
// A press and an immediate release at `p`: a tap.
void sendTap(QGraphicsScene* scene, const QPointF& p);
