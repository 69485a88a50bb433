/*
 * Lets a question's author settle it with one answer. `handle` first reads the question and the
 * answer through QuestionThread and refuses whatever does not fit, then closes the question and
 * marks the answer in one transaction, so neither change is kept without the other.
 */
#include "ChoseBestAnswerMethod.h"

#include "QuestionStore.h"
#include "QuestionThread.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SqlTransaction.h"

QJsonObject ChoseBestAnswerMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    if (me <= 0)
        return refused("no member");
    Database& db = context.database();
    const QuestionThread thread(db);
    const auto question = thread.question(request.number(QStringLiteral("qid")).value_or(0));
    if (!question || question->poll)
        return refused("no such question");
    if (question->author != me)
        return refused("only the question's author chooses");
    if (!question->open)
        return refused("the question is closed");
    const auto answer = thread.row(request.number(QStringLiteral("cid")).value_or(0));
    // The answer is looked up by its own id alone, so its question has to be compared here; a row
    // with a parent is a comment.
    if (!answer || answer->question != question->id || answer->parent > 0 || answer->pollVote)
        return refused("no such answer in this question");
    if (answer->author == me)
        return refused("not one's own answer");
    // A request without `uid` fails here too, since an empty optional equals no author.
    if (request.number(QStringLiteral("uid")) != answer->author)
        return refused("uid is not the answer's author");

    SqlTransaction transaction(db);
    QuestionStore store(db);
    // Closing first makes the choice once only: a doubled request finds the question closed.
    if (!store.closeOpenQuestion(question->id))
        return refused("the question is closed");
    // Returning before the commit also gives up the closing above, so the author can choose again.
    if (!store.markBest(answer->id) || !transaction.commit())
        return refused("not stored");
    return done();
}
