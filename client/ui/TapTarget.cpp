/*
 * Turns a left press and release on an invisible child item into tapped(), with _pressed linking
 * the two events.
 */
#include "TapTarget.h"

#include <QGraphicsSceneMouseEvent>

TapTarget* TapTarget::cover(QGraphicsItem* part) {
    if (!part)
        return nullptr;
    auto* t = new TapTarget(part);
    // Measured once, in the part's own coordinates; later growth of the part needs another
    // setRect.
    t->setRect(part->boundingRect() | part->childrenBoundingRect());
    t->setZValue(1e6);
    return t;
}

TapTarget::TapTarget(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void TapTarget::setRect(const QRectF& r) {
    prepareGeometryChange();
    _rect = r;
}

void TapTarget::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Taking the press keeps the release here, wherever the finger goes meanwhile.
    event->accept();
    _pressed = true;
}

void TapTarget::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    const bool pressed = _pressed;
    // Cleared before the test, so a release outside also ends the press.
    _pressed = false;
    if (pressed && event->button() == Qt::LeftButton && _rect.contains(event->pos()))
        emit tapped();
}
