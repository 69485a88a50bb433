/*
 * Answers the acting member's stored rating; if the lookup finds nobody, the initial 0 stands.
 */
#include "GetRatingMethod.h"

#include "ServiceContext.h"

QJsonObject GetRatingMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    qint64 rating = 0;
    if (const auto member = context.members().member(context.actingMember(request)))
        rating = member->rating;
    return QJsonObject{{QStringLiteral("cnt"), rating}};
}
