/*
 * Sets the rating only when `cnt` is present, keeping absence distinct from 0.
 */
#include "RatingReply.h"

#include "Json.h"

RatingReply RatingReply::read(const QJsonObject& reply) {
    RatingReply r;
    if (reply.contains(QStringLiteral("cnt")))
        r.rating = Json::toDouble(reply.value(QStringLiteral("cnt")));
    return r;
}
