/*
 * Records one vote on an answer or comment and moves its author's rating. The row, its question
 * and its author are checked first; then the vote and the rating change are written in one
 * transaction, so that neither is kept without the other.
 */
#include "VoteMethod.h"

#include "QuestionStore.h"
#include "QuestionThread.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SqlDate.h"
#include "SqlTransaction.h"

QJsonObject VoteMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    if (me <= 0)
        return refused("no member");
    const qint64 value = request.number(QStringLiteral("value")).value_or(0);
    if (value != 1 && value != -1)
        return refused("a vote is 1 or -1");
    Database& db = context.database();
    const QuestionThread thread(db);
    const auto row = thread.row(request.number(QStringLiteral("cid")).value_or(0));
    // A missing `qid` is an empty optional, which equals no number, so it is refused here too.
    if (!row || row->pollVote || row->question != request.number(QStringLiteral("qid")))
        return refused("no such answer or comment in this question");
    const auto question = thread.question(row->question);
    if (!question || !question->open)
        return refused("the question is closed");
    if (row->author == me)
        return refused("not on one's own");

    SqlTransaction transaction(db);
    QuestionStore store(db);
    // The vote goes in before the rating: a repeated vote stops here and the rating is not
    // touched.
    if (!store.addFirstVote(row->id, me, int(value), SqlDate::now()))
        return refused("voted already");
    if (!store.addRating(row->author, value) || !transaction.commit())
        return refused("not stored");
    return done();
}
