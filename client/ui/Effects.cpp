/*
 * grey and pulseRed share one TintEffect per item, so both stop a running tint tween before they
 * set colour and strength.
 */
#include "Effects.h"

#include "TintEffect.h"
#include "Tween.h"

#include <QGraphicsObject>

namespace {
const QStringList& tintProperties() {
    static const QStringList names = {QStringLiteral("tint"), QStringLiteral("tintColor")};
    return names;
}
} // namespace

TintEffect* Effects::colorize(QGraphicsItem* item) {
    if (auto* fx = qobject_cast<TintEffect*>(item->graphicsEffect()))
        return fx;
    auto* fx = new TintEffect;
    // At strength 0 the newly installed effect leaves the item's look unchanged.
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
    TintEffect* fx = colorize(item);
    // Brightness times white is the brightness alone: grey scale.
    fx->setColor(Qt::white);
    fx->setStrength(on ? 1 : 0);
}

void Effects::pulseRed(QGraphicsObject* item) {
    if (!item)
        return;
    Tween::killTweensOf(item, tintProperties());
    TintEffect* fx = colorize(item);
    // QColor(QRgb) ignores the alpha byte, so 0xFF0000 gives opaque red.
    fx->setColor(QColor(QRgb(RED)));
    fx->setStrength(1);
    // The tween runs on the item, not on the effect, so killTweensOf must be given the item too.
    Tween::to(item, PULSE_TIME, {{QStringLiteral("tint"), 0.0}});
}
