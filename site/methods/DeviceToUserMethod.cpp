/*
 * Trades a completed login for a link between device and member. The login is used up and the link
 * made in one transaction, and each refusal still carries a `user` record, so the reply has the
 * same shape either way.
 */
#include "DeviceToUserMethod.h"

#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SqlTransaction.h"

QJsonObject DeviceToUserMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const QString device = request.deviceId();
    MemberStore& members = context.members();
    const auto member = members.member(request.number(QStringLiteral("user")).value_or(0));
    auto refusal = [&](const char* why) {
        QJsonObject reply = refused(why);
        reply.insert(QStringLiteral("user"),
                     MemberStore::emptyUserRecord(context.options().defaultLang));
        return reply;
    };
    if (device.isEmpty())
        return refusal("no device");
    if (!member)
        return refusal("no such member");
    SqlTransaction transaction(context.database());
    // This comes before the link because it is the proof that the device may have it. If linking
    // then fails, nothing is committed and the login is not used up.
    if (!context.loginTokens().consume(device, member->id))
        return refusal("no login of that member on this device");
    if (!members.linkDevice(device, member->id) || !transaction.commit())
        return refusal("not stored");
    members.noteActive(member->id);
    return QJsonObject{{QStringLiteral("user"), MemberStore::userRecord(*member)}};
}
