#pragma once

#include <QGraphicsObject>

// One of the header's two icon buttons; emits clicked() on a release over it.
class HeaderButton : public QGraphicsObject {
    Q_OBJECT
public:
    enum class Icon { Menu, Plus };
    explicit HeaderButton(Icon icon, QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override { return QRectF(0, 0, 90, 100); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override;

signals:
    void clicked();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    Icon _icon;
};
