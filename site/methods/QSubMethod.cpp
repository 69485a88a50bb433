/*
 * Flips the acting member's follow of a question, once both the member and the question are known
 * to exist, and reports the state after the flip.
 */
#include "QSubMethod.h"

#include "FollowToggle.h"
#include "QuestionThread.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

QJsonObject QSubMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 me = context.actingMember(request);
    if (me <= 0)
        return refused("no member");
    Database& db = context.database();
    const auto question =
        QuestionThread(db).question(request.number(QStringLiteral("id")).value_or(0));
    if (!question)
        return refused("no such question");
    // A negative state means failure; 0 is a valid result, the follow just ended.
    const int state = FollowToggle::flip(db, FollowToggle::Question, me, question->id);
    if (state < 0)
        return refused("not stored");
    return done({{QStringLiteral("sub"), state}});
}
