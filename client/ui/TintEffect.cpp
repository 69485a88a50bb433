#include "TintEffect.h"

#include <QImage>
#include <QPainter>

namespace {

// One pixel, premultiplied: brightness and the mix are linear, so alpha stays folded in. In
// fixed point (weights and strength out of 256): the pulse redraws on every frame of its fade.
inline QRgb tint(QRgb p, int tr, int tg, int tb, int s) {
    const int r = qRed(p), g = qGreen(p), b = qBlue(p), a = qAlpha(p);
    const int lum = (77 * r + 150 * g + 29 * b) >> 8;
    auto mix = [&](int own, int channel) {
        const int tinted = lum * channel / 255;
        return qMin(a, own + (((tinted - own) * s) >> 8));
    };
    return qRgba(mix(r, tr), mix(g, tg), mix(b, tb), a);
}

} // namespace

TintEffect::TintEffect(QObject* parent) : QGraphicsEffect(parent) {}

void TintEffect::setColor(const QColor& color) {
    if (_color == color)
        return;
    _color = color;
    update();
}

void TintEffect::setStrength(double strength) {
    strength = qBound(0.0, strength, 1.0);
    if (qFuzzyCompare(_strength, strength))
        return;
    _strength = strength;
    update();
}

void TintEffect::draw(QPainter* painter) {
    if (_strength <= 0) {
        drawSource(painter);
        return;
    }
    // In device pixels, so the tinted copy is as sharp as the item itself.
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::DeviceCoordinates, &offset);
    if (source.isNull())
        return;
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int r = _color.red(), g = _color.green(), b = _color.blue();
    const int s = qRound(_strength * 256);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = tint(line[x], r, g, b, s);
    }
    const QTransform world = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, image);
    painter->setWorldTransform(world);
}
