/*
 * Reads a question and what hangs under it from the database and shapes it as JSON. question() and
 * row() fetch the bare facts about one id, and record() builds on row() to learn the depth that
 * decides open. reply() loads the question first, then takes one of two roads: a poll gets its
 * options with their votes counted and returns there, while another question gets its rows as one
 * flat list, linked into a tree by list position and emitted depth first. rowRecord() shapes rows
 * for both record() and reply(), so the two give the same basic fields.
 */
#include "QuestionThread.h"

#include "Database.h"
#include "SiteConstants.h"
#include "SqlDate.h"

#include <QHash>
#include <QJsonArray>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>
#include <functional>

namespace {

// The columns of an answer or comment row, in this order; bound with the member, then with
// what %1 asks for.
const QString rowSelect = QStringLiteral(
    "SELECT a.id, a.parent_id, a.member_id, a.text, a.created, a.is_best, m.name, m.surname,"
    " m.ava, q.member_id, q.is_open,"
    " COALESCE((SELECT SUM(v.value) FROM answer_votes v WHERE v.answer_id = a.id), 0),"
    " COALESCE((SELECT v.value FROM answer_votes v WHERE v.answer_id = a.id"
    " AND v.member_id = ?), 0)"
    " FROM answers a JOIN members m ON m.id = a.member_id"
    " JOIN questions q ON q.id = a.question_id"
    " WHERE %1 AND a.variant_id IS NULL ORDER BY a.created, a.id");

// A row read before the tree exists. The parent is kept as a number beside the record, which holds
// it only as text.
struct RowData {
    qint64 id = 0;
    qint64 parent = 0;
    QJsonObject record;
};

QJsonArray photoPaths(const QStringList& paths) {
    QJsonArray list;
    for (const QString& path : paths)
        list.append(u'/' + path);
    return list;
}

// The record of the row the query stands on, without photos and comments; depth decides open.
QJsonObject rowRecord(const QSqlQuery& query, qint64 questionId, qint64 member, int depth) {
    // The numbers passed to value() are positions in rowSelect's column list, so a column added or
    // moved there has to be followed here.
    const qint64 author = query.value(2).toLongLong();
    const qint64 parent = query.value(1).toLongLong();
    const int myVote = query.value(12).toInt();
    const bool questionOpen = query.value(10).toInt() != 0;
    // The member's own vote stands unless voting is ruled out: member 7 who voted 1 on a row by
    // member 5 gets 1, while member 5 and a guest both get 2, whatever the vote column held.
    int status = myVote;
    if (member <= 0 || author == member)
        status = 2;
    const QString created = query.value(4).toString();
    return QJsonObject{
        {QStringLiteral("id"), query.value(0).toLongLong()},
        {QStringLiteral("text"), query.value(3).toString()},
        {QStringLiteral("dt"), SqlDate::display(created)},
        {QStringLiteral("sql_dt"), created},
        {QStringLiteral("user"), author},
        {QStringLiteral("name"), query.value(6).toString()},
        {QStringLiteral("surname"), query.value(7).toString()},
        {QStringLiteral("ava"), query.value(8).toString()},
        {QStringLiteral("question"), questionId},
        {QStringLiteral("user_q"), query.value(9).toLongLong()},
        {QStringLiteral("vote"), query.value(11).toLongLong()},
        {QStringLiteral("vote_status"), status},
        {QStringLiteral("best"), query.value(5).toInt() != 0 ? 1 : 0},
        {QStringLiteral("comment"), parent > 0 ? QString::number(parent) : QStringLiteral("0")},
        {QStringLiteral("open"), questionOpen && depth < SiteConstants::MAX_COMMENT_DEPTH ? 1 : 0},
    };
}

} // namespace

QuestionThread::QuestionThread(Database& db) : _db(db) {}

