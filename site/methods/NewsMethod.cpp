/*
 * Answers the acting member's news from NewsFeed, either the latest or those after a given time,
 * and leaves the key out when there is none.
 */
#include "NewsMethod.h"

#include "NewsFeed.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SqlDate.h"

QJsonObject NewsMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    const QString lang = request.text(QStringLiteral("lang"), 8);
    const NewsFeed feed(context.database());
    // The presence of `dt` alone picks the branch, so a malformed date does not fall back to the
    // latest news.
    const QJsonArray news =
        request.has(QStringLiteral("dt"))
            ? feed.newer(me, SqlDate::normalised(request.text(QStringLiteral("dt"), 64)), lang,
                         MAX_RECORDS)
            : feed.latest(me, lang, MAX_RECORDS);
    QJsonObject reply;
    if (!news.isEmpty())
        reply.insert(QStringLiteral("news"), news);
    return reply;
}
