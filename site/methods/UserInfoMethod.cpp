/*
 * Builds a member's public profile for whoever asks, and extends it when members ask for their
 * own. The public fields are laid over a base object, which is the full user record for oneself
 * and empty for others.
 */
#include "UserInfoMethod.h"

#include "Database.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

QJsonObject UserInfoMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const auto member = context.members().member(request.number(QStringLiteral("id")).value_or(0));
    if (!member)
        return refused("no such member");
    const qint64 me = context.actingMember(request);
    // A device without an acting member may still read profiles; it gets `sub` 0 and no query is
    // run.
    const qint64 follows =
        me > 0 ? context.database()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM member_follows"
                                            " WHERE follower_id = ? AND followed_id = ?"),
                             {me, member->id}, 0)
                     .toLongLong()
               : 0;
    // Private fields enter the reply only through this record, so a field added to the list below
    // becomes visible to everybody.
    QJsonObject user = me == member->id ? MemberStore::userRecord(*member) : QJsonObject{};
    for (const auto& [field, value] : std::initializer_list<std::pair<const char*, QJsonValue>>{
             {"id", member->id},
             {"name", member->name},
             {"surname", member->surname},
             {"ava", member->ava},
             {"online", MemberStore::isOnline(*member) ? 1 : 0},
             {"sub", follows > 0 ? 1 : 0},
             {"status", member->status},
             {"sex", member->sex},
             {"bd", member->bd},
             {"country", member->country},
             {"city", member->city},
             {"rating", member->rating},
         })
        user.insert(QString::fromLatin1(field), value);
    return QJsonObject{{QStringLiteral("user"), user}};
}
