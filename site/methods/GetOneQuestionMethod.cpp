/*
 * Records a view of a question, then answers with its thread. The question must exist before
 * anything is recorded, and the reply is built whether or not the recording succeeded.
 */
#include "GetOneQuestionMethod.h"

#include "QuestionStore.h"
#include "QuestionThread.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SqlDate.h"
#include "SqlTransaction.h"

QJsonObject GetOneQuestionMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const qint64 id = request.number(QStringLiteral("id")).value_or(0);
    Database& db = context.database();
    const QuestionThread thread(db);
    if (!thread.question(id))
        return refused("no such question");

    const qint64 me = context.actingMember(request);
    {
        // The page shows even when this bookkeeping fails; it is only tried again next time.
        SqlTransaction transaction(db);
        QuestionStore store(db);
        // For a member, both the view and the read marks must succeed or neither is committed; a
        // guest only adds one to the count.
        const bool noted =
            me > 0 ? store.noteView(me, id, SqlDate::now()) && store.markThreadRead(id, me)
                   : store.addGuestViews(id, 1);
        if (noted)
            transaction.commit();
    }
    return thread.reply(id, me, context.questionUrl(id));
}
