/*
 * Takes an answer, a comment on one, or a poll vote, all through the same call. `handle` settles
 * who is acting and passes votes on to `pollVote`; otherwise it checks the question, the text and
 * the row replied to, in that order, before opening a transaction. The new row and its photos are
 * committed together, and the reply carries the finished record.
 */
#include "NewAnswerMethod.h"

#include "HtmlText.h"
#include "Photos.h"
#include "QuestionStore.h"
#include "QuestionThread.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SiteConstants.h"
#include "SqlDate.h"
#include "SqlTransaction.h"
#include "TextRules.h"

#include <QJsonArray>

QJsonObject NewAnswerMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    if (me <= 0)
        return refused("no member");
    // In a vote `text` holds the number of an option, so this branch must come before the text
    // checks below.
    if (request.text(QStringLiteral("opros")) == u"1")
        return pollVote(request, context, me);

    Database& db = context.database();
    const QuestionThread thread(db);
    const auto question =
        thread.question(request.number(QStringLiteral("question_id")).value_or(0));
    if (!question)
        return refused("no such question");
    if (!question->open)
        return refused("the question is closed");
    if (question->poll)
        return refused("a poll takes votes, not answers");

    // Controls go before the trim, so a text made of nothing but controls and spaces ends up empty
    // and is refused.
    const QString text = TextRules::withoutControls(request.text(QStringLiteral("text"))).trimmed();
    if (text.isEmpty())
        return refused("empty text");
    // The length is measured on the text as typed, before `HtmlText::fromTyped` converts it for
    // storage.
    if (TextRules::characters(text) > SiteConstants::MAX_TEXT_LENGTH)
        return refused("text too long");

    // A missing comment_id, or 0, is an answer; anything else must name a row to reply to.
    qint64 parentId = 0;
    // Whoever is being answered: the question's author, unless a parent row is found below.
    qint64 addressee = question->author;
    // An unreadable `comment_id` such as "abc" enters this branch and is looked up as 0, so it is
    // refused instead of being posted as an answer to the question.
    if (request.has(QStringLiteral("comment_id")) &&
        request.text(QStringLiteral("comment_id")) != u"0") {
        const auto parent = thread.row(request.number(QStringLiteral("comment_id")).value_or(0));
        if (!parent || parent->question != question->id || parent->pollVote)
            return refused("no such answer or comment in this question");
        // A row already at the greatest depth takes no replies.
        if (parent->depth >= SiteConstants::MAX_COMMENT_DEPTH)
            return refused("the thread is at its deepest");
        parentId = parent->id;
        addressee = parent->author;
    }

    SqlTransaction transaction(db);
    if (!transaction.isOpen())
        return refused("not stored");
    QuestionStore store(db);
    // Nobody is told about what they wrote to themselves.
    const qint64 id = store.addAnswer(question->id, parentId, me, HtmlText::fromTyped(text),
                                      SqlDate::now(), addressee == me);
    if (id <= 0)
        return refused("not stored");
    // The photos need the id of the row just added, so they follow it, inside the same
    // transaction.
    Photos(db, context.imageDir())
        .attach(Photos::requested(request), 0, id, me, request.deviceId());
    if (!transaction.commit())
        return refused("not stored");
    // The record is read back after the commit, as the acting member sees it.
    return QJsonObject{{QStringLiteral("answers"), QJsonArray{thread.record(id, me)}}};
}

// Expects `me` to be a real member, which `handle` has checked; the question is looked up again
// here because `handle` branches off before its own lookup.
QJsonObject NewAnswerMethod::pollVote(const ServiceRequest& request, ServiceContext& context,
                                      qint64 me) {
    Database& db = context.database();
    const auto question =
        QuestionThread(db).question(request.number(QStringLiteral("question_id")).value_or(0));
    if (!question || !question->poll)
        return refused("no such poll");
    if (!question->open)
        return refused("the poll is closed");
    // Text that is no number becomes 0 and is refused without touching the store.
    const qint64 variant = request.number(QStringLiteral("text")).value_or(0);
    if (variant <= 0)
        return refused("no such option");
    SqlTransaction transaction(db);
    // The option must be one of this poll's, and the member's vote the first: the store's
    // insert checks both in one statement.
    if (QuestionStore(db).addPollVote(question->id, variant, me, SqlDate::now()) <= 0)
        return refused("no such option, or voted already");
    if (!transaction.commit())
        return refused("not stored");
    return done();
}
