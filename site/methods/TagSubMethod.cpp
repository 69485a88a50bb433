/*
 * Flips the acting member's follow of a tag that exists and reports the state after the flip.
 */
#include "TagSubMethod.h"

#include "Database.h"
#include "FollowToggle.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

QJsonObject TagSubMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    if (me <= 0)
        return refused("no member");
    Database& db = context.database();
    const qint64 tag = request.number(QStringLiteral("id")).value_or(0);
    // An id of 0 or below, which a missing or malformed one becomes, is refused without a query.
    if (tag <= 0 ||
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM tags WHERE id = ?"), {tag}, 0).toInt() == 0)
        return refused("no such tag");
    const int state = FollowToggle::flip(db, FollowToggle::Tag, me, tag);
    if (state < 0)
        return refused("not stored");
    return done({{QStringLiteral("sub"), state}});
}
