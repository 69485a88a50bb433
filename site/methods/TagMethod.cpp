/*
 * Picks one of several tag lists by the request's `type` and answers it under a single key. Each
 * branch fills the same `list`, and the shared end adds it to the reply only when it holds
 * something, so an unmatched type gives an empty object.
 */
#include "TagMethod.h"

#include "Database.h"
#include "QuestionThread.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "TagList.h"

#include <QJsonArray>

QJsonObject TagMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    const QString type = request.text(QStringLiteral("type"), 32);
    const qint64 id = request.number(QStringLiteral("id")).value_or(0);
    Database& db = context.database();
    const TagList tags(db);
    QJsonObject reply;
    QJsonArray list;
    if (type.isEmpty() || type == u"0") {
        // The limit itself still gives the full list; letters start at one tag more.
        list = tags.size() > context.options().tagLetterModeAbove ? tags.letters() : tags.all(me);
    } else if (type == u"406") {
        list = tags.followed(me);
    } else if (type == u"408") {
        // Returning here leaves out `question` as well as `tag`.
        if (!QuestionThread(db).question(id))
            return reply;
        list = tags.ofQuestion(id, me);
        // Without an acting member the query is skipped and `sub` is 0.
        const qint64 following =
            me > 0 ? db.scalar(QStringLiteral("SELECT COUNT(*) FROM question_follows"
                                              " WHERE member_id = ? AND question_id = ?"),
                               {me, id}, 0)
                         .toLongLong()
                   : 0;
        // Added whether or not the question has tags, so the client learns the follow state of an
        // untagged question too.
        reply.insert(QStringLiteral("question"),
                     QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("sub"), following > 0 ? 1 : 0}});
    } else if (type == u"tag_on_id") {
        if (id > 0)
            list = tags.ofAuthor(id, me);
    } else if (type == u"tag_by_letter") {
        list = tags.byLetter(request.text(QStringLiteral("letter"), 16), me);
    }
    if (!list.isEmpty())
        reply.insert(QStringLiteral("tag"), list);
    return reply;
}
