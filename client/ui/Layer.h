#pragma once

#include <QGraphicsObject>

// A part that draws nothing itself and only holds others: the content layers, carriers of
// pictures and word boxes.
//
// A layer may claim an extent: the room it stands for whether or not its children are there,
// which its bounds then include. A long list that keeps only the rows near the window among
// its children gives its content layer the extent of all its rows, so that its bounds (and the
// scroll range and thumb measured from them) follow the whole list.
class Layer : public QGraphicsObject {
    Q_OBJECT
public:
    explicit Layer(QGraphicsItem* parent = nullptr) : QGraphicsObject(parent) {
        setFlag(ItemHasNoContents);
    }
    void setExtent(const QRectF& extent) {
        if (extent == _extent)
            return;
        prepareGeometryChange();
        _extent = extent;
    }
    QRectF extent() const { return _extent; }
    QRectF boundingRect() const override { return _extent; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QRectF _extent;
};
