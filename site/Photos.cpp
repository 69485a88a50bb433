#include "Photos.h"

#include "Database.h"
#include "ServiceRequest.h"
#include "SiteConstants.h"
#include "SqlDate.h"

#include <QDateTime>
#include <QSqlQuery>

Photos::Photos(Database& db, const QString& imgDir) : _db(db), _imgDir(imgDir) {}

QList<qint64> Photos::requested(const ServiceRequest& request) {
    QList<qint64> ids;
    for (int n = 1; n <= SiteConstants::MAX_PHOTOS; ++n) {
        const qint64 id = request.number(QStringLiteral("upload%1").arg(n)).value_or(0);
        if (id > 0 && !ids.contains(id))
            ids << id;
    }
    return ids;
}

QList<qint64> Photos::attach(const QList<qint64>& ids, qint64 questionId, qint64 answerId,
                             qint64 memberId) {
    QList<qint64> attached;
    if ((questionId > 0) == (answerId > 0))
        return attached;
    const QString oldest = SqlDate::fromSecs(QDateTime::currentSecsSinceEpoch() - PENDING_SECONDS);
    for (const qint64 id : ids) {
        // The conditions make taking a photo a single step: of two requests naming it, one
        // finds it pending and the other finds it taken.
        QSqlQuery query =
            _db.run(QStringLiteral("UPDATE photos SET question_id = ?, answer_id = ?, position = ?,"
                                   " member_id = ? WHERE id = ? AND question_id IS NULL"
                                   " AND answer_id IS NULL AND created >= ?"),
                    {questionId > 0 ? QVariant(questionId) : QVariant(),
                     answerId > 0 ? QVariant(answerId) : QVariant(), int(attached.size()) + 1,
                     memberId, id, oldest});
        if (query.isActive() && query.numRowsAffected() == 1)
            attached << id;
    }
    return attached;
}
