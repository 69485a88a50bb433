#include "TestInput.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

void sendMouse(QGraphicsScene* scene, QEvent::Type type, const QPointF& p) {
    QGraphicsSceneMouseEvent e(type);
    e.setScenePos(p);
    e.setScreenPos(p.toPoint());
    e.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    e.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    QCoreApplication::sendEvent(scene, &e);
}

void sendTap(QGraphicsScene* scene, const QPointF& p) {
    sendMouse(scene, QEvent::GraphicsSceneMousePress, p);
    sendMouse(scene, QEvent::GraphicsSceneMouseRelease, p);
}
