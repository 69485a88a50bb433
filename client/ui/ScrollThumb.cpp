/*
 * Turns left-button drags on the item into signals in scene points, which stay meaningful while
 * the thumb itself moves under the finger. A child item does the drawing, and both size and touch
 * area are measured from it.
 */
#include "ScrollThumb.h"

#include "ArtLoader.h"
#include "ArtPart.h"

#include <QBrush>
#include <QGraphicsPathItem>
#include <QGraphicsSceneMouseEvent>
#include <QPainterPath>
#include <QPen>

namespace {
// Extra touch area on each side of the drawing, in design points.
constexpr double kTouchMarginX = 15;
constexpr double kTouchMarginY = 5;
} // namespace

ScrollThumb::ScrollThumb(QGraphicsItem* parent) : QGraphicsObject(parent) {
    _drawing = makeDrawing(this);
    // Presses on the drawing fall through to the thumb, its parent.
    _drawing->setAcceptedMouseButtons(Qt::NoButton);
}

QGraphicsItem* ScrollThumb::makeDrawing(QGraphicsItem* parent) {
    // The drawing "scrollBar" is drawn centred on its origin.
    return ArtLoader::load(QStringLiteral("scrollBar"), parent);
}

QSizeF ScrollThumb::size() const {
    return (_drawing->boundingRect() | _drawing->childrenBoundingRect()).size();
}

void ScrollThumb::setInteractive(bool on) {
    setAcceptedMouseButtons(on ? Qt::LeftButton : Qt::NoButton);
}

QRectF ScrollThumb::boundingRect() const {
    // A 10 × 40 drawing gives a 40 × 50 area. Hit testing uses this rectangle too, as shape() is
    // not overridden.
    return (_drawing->boundingRect() | _drawing->childrenBoundingRect())
        .adjusted(-kTouchMarginX, -kTouchMarginY, kTouchMarginX, kTouchMarginY);
}

void ScrollThumb::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void ScrollThumb::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Accepting makes the thumb the mouse grabber; an ignored press goes on to the items beneath.
    event->accept();
    emit pressed(event->scenePos());
}

void ScrollThumb::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    mousePressEvent(event);
}

void ScrollThumb::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    emit moved(event->scenePos());
}

void ScrollThumb::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // Letting go of another button in mid-drag does not end the drag.
    if (event->button() == Qt::LeftButton)
        emit released(event->scenePos());
}
