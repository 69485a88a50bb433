#pragma once

#include <QGraphicsObject>

// A part that draws nothing itself and only holds others: the content layers, carriers of
// pictures and word boxes.
class Layer : public QGraphicsObject {
    Q_OBJECT
public:
    explicit Layer(QGraphicsItem* parent = nullptr) : QGraphicsObject(parent) {
        setFlag(ItemHasNoContents);
    }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};
