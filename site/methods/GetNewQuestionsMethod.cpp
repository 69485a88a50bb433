/*
 * Answers a refresh with the rows newer than the client's top one. `write` does the work and puts
 * the reply together as JSON text; `handle` calls it and parses that text back into an object, so
 * both give the same answer.
 */
#include "GetNewQuestionsMethod.h"

#include "FeedRequest.h"
#include "JsonWriter.h"
#include "QuestionFeed.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SqlDate.h"

#include <QJsonDocument>

QJsonObject GetNewQuestionsMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    QByteArray reply;
    write(request, context, &reply);
    return QJsonDocument::fromJson(reply).object();
}

bool GetNewQuestionsMethod::write(const ServiceRequest& request, ServiceContext& context,
                                  QByteArray* reply) {
    using L = QLatin1StringView;
    const FeedRequest feed =
        FeedRequest::fromRequest(request, [&] { return context.actingMember(request); });
    QuestionFeed::Records rows;
    // An empty feed skips the query, and `rows` stays empty.
    if (!feed.isEmpty()) {
        const QString sqlDate = SqlDate::normalised(request.text(QStringLiteral("sqldate"), 64));
        // Other feeds get 0 even if the client sends an id, leaving `sqldate` to name the top row.
        const qint64 firstAnswerId =
            feed.isAnswerFeed() ? request.number(QStringLiteral("first_answer_id")).value_or(0) : 0;
        rows = QuestionFeed(context.database()).newer(feed, sqlDate, firstAnswerId, MAX_RECORDS);
    }
    JsonWriter out(*reply);
    out.beginObject();
    out.field(L("method"), name());
    if (!rows.isEmpty()) {
        // `rows.json` is JSON already, so it goes in as it is.
        out.key(L("questions"));
        out.raw(rows.json);
    }
    out.endObject();
    return true;
}
