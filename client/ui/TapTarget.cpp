#include "TapTarget.h"

#include "TapRule.h"
#include "platform/Clock.h"

#include <QGraphicsSceneMouseEvent>
#include <QLineF>

TapTarget* TapTarget::cover(QGraphicsItem* part) {
    if (!part)
        return nullptr;
    auto* t = new TapTarget(part);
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
    event->accept();
    _pressTime = Clock::now();
    _pressPos = event->screenPos();
}

void TapTarget::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (TapRule::isTap(_pressTime, _pressPos, Clock::now(), event->screenPos()) &&
        _rect.contains(event->pos()))
        emit tapped();
}
