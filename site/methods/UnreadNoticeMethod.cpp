#include "UnreadNoticeMethod.h"

#include "Database.h"
#include "ServiceContext.h"

QJsonObject UnreadNoticeMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    qint64 answers = 0;
    qint64 comments = 0;
    if (const qint64 me = context.actingMember(request)) {
        // The client asks every 30 s while it runs: that is what "online" means.
        context.members().noteActive(me);
        Database& db = context.database();
        // A member's own answers in their own questions, and replies to themselves, are
        // nothing to be told about. Both counts come in one statement.
        db.forEach(QStringLiteral("SELECT (SELECT COUNT(*) FROM answers a"
                                  " JOIN questions q ON q.id = a.question_id"
                                  " WHERE a.parent_id IS NULL AND q.member_id = ?"
                                  " AND a.member_id <> ? AND a.is_read = 0),"
                                  " (SELECT COUNT(*) FROM answers c"
                                  " JOIN answers p ON p.id = c.parent_id"
                                  " WHERE p.member_id = ? AND c.member_id <> ?"
                                  " AND c.is_read = 0)"),
                   {me, me, me, me}, [&](const QSqlQuery& counts) {
                       answers = counts.value(0).toLongLong();
                       comments = counts.value(1).toLongLong();
                   });
    }
    return QJsonObject{{QStringLiteral("cnt_answer"), answers},
                       {QStringLiteral("cnt_comment"), comments}};
}
