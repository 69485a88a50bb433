/*
 * Draws one of two white icons, three bars or a plus, and emits clicked when a left press is
 * released within its bounds.
 */
#include "HeaderButton.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

HeaderButton::HeaderButton(Icon icon, QGraphicsItem* parent)
    : QGraphicsObject(parent), _icon(icon) {
    setAcceptedMouseButtons(Qt::LeftButton);
}

void HeaderButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap));
    if (_icon == Icon::Menu) {
        // The bars lie at y = 32, 50 and 68.
        for (int i = 0; i < 3; ++i)
            painter->drawLine(QPointF(25, 32 + i * 18), QPointF(67, 32 + i * 18));
    } else {
        painter->drawLine(QPointF(45, 28), QPointF(45, 72));
        painter->drawLine(QPointF(23, 50), QPointF(67, 50));
    }
}

// Accepting the press makes this item the mouse grabber, so the release arrives here even from
// outside; hence the bounds check there.
void HeaderButton::mousePressEvent(QGraphicsSceneMouseEvent* event) { event->accept(); }

void HeaderButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (boundingRect().contains(event->pos()))
        emit clicked();
}
