#pragma once

#include <QGraphicsObject>
#include <QPointF>

// An invisible tap area laid over a part of a drawing (a button of the header, the search
// button): it takes the touch and reports a tap by the client's TapRule. Vector drawings carry no
// input of their own.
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
    qint64 _pressTime = 0;
    QPointF _pressPos;
};
