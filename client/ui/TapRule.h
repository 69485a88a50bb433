#pragma once

#include <QLineF>
#include <QPointF>
#include <QtGlobal>

// What counts as a tap everywhere in the client: press and release less than TIME ms and
// less than DISTANCE screen points apart.
struct TapRule {
    static constexpr int TIME = 200;
    static constexpr double DISTANCE = 10;

    static bool isTap(qint64 pressMs, const QPointF& pressAt, qint64 releaseMs,
                      const QPointF& releaseAt) {
        return releaseMs - pressMs < TIME && QLineF(pressAt, releaseAt).length() < DISTANCE;
    }
};
