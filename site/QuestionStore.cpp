/*
 * Writes the question side of the community, a method running one statement or a short chain of
 * them. Database::change() gives the number of rows changed, negative on failure, and the methods
 * read it in two ways: ">= 0" means the statement ran, even if it changed nothing, while "== 1"
 * means this very call made the change. New rows go through insert(), which gives their id or 0;
 * photos draw their own ids instead. Many rules rest on unique keys with ON CONFLICT, so repeated
 * requests are settled by the database and not by a lookup beforehand.
 */
#include "QuestionStore.h"

#include "Database.h"
#include "SearchText.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QVariant>
#include <climits>

namespace {

// NULL for a missing parent or link, so foreign keys and "IS NULL" tests see no link.
QVariant idOrNull(qint64 id) {
    // Ids start at 1, so 0 or less stands for no link.
    return id > 0 ? QVariant(id) : QVariant();
}

} // namespace

QuestionStore::QuestionStore(Database& db) : _db(db) {}

// Takes one INSERT statement without a RETURNING of its own, since that is added at the end.
qint64 QuestionStore::insert(const QString& sql, const QVariantList& values) {
    // The new row's id as the insert itself reports it: no row (ON CONFLICT DO NOTHING skipped
    // it) is no id, and no other connection's insert can come in between.
    return _db.scalar(sql + QStringLiteral(" RETURNING id"), values, 0).toLongLong();
}

qint64 QuestionStore::addQuestion(qint64 memberId, const QString& title, const QString& text,
                                  const QString& created, bool poll) {
    // The search feed matches search_title and search_text, not the visible texts, so whatever
    // changes a title or text must renew its key too.
    return insert(QStringLiteral("INSERT INTO questions (member_id, title, text, created, is_poll,"
                                 " search_title, search_text) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                  {memberId, title, text, created, poll ? 1 : 0, SearchText::key(title),
                   SearchText::key(text)});
}

bool QuestionStore::setOpen(qint64 questionId, bool open) {
    // True for an unknown question as well: no row changes, but nothing failed.
    return _db.change(QStringLiteral("UPDATE questions SET is_open = ? WHERE id = ?"),
                      {open ? 1 : 0, questionId}) >= 0;
}

qint64 QuestionStore::addVariant(qint64 questionId, int position, const QString& text) {
    return insert(QStringLiteral("INSERT INTO poll_variants (question_id, position, text)"
                                 " VALUES (?, ?, ?)"),
                  {questionId, position, text});
}

qint64 QuestionStore::addAnswer(qint64 questionId, qint64 parentId, qint64 memberId,
                                const QString& text, const QString& created, bool isRead) {
    // A null parent is what marks the row as an answer; the feeds and unread counts tell answers
    // from comments by it.
    return insert(QStringLiteral("INSERT INTO answers (question_id, parent_id, member_id, text,"
                                 " created, is_read) VALUES (?, ?, ?, ?, ?, ?)"),
                  {questionId, idOrNull(parentId), memberId, text, created, isRead ? 1 : 0});
}

// The row is selected from poll_variants, so a variant of another question selects nothing,
// inserts nothing and gives 0. The vote is stored as read and so never shows up as an unread
// answer. The casts give the bound values their types, which a SELECT list does not take from the
// target columns.
qint64 QuestionStore::addPollVote(qint64 questionId, qint64 variantId, qint64 memberId,
                                  const QString& created) {
    // The variant must belong to the question; the unique index refuses a second vote.
    return insert(
        QStringLiteral("INSERT INTO answers (question_id, parent_id, member_id, text,"
                       " created, is_read, variant_id)"
                       " SELECT question_id, NULL, CAST(? AS BIGINT), '', CAST(? AS TEXT),"
                       " 1, id FROM poll_variants"
                       " WHERE id = ? AND question_id = ? ON CONFLICT DO NOTHING"),
        {memberId, created, variantId, questionId});
}

bool QuestionStore::chooseBest(qint64 answerId, bool seen) {
    // The old mark is cleared before the new one is set, because a unique index allows one best
    // answer a question; the other way round the second mark would be refused.
    return _db.change(
               QStringLiteral("UPDATE answers SET is_best = 0 WHERE is_best = 1 AND"
                              " question_id = (SELECT question_id FROM answers WHERE id = ?)"),
               {answerId}) >= 0 &&
           _db.change(QStringLiteral("UPDATE answers SET is_best = 1, best_is_read = ?"
                                     " WHERE id = ? AND parent_id IS NULL"),
                      {seen ? 1 : 0, answerId}) >= 0;
}

