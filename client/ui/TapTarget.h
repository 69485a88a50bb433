#pragma once

#include <QGraphicsObject>

// An invisible tap area laid over a part of a drawing that acts as a button (the header's
// buttons, the search button, the start screen's address): it takes the touch and reports a
// tap when the finger that pressed it is lifted over it, however long it was held, as the
// platform's buttons do. A finger lifted off the area taps nothing. Vector drawings carry no
// input of their own.
//
// This is not the quick-and-still rule (TapRule) of the pages' touch layers: there a press
// may be the start of a scroll, so a tap must be short; nothing under a tap area scrolls.
class TapTarget : public QGraphicsObject {
    Q_OBJECT
public:
    // Covers `part`'s visible bounds and follows it (it becomes the part's child).
    static TapTarget* cover(QGraphicsItem* part);

    explicit TapTarget(QGraphicsItem* parent = nullptr);
    void setRect(const QRectF& r);

    QRectF boundingRect() const override { return _rect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

signals:
    void tapped();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF _rect;
    bool _pressed = false;
};
