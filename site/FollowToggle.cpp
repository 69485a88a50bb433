/*
 * Turns a follow on or off with one call: the kind picks a delete and an insert statement for its
 * table, the delete runs first, and the number of rows it removed decides whether the insert
 * follows. Both run in one SqlTransaction, and the new state is returned only once that has
 * committed.
 */
#include "FollowToggle.h"

#include "Database.h"
#include "SqlDate.h"
#include "SqlTransaction.h"

#include <QSqlQuery>

int FollowToggle::flip(Database& db, Kind kind, qint64 member, qint64 target) {
    // Fixed statements by kind; only the ids are the request's, and they are bound.
    QString remove;
    QString add;
    switch (kind) {
    case Tag:
        remove = QStringLiteral("DELETE FROM tag_follows WHERE member_id = ? AND tag_id = ?");
        add = QStringLiteral("INSERT INTO tag_follows (member_id, tag_id, created)"
                             " VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
        break;
    case Question:
        remove = QStringLiteral("DELETE FROM question_follows WHERE member_id = ?"
                                " AND question_id = ?");
        add = QStringLiteral("INSERT INTO question_follows (member_id, question_id, created)"
                             " VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
        break;
    case Member:
        // Refused before a transaction is opened; the caller gets the same -1 as for a database
        // failure.
        if (member == target)
            return -1;
        remove = QStringLiteral("DELETE FROM member_follows WHERE follower_id = ?"
                                " AND followed_id = ?");
        add = QStringLiteral("INSERT INTO member_follows (follower_id, followed_id, created)"
                             " VALUES (?, ?, ?) ON CONFLICT DO NOTHING");
        break;
    }
    SqlTransaction transaction(db);
    if (!transaction.isOpen())
        return -1;
    const qint64 removed = db.change(remove, {member, target});
    if (removed < 0)
        return -1;
    int state = 0;
    if (removed == 0) {
        // Only a negative count is a failure: 0 rows means the pair was inserted by another
        // request meanwhile, and the member follows all the same.
        if (db.change(add, {member, target, SqlDate::now()}) < 0)
            return -1;
        state = 1;
    }
    return transaction.commit() ? state : -1;
}
