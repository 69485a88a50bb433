#include "TintEffect.h"

#include <QImage>
#include <QPainter>

namespace {

QRgb tint(QRgb p, const QColor& color, double strength) {
    // Premultiplied pixels: brightness and the mix are linear, so alpha stays folded in.
    const double lum = 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p);
    auto mix = [&](int own, int tintChannel) {
        const double tinted = lum * tintChannel / 255.0;
        return qBound(0, qRound(own + (tinted - own) * strength), qAlpha(p));
    };
    return qRgba(mix(qRed(p), color.red()), mix(qGreen(p), color.green()),
                 mix(qBlue(p), color.blue()), qAlpha(p));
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
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = tint(line[x], _color, _strength);
    }
    const QTransform world = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(offset, image);
    painter->setWorldTransform(world);
}
