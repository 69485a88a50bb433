/*
 * Flips the acting member's follow of another member, after checking that both exist and differ,
 * and reports the state after the flip.
 */
#include "SubscribeToUserMethod.h"

#include "FollowToggle.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

QJsonObject SubscribeToUserMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    if (me <= 0)
        return refused("no member");
    const auto member = context.members().member(request.number(QStringLiteral("id")).value_or(0));
    if (!member)
        return refused("no such member");
    // Compared with the id of the row found, before anything is written.
    if (member->id == me)
        return refused("not oneself");
    const int state = FollowToggle::flip(context.database(), FollowToggle::Member, me, member->id);
    if (state < 0)
        return refused("not stored");
    return done({{QStringLiteral("sub"), state}});
}