bool QuestionStore::addVote(qint64 answerId, qint64 memberId, int value, const QString& created,
                            bool isRead) {
    if (value != 1 && value != -1)
        return false;
    // Replacing a vote also replaces its date and read state, so a changed vote can become news to
    // the answer's author again.
    return _db.change(
               QStringLiteral("INSERT INTO answer_votes (answer_id, member_id, value, created,"
                              " is_read) VALUES (?, ?, ?, ?, ?)"
                              " ON CONFLICT(answer_id, member_id) DO UPDATE SET"
                              " value = excluded.value, created = excluded.created,"
                              " is_read = excluded.is_read"),
               {answerId, memberId, value, created, isRead ? 1 : 0}) >= 0;
}

bool QuestionStore::addFirstVote(qint64 answerId, qint64 memberId, int value,
                                 const QString& created) {
    if (value != 1 && value != -1)
        return false;
    // A conflict changes 0 rows and so gives false, which tells a repeated vote from a new one.
    // The vote starts unread and appears in the author's vote section.
    return _db.change(QStringLiteral("INSERT INTO answer_votes (answer_id, member_id,"
                                     " value, created, is_read) VALUES (?, ?, ?, ?, 0)"
                                     " ON CONFLICT DO NOTHING"),
                      {answerId, memberId, value, created}) == 1;
}

bool QuestionStore::closeOpenQuestion(qint64 questionId) {
    // The test and the change are one statement, so of two requests closing the same question only
    // one gets true.
    return _db.change(
               QStringLiteral("UPDATE questions SET is_open = 0 WHERE id = ? AND is_open = 1"),
               {questionId}) == 1;
}

bool QuestionStore::markBest(qint64 answerId) {
    // Unlike chooseBest(), this leaves an earlier best answer alone. If the unique index refuses
    // the mark, the result is negative and so false too. best_is_read = 0 makes it news for the
    // answer's author.
    return _db.change(QStringLiteral("UPDATE answers SET is_best = 1, best_is_read = 0"
                                     " WHERE id = ? AND is_best = 0"),
                      {answerId}) == 1;
}

bool QuestionStore::addRating(qint64 memberId, qint64 delta) {
    // The sum is made in the database, so two changes at once both count. False when there is no
    // such member.
    return _db.change(QStringLiteral("UPDATE members SET rating = rating + ? WHERE id = ?"),
                      {delta, memberId}) == 1;
}

bool QuestionStore::markThreadRead(qint64 questionId, qint64 memberId) {
    // Three updates in turn, stopping at the first that fails. The first covers top-level answers
    // only if the member asked the question, and comments only where the parent is the member's;
    // for anyone else's question just the comments remain. Then come votes on the member's answers
    // and comments, then their best answer. Having nothing unread is success.
    return _db.change(QStringLiteral("UPDATE answers SET is_read = 1 WHERE question_id = ?"
                                     " AND is_read = 0 AND ((parent_id IS NULL AND EXISTS (SELECT 1"
                                     " FROM questions q WHERE q.id = ? AND q.member_id = ?))"
                                     " OR parent_id IN (SELECT p.id FROM answers p"
                                     " WHERE p.question_id = ? AND p.member_id = ?))"),
                      {questionId, questionId, memberId, questionId, memberId}) >= 0 &&
           _db.change(QStringLiteral("UPDATE answer_votes SET is_read = 1 WHERE is_read = 0 AND"
                                     " answer_id IN (SELECT a.id FROM answers a"
                                     " WHERE a.question_id = ? AND a.member_id = ?)"),
                      {questionId, memberId}) >= 0 &&
           _db.change(QStringLiteral("UPDATE answers SET best_is_read = 1 WHERE question_id = ?"
                                     " AND member_id = ? AND is_best = 1 AND best_is_read = 0"),
                      {questionId, memberId}) >= 0;
}

