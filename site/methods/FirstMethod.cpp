/*
 * Gathers what the client needs to start into one reply. The device id drives most of it: it finds
 * the linked member, whose record and language replace the defaults, and it is what the login
 * addresses are made for. The smiles and dictionary entries do not depend on the member.
 */
#include "FirstMethod.h"

#include "Database.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SiteConstants.h"

#include <QJsonArray>
#include <QSqlQuery>

namespace {

// Smiles that share a position are ordered by id, so the list comes in the same order each time.
QJsonArray smileRecords(Database& db) {
    QJsonArray smiles;
    db.forEach(QStringLiteral("SELECT symbol, path FROM smiles ORDER BY position, id"), {},
               [&](const QSqlQuery& query) {
                   smiles.append(QJsonObject{{QStringLiteral("symbol"), query.value(0).toString()},
                                             {QStringLiteral("path"), query.value(1).toString()}});
               });
    return smiles;
}

} // namespace

QJsonObject FirstMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const QString device = request.deviceId();
    MemberStore& members = context.members();
    const QString defaultLang = context.options().defaultLang;

    // These defaults stand when the device has no linked member.
    QJsonObject user = MemberStore::emptyUserRecord(defaultLang);
    QString lang = defaultLang;
    if (const auto member = members.member(members.linkedMember(device))) {
        user = MemberStore::userRecord(*member);
        members.noteActive(member->id);
        // A member with no language stored keeps the default in `lang`.
        if (!member->lang.isEmpty())
            lang = member->lang;
    }
    // Outside the branch above, so devices without a member are noted as well.
    members.noteDevice(device);

    // Without a valid device id there is nothing to bind a token to: the addresses still come,
    // but without a token the login pages refuse to link anything.
    const QJsonObject soc = context.loginTokens().loginAddresses(context.publicUrl(), device);

    // The ids are parsed from the shortened text, so those beyond the limit get no entry in the
    // reply.
    const QList<int> ids =
        Dictionary::parseIdList(request.text(QStringLiteral("trans"), MAX_TRANS_LENGTH));

    return QJsonObject{
        {QStringLiteral("user"), user},
        {QStringLiteral("lang"), lang},
        {QStringLiteral("const"),
         QJsonObject{{QStringLiteral("RATING_NQ"), SiteConstants::RATING_NQ}}},
        {QStringLiteral("soc"), soc},
        {QStringLiteral("smile"), smileRecords(context.database())},
        {QStringLiteral("trans"), context.dictionary().entries(ids)},
    };
}
