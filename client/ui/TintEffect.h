#pragma once

#include <QColor>
#include <QGraphicsEffect>

// Draws an item tinted by a colour: each pixel's brightness times the colour, mixed with the
// pixel's own colour by the strength (0: the item as it is, 1: fully tinted). White gives
// grey scale; red turns white and the light fields fully red, which Qt's colourise cannot
// (it keeps white white). Alpha is kept, so the tint follows the item's shape.
class TintEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit TintEffect(QObject* parent = nullptr);

    QColor color() const { return _color; }
    void setColor(const QColor& color);
    double strength() const { return _strength; }
    void setStrength(double strength);

protected:
    void draw(QPainter* painter) override;

private:
    QColor _color = Qt::white;
    double _strength = 1;
};
