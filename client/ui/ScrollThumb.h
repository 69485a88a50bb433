#pragma once

#include <QGraphicsObject>

// The scroll thumb of a page: a drawing centred on its origin, in design points, and the
// touch handling for dragging it. The page moves, scales and fades it. Its touch area is wider
// than the drawing, since a 10-point bar is hard to hit with a finger.
class ScrollThumb : public QGraphicsObject {
    Q_OBJECT
public:
    explicit ScrollThumb(QGraphicsItem* parent = nullptr);

    // The drawing's size in the thumb's own units (before the thumb's scale).
    QSizeF size() const;
    // Whether presses are taken; a thumb slid off its track lets them through.
    void setInteractive(bool on);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    // Scene points. After a press the thumb keeps the mouse, so moves and the release arrive
    // wherever the finger goes.
    void pressed(const QPointF& scenePos);
    void moved(const QPointF& scenePos);
    void released(const QPointF& scenePos);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // The one place where the thumb's look is made.
    static QGraphicsItem* makeDrawing(QGraphicsItem* parent);

    QGraphicsItem* _drawing = nullptr;
};