std::optional<QuestionThread::Question> QuestionThread::question(qint64 questionId) const {
    if (questionId <= 0)
        return std::nullopt;
    // Asked by every write in a thread: kept prepared.
    std::optional<Question> found;
    _db.forEach(
        QStringLiteral("SELECT id, member_id, is_open, is_poll FROM questions WHERE id = ?"),
        {questionId}, [&](const QSqlQuery& query) {
            Question q;
            q.id = query.value(0).toLongLong();
            q.author = query.value(1).toLongLong();
            q.open = query.value(2).toInt() != 0;
            q.poll = query.value(3).toInt() != 0;
            found = q;
        });
    return found;
}

std::optional<QuestionThread::Row> QuestionThread::row(qint64 answerId) const {
    if (answerId <= 0)
        return std::nullopt;
    std::optional<Row> found;
    _db.forEach(QStringLiteral("SELECT id, question_id, parent_id, member_id, variant_id"
                               " FROM answers WHERE id = ?"),
                {answerId}, [&](const QSqlQuery& query) {
                    Row r;
                    r.id = query.value(0).toLongLong();
                    r.question = query.value(1).toLongLong();
                    r.parent = query.value(2).toLongLong();
                    r.author = query.value(3).toLongLong();
                    // Tested for null before any conversion, since toLongLong() would turn a null
                    // variant into 0 and blur the line between a vote and a written answer.
                    r.pollVote = !query.value(4).isNull();
                    found = r;
                });
    if (!found)
        return std::nullopt;
    // Counts parent steps from the row upwards. For a comment on an answer the row itself is n = 0
    // and the answer n = 1; the answer has no parent to join, so the maximum, 1, is the depth.
    // Because a step is taken while n is at most MAX_COMMENT_DEPTH, the result can reach that
    // limit plus one and no more. Deeper rows report the same value, which is still enough for
    // rowRecord() to set open to 0.
    Row r = *found;
    // The levels above it; the bound stops a walk that the data could make endless.
    r.depth = _db.scalar(QStringLiteral("WITH RECURSIVE up(id, parent_id, n) AS ("
                                        " SELECT id, parent_id, 0 FROM answers WHERE id = ?"
                                        " UNION ALL SELECT a.id, a.parent_id, up.n + 1"
                                        " FROM answers a JOIN up ON a.id = up.parent_id"
                                        " WHERE up.n <= ?) SELECT MAX(n) FROM up"),
                         {answerId, SiteConstants::MAX_COMMENT_DEPTH}, 0)
                  .toInt();
    return r;
}

QJsonObject QuestionThread::record(qint64 answerId, qint64 member) const {
    // row() comes first because rowSelect gives neither the question id nor the depth, and
    // rowRecord() needs both.
    const std::optional<Row> r = row(answerId);
    if (!r || r->pollVote)
        return {};
    // Every statement of a thread is kept prepared: a new answer's reply runs these, and a
    // statement prepared afresh costs PostgreSQL three round trips instead of one.
    QJsonObject record;
    _db.forEach(
        rowSelect.arg(QStringLiteral("a.id = ?")), {member, answerId},
        [&](const QSqlQuery& query) { record = rowRecord(query, r->question, member, r->depth); });
    // Still empty when the joins found nothing, for example because the author has no row in
    // members.
    if (record.isEmpty())
        return {};
    QStringList paths;
    _db.forEach(QStringLiteral("SELECT path FROM photos WHERE answer_id = ? ORDER BY position, id"),
                {answerId}, [&](const QSqlQuery& photo) { paths << photo.value(0).toString(); });
    if (!paths.isEmpty())
        record.insert(QStringLiteral("photo"), photoPaths(paths));
    return record;
}