qint64 QuestionStore::tagId(const QString& name) {
    // The name is looked up exactly as given; no case or spacing is evened out here.
    const qint64 known =
        _db.scalar(QStringLiteral("SELECT id FROM tags WHERE name = ?"), {name}, 0).toLongLong();
    if (known > 0)
        return known;
    return insert(QStringLiteral("INSERT INTO tags (name) VALUES (?)"), {name});
}

bool QuestionStore::tagQuestion(qint64 questionId, qint64 tagId) {
    // Tagging twice with the same tag changes nothing and is still success.
    return _db.change(QStringLiteral("INSERT INTO question_tags (question_id, tag_id) VALUES (?, ?)"
                                     " ON CONFLICT DO NOTHING"),
                      {questionId, tagId}) >= 0;
}

bool QuestionStore::followQuestion(qint64 memberId, qint64 questionId, const QString& created) {
    // A repeated follow keeps the first date, so the question does not move up in the favourites
    // feed, which is ordered by it.
    return _db.change(
               QStringLiteral("INSERT INTO question_follows (member_id, question_id, created)"
                              " VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
               {memberId, questionId, created}) >= 0;
}

bool QuestionStore::followTag(qint64 memberId, qint64 tagId, const QString& created) {
    return _db.change(QStringLiteral("INSERT INTO tag_follows (member_id, tag_id, created)"
                                     " VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
                      {memberId, tagId, created}) >= 0;
}

bool QuestionStore::followMember(qint64 followerId, qint64 followedId, const QString& created) {
    // Nobody follows themselves; this is refused before the database is asked.
    if (followerId == followedId)
        return false;
    return _db.change(
               QStringLiteral("INSERT INTO member_follows (follower_id, followed_id, created)"
                              " VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
               {followerId, followedId, created}) >= 0;
}

bool QuestionStore::noteView(qint64 memberId, qint64 questionId, const QString& viewed) {
    // The view date only moves forward: with 12:00 stored, a late call for 11:00 leaves it. The
    // dates are compared as text, so they must be in the sortable SqlDate form. The view is
    // counted either way, repeated ones included.
    return _db.change(QStringLiteral("INSERT INTO question_views (member_id, question_id, viewed)"
                                     " VALUES (?, ?, ?) ON CONFLICT(member_id, question_id)"
                                     " DO UPDATE SET viewed = excluded.viewed"
                                     " WHERE question_views.viewed < excluded.viewed"),
                      {memberId, questionId, viewed}) >= 0 &&
           addGuestViews(questionId, 1);
}

bool QuestionStore::addGuestViews(qint64 questionId, qint64 count) {
    // A negative count is taken as 0, so the counter cannot go down through here.
    return _db.change(
               QStringLiteral("UPDATE questions SET view_count = view_count + ? WHERE id = ?"),
               {qMax<qint64>(0, count), questionId}) >= 0;
}

qint64 QuestionStore::addPhoto(qint64 memberId, const QString& path, const QString& created,
                               const QString& uploadedBy) {
    // Random ids, as uploads get them: an id the database counted up could meet an upload's
    // (PostgreSQL's counter does not know of ids given), and a clash just draws again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // The upper bound is exclusive, giving 1 to INT_MAX - 1; 0 stays free to mean failure.
        const qint64 id = QRandomGenerator::global()->bounded(1, INT_MAX);
        const qint64 inserted = _db.change(
            QStringLiteral("INSERT INTO photos (id, member_id, path, created,"
                           " uploaded_by) VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"),
            {id, idOrNull(memberId), path, created,
             uploadedBy.isEmpty() ? QVariant() : QVariant(uploadedBy)});
        // Only a clash, which changes 0 rows, is worth another draw; a failed statement ends the
        // attempts at once.
        if (inserted < 0)
            return 0;
        if (inserted == 1)
            return id;
    }
    // Eight clashes in a row count as failure.
    return 0;
}

bool QuestionStore::attachPhoto(qint64 photoId, qint64 questionId, qint64 answerId, int position) {
    // The id given as 0 is stored as NULL, and any earlier link of the photo is overwritten.
    // Whether the photo may still be taken is for the caller to settle.
    return _db.change(
               QStringLiteral("UPDATE photos SET question_id = ?, answer_id = ?, position = ?"
                              " WHERE id = ?"),
               {idOrNull(questionId), idOrNull(answerId), position, photoId}) >= 0;
}
