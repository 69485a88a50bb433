#pragma once

#include <QGraphicsObject>

// The invisible strip at the left edge that opens the side menu when dragged. It only
// reports the finger; the shell decides what moves.
class DragStrip : public QGraphicsObject {
    Q_OBJECT
public:
    explicit DragStrip(QGraphicsItem* parent = nullptr);

    void setSize(double w, double h);
    QRectF boundingRect() const override { return _rect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
    bool isDragging() const { return _dragging; }

signals:
    // The finger moved to `sceneX` while dragging (the first move starts the drag).
    void dragMoved(double sceneX);
    void dragEnded();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF _rect{0, 0, 10, 10};
    bool _dragging = false;
};
