/*
 * Turns a press, moves and a release on a transparent item into dragMoved and dragEnded.
 */
#include "DragStrip.h"

#include <QGraphicsSceneMouseEvent>

DragStrip::DragStrip(QGraphicsItem* parent) : QGraphicsObject(parent) {
    // Fully transparent, yet it takes touches: it paints nothing but keeps its shape.
    setAcceptedMouseButtons(Qt::LeftButton);
}

void DragStrip::setSize(double w, double h) {
    // Must come before the rectangle changes, or the scene keeps looking for the item at its old
    // bounds.
    prepareGeometryChange();
    _rect = QRectF(0, 0, qMax(0.0, w), qMax(0.0, h));
}

void DragStrip::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    _dragging = false;
}

void DragStrip::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    _dragging = true;
    emit dragMoved(event->scenePos().x());
}

void DragStrip::mouseReleaseEvent(QGraphicsSceneMouseEvent*) {
    // A press released without a move emits nothing.
    if (_dragging) {
        _dragging = false;
        emit dragEnded();
    }
}
