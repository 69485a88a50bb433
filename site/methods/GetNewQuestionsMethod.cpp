#include "GetNewQuestionsMethod.h"

#include "FeedRequest.h"
#include "QuestionFeed.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SqlDate.h"

QJsonObject GetNewQuestionsMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const FeedRequest feed = FeedRequest::fromRequest(request, context.actingMember(request));
    QJsonObject reply;
    if (feed.isEmpty())
        return reply;
    const QString sqlDate = SqlDate::normalised(request.text(QStringLiteral("sqldate"), 64));
    const qint64 firstAnswerId =
        feed.isAnswerFeed() ? request.number(QStringLiteral("first_answer_id")).value_or(0) : 0;
    const QJsonArray rows =
        QuestionFeed(context.database()).newer(feed, sqlDate, firstAnswerId, MAX_RECORDS);
    if (!rows.isEmpty())
        reply.insert(QStringLiteral("questions"), rows);
    return reply;
}