QJsonObject QuestionThread::reply(qint64 questionId, qint64 member, const QString& url) const {
    if (questionId <= 0)
        return {};
    QJsonObject reply;
    bool open = false;
    bool poll = false;
    _db.forEach(
        QStringLiteral("SELECT q.id, q.member_id, q.title, q.text, q.created, q.view_count,"
                       " q.is_open, q.is_poll, m.name, m.surname, m.ava, q.answer_count,"
                       " (SELECT COUNT(*) FROM question_follows f WHERE f.question_id = q.id"
                       " AND f.member_id = ?)"
                       " FROM questions q JOIN members m ON m.id = q.member_id WHERE q.id = ?"),
        {member, questionId}, [&](const QSqlQuery& q) {
            open = q.value(6).toInt() != 0;
            poll = q.value(7).toInt() != 0;
            const QString created = q.value(4).toString();
            reply = QJsonObject{
                {QStringLiteral("question"),
                 QJsonObject{
                     {QStringLiteral("id"), questionId},
                     {QStringLiteral("user"), q.value(1).toLongLong()},
                     {QStringLiteral("title"), q.value(2).toString()},
                     {QStringLiteral("text"), q.value(3).toString()},
                     {QStringLiteral("dt"), SqlDate::display(created)},
                     {QStringLiteral("sql_dt"), created},
                     {QStringLiteral("view"), q.value(5).toLongLong()},
                     {QStringLiteral("cnt_answer"), q.value(11).toLongLong()},
                     {QStringLiteral("name"), q.value(8).toString()},
                     {QStringLiteral("surname"), q.value(9).toString()},
                     {QStringLiteral("ava"), q.value(10).toString()},
                     {QStringLiteral("open"), open ? 1 : 0},
                     {QStringLiteral("opros"), poll ? 1 : 0},
                     {QStringLiteral("sub"), q.value(12).toLongLong() > 0 ? 1 : 0},
                 }},
                {QStringLiteral("url"), url},
            };
        });
    // Leaves before the further queries, and keeps photo or variant from being added to a reply
    // that has no question.
    if (reply.isEmpty())
        return {};

    QStringList questionPhotos;
    _db.forEach(
        QStringLiteral("SELECT path FROM photos WHERE question_id = ? ORDER BY position, id"),
        {questionId}, [&](const QSqlQuery& photo) { questionPhotos << photo.value(0).toString(); });
    if (!questionPhotos.isEmpty())
        reply.insert(QStringLiteral("photo"), photoPaths(questionPhotos));

    if (poll) {
        // A poll vote is a row in answers with variant_id set, so the member's choice is looked up
        // there. 0 means no vote, and is also what a guest gets without a query.
        const qint64 chosen =
            member > 0 ? _db.scalar(QStringLiteral("SELECT variant_id FROM answers"
                                                   " WHERE question_id = ? AND member_id = ?"
                                                   " AND variant_id IS NOT NULL"),
                                    {questionId, member}, 0)
                             .toLongLong()
                       : 0;
        // Results for whoever cannot vote (any more): a voter, a guest, everyone once closed.
        const bool results = chosen > 0 || member <= 0 || !open;
        // Options are collected first and finished in a second pass, since no percentage can be
        // worked out before total holds the votes of every option.
        QList<QJsonObject> options;
        qint64 total = 0;
        _db.forEach(QStringLiteral("SELECT v.id, v.text, (SELECT COUNT(*) FROM answers a"
                                   " WHERE a.variant_id = v.id) FROM poll_variants v"
                                   " WHERE v.question_id = ? ORDER BY v.position, v.id"),
                    {questionId}, [&](const QSqlQuery& variants) {
                        options << QJsonObject{
                            {QStringLiteral("id"), variants.value(0).toLongLong()},
                            {QStringLiteral("text"), variants.value(1).toString()},
                            {QStringLiteral("count"), variants.value(2).toLongLong()}};
                        total += variants.value(2).toLongLong();
                    });
        QJsonArray list;
        for (QJsonObject option : options) {
            const qint64 count = option.value(QStringLiteral("count")).toInteger();
            if (results) {
                // Each share is rounded by itself, halves away from zero: 1 and 2 votes of 3 give
                // 33 and 67, 1 of 8 gives 13 from 12.5, and three options with one vote each give
                // 33 three times, so the sum need not be 100. With no votes total is 0, and the
                // test avoids dividing by it.
                option.insert(QStringLiteral("percent"),
                              total > 0 ? int(std::lround(100.0 * double(count) / double(total)))
                                        : 0);
                if (option.value(QStringLiteral("id")).toInteger() == chosen)
                    option.insert(QStringLiteral("voted"), 1);
            } else {
                // A member who can still vote gets only id and text: the count, needed above for
                // total, is taken out again.
                option.remove(QStringLiteral("count"));
            }
            list.append(option);
        }
        if (!list.isEmpty())
            reply.insert(QStringLiteral("variant"), list);
        return reply;
    }

    // Every answer and comment in one query, photos in another; the tree is put together here.
    QList<RowData> rows;
    // Row id to position in rows; the tree below is made of these positions, not of copied
    // records.
    QHash<qint64, int> indexOf;
    _db.forEach(rowSelect.arg(QStringLiteral("a.question_id = ?")), {member, questionId},
                [&](const QSqlQuery& all) {
                    RowData r;
                    r.id = all.value(0).toLongLong();
                    r.parent = all.value(1).toLongLong();
                    // Depth is not known yet: open is set again once the tree stands.
                    r.record = rowRecord(all, questionId, member, 0);
                    indexOf.insert(r.id, int(rows.size()));
                    rows << r;
                });
    QHash<qint64, QStringList> pathsOf;
    _db.forEach(
        QStringLiteral("SELECT p.answer_id, p.path FROM photos p JOIN answers a ON a.id ="
                       " p.answer_id WHERE a.question_id = ? ORDER BY p.answer_id, p.position,"
                       " p.id"),
        {questionId}, [&](const QSqlQuery& rowPhotos) {
            pathsOf[rowPhotos.value(0).toLongLong()] << rowPhotos.value(1).toString();
        });

    QList<int> top;
    QHash<int, QList<int>> children;
    // Linking waits until the whole list is read, so a reply finds its parent even if it sorts
    // before it. Walking the rows in query order leaves top and each children list in time order
    // without another sort.
    for (int i = 0; i < rows.size(); ++i) {
        const RowData& r = rows.at(i);
        if (r.parent <= 0)
            top << i;
        else if (indexOf.contains(r.parent))
            children[indexOf.value(r.parent)] << i;
        // A reply whose parent is not in this question is not part of its thread.
    }

    // Depth first, replies in time order. Below the deepest level nothing nests any more:
    // whatever lies deeper (only data from elsewhere can) follows as plain replies.
    auto recordAt = [&](int index, bool canTakeReplies) {
        // Works on a copy, and replaces the open that rowRecord() worked out for depth 0 with the
        // one for the row's real place.
        QJsonObject record = rows.at(index).record;
        record.insert(QStringLiteral("open"), open && canTakeReplies ? 1 : 0);
        const auto paths = pathsOf.constFind(rows.at(index).id);
        if (paths != pathsOf.constEnd())
            record.insert(QStringLiteral("photo"), photoPaths(*paths));
        return record;
    };
    // Each row has one parent, so rows whose parents form a ring cannot be reached from top, and
    // the recursion does not run in circles. It is a std::function because the lambda has to call
    // itself by name.
    std::function<QJsonObject(int, int)> build = [&](int index, int depth) {
        QJsonObject record = recordAt(index, depth < SiteConstants::MAX_COMMENT_DEPTH);
        const QList<int> replies = children.value(index);
        if (replies.isEmpty())
            return record;
        QJsonArray comments;
        if (depth < SiteConstants::MAX_COMMENT_DEPTH) {
            for (const int child : replies)
                comments.append(build(child, depth + 1));
        } else {
            // The front of pending is the next row to emit. If a row at the deepest level has
            // replies X and Y, and X has a reply X1, the list starts as X, Y; X is taken and X1
            // put before Y, so the output is X, X1, Y, the order that nesting would have shown.
            // These records have open 0 and get no comments of their own.
            QList<int> pending = replies;
            while (!pending.isEmpty()) {
                const int next = pending.takeFirst();
                comments.append(recordAt(next, false));
                pending = children.value(next) + pending;
            }
        }
        record.insert(QStringLiteral("comments"), comments);
        return record;
    };
    QJsonArray answers;
    for (const int index : top)
        answers.append(build(index, 0));
    if (!answers.isEmpty())
        reply.insert(QStringLiteral("answers"), answers);
    return reply;
}
