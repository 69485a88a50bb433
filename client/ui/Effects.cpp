#include "Effects.h"

#include "Tween.h"

#include <QGraphicsColorizeEffect>
#include <QGraphicsObject>

namespace {
const QStringList& tintProperties() {
    static const QStringList names = {QStringLiteral("tint"), QStringLiteral("tintColor")};
    return names;
}
} // namespace

QGraphicsColorizeEffect* Effects::colorize(QGraphicsItem* item) {
    if (auto* fx = qobject_cast<QGraphicsColorizeEffect*>(item->graphicsEffect()))
        return fx;
    auto* fx = new QGraphicsColorizeEffect;
    fx->setStrength(0);
    item->setGraphicsEffect(fx);
    return fx;
}

void Effects::grey(QGraphicsItem* item, bool on) {
    if (!item)
        return;
    // A fading pulse would otherwise overwrite the grey a moment later.
    if (QGraphicsObject* object = item->toGraphicsObject())
        Tween::killTweensOf(object, tintProperties());
    QGraphicsColorizeEffect* fx = colorize(item);
    // Qt's colourise tints the pixel's brightness with the colour, so black leaves plain grey
    // scale (white would paint the item white).
    fx->setColor(Qt::black);
    fx->setStrength(on ? 1 : 0);
}

void Effects::pulseRed(QGraphicsObject* item) {
    if (!item)
        return;
    Tween::killTweensOf(item, tintProperties());
    QGraphicsColorizeEffect* fx = colorize(item);
    fx->setColor(QColor(QRgb(RED)));
    fx->setStrength(1);
    Tween::to(item, PULSE_TIME, {{QStringLiteral("tint"), 0.0}});
}
