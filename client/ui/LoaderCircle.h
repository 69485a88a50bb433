#pragma once

#include "VectorElement.h"

class QGraphicsRectItem;
class QVariantAnimation;

// The progress circle: a turning arc over a dimming backdrop that covers the screen. The
// owning page sets the circle's scale; its backdrop is sized so that at that scale it
// covers the whole screen.
class LoaderCircle : public VectorElement {
    Q_OBJECT
public:
    explicit LoaderCircle(QGraphicsItem* parent = nullptr);

    void show();
    void hide();
    void hideBg();
    void showBg();
    bool isTurning() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override;

protected:
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    QGraphicsRectItem* _bg = nullptr;
    QVariantAnimation* _spin = nullptr;
    double _angle = 0;
};
