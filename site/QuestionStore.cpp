#include "QuestionStore.h"

#include "Database.h"

#include <QSqlQuery>
#include <QVariant>

namespace {

// NULL for a missing parent or link, so foreign keys and "IS NULL" tests see no link.
QVariant idOrNull(qint64 id) {
    return id > 0 ? QVariant(id) : QVariant();
}

} // namespace

QuestionStore::QuestionStore(Database& db) : _db(db) {}

qint64 QuestionStore::insert(const QString& sql, const QVariantList& values) {
    QSqlQuery query = _db.run(sql, values);
    // An insert that ON CONFLICT DO NOTHING skipped leaves the last id of some earlier insert
    // behind.
    if (!query.isActive() || query.numRowsAffected() <= 0)
        return 0;
    return query.lastInsertId().toLongLong();
}

qint64 QuestionStore::addQuestion(qint64 memberId, const QString& title, const QString& text,
                                  const QString& created, bool poll) {
    return insert(QStringLiteral("INSERT INTO questions (member_id, title, text, created, is_poll)"
                                 " VALUES (?, ?, ?, ?, ?)"),
                  {memberId, title, text, created, poll ? 1 : 0});
}

bool QuestionStore::setOpen(qint64 questionId, bool open) {
    return _db
        .run(QStringLiteral("UPDATE questions SET is_open = ? WHERE id = ?"),
             {open ? 1 : 0, questionId})
        .isActive();
}

qint64 QuestionStore::addVariant(qint64 questionId, int position, const QString& text) {
    return insert(QStringLiteral("INSERT INTO poll_variants (question_id, position, text)"
                                 " VALUES (?, ?, ?)"),
                  {questionId, position, text});
}

qint64 QuestionStore::addAnswer(qint64 questionId, qint64 parentId, qint64 memberId,
                                const QString& text, const QString& created, bool isRead) {
    return insert(QStringLiteral("INSERT INTO answers (question_id, parent_id, member_id, text,"
                                 " created, is_read) VALUES (?, ?, ?, ?, ?, ?)"),
                  {questionId, idOrNull(parentId), memberId, text, created, isRead ? 1 : 0});
}

qint64 QuestionStore::addPollVote(qint64 questionId, qint64 variantId, qint64 memberId,
                                  const QString& created) {
    // The variant must belong to the question; the unique index refuses a second vote.
    return insert(QStringLiteral("INSERT INTO answers (question_id, parent_id, member_id, text,"
                                 " created, is_read, variant_id)"
                                 " SELECT question_id, NULL, ?, '', ?, 1, id FROM poll_variants"
                                 " WHERE id = ? AND question_id = ? ON CONFLICT DO NOTHING"),
                  {memberId, created, variantId, questionId});
}

bool QuestionStore::chooseBest(qint64 answerId, bool seen) {
    return _db.run(QStringLiteral("UPDATE answers SET is_best = 0 WHERE is_best = 1 AND"
                                  " question_id = (SELECT question_id FROM answers WHERE id = ?)"),
                   {answerId})
               .isActive() &&
           _db.run(QStringLiteral("UPDATE answers SET is_best = 1, best_is_read = ?"
                                  " WHERE id = ? AND parent_id IS NULL"),
                   {seen ? 1 : 0, answerId})
               .isActive();
}

bool QuestionStore::addVote(qint64 answerId, qint64 memberId, int value, const QString& created,
                            bool isRead) {
    if (value != 1 && value != -1)
        return false;
    return _db
        .run(QStringLiteral("INSERT INTO answer_votes (answer_id, member_id, value, created,"
                            " is_read) VALUES (?, ?, ?, ?, ?)"
                            " ON CONFLICT(answer_id, member_id) DO UPDATE SET"
                            " value = excluded.value, created = excluded.created,"
                            " is_read = excluded.is_read"),
             {answerId, memberId, value, created, isRead ? 1 : 0})
        .isActive();
}

bool QuestionStore::addFirstVote(qint64 answerId, qint64 memberId, int value,
                                 const QString& created) {
    if (value != 1 && value != -1)
        return false;
    QSqlQuery query = _db.run(QStringLiteral("INSERT INTO answer_votes (answer_id, member_id,"
                                             " value, created, is_read) VALUES (?, ?, ?, ?, 0)"
                                             " ON CONFLICT DO NOTHING"),
                              {answerId, memberId, value, created});
    return query.isActive() && query.numRowsAffected() == 1;
}

bool QuestionStore::closeOpenQuestion(qint64 questionId) {
    QSqlQuery query =
        _db.run(QStringLiteral("UPDATE questions SET is_open = 0 WHERE id = ? AND is_open = 1"),
                {questionId});
    return query.isActive() && query.numRowsAffected() == 1;
}

bool QuestionStore::markBest(qint64 answerId) {
    QSqlQuery query = _db.run(QStringLiteral("UPDATE answers SET is_best = 1, best_is_read = 0"
                                             " WHERE id = ? AND is_best = 0"),
                              {answerId});
    return query.isActive() && query.numRowsAffected() == 1;
}

bool QuestionStore::addRating(qint64 memberId, qint64 delta) {
    QSqlQuery query = _db.run(QStringLiteral("UPDATE members SET rating = rating + ? WHERE id = ?"),
                              {delta, memberId});
    return query.isActive() && query.numRowsAffected() == 1;
}

bool QuestionStore::markThreadRead(qint64 questionId, qint64 memberId) {
    return _db.run(QStringLiteral("UPDATE answers SET is_read = 1 WHERE question_id = ?"
                                  " AND is_read = 0 AND ((parent_id IS NULL AND EXISTS (SELECT 1"
                                  " FROM questions q WHERE q.id = ? AND q.member_id = ?))"
                                  " OR parent_id IN (SELECT p.id FROM answers p"
                                  " WHERE p.question_id = ? AND p.member_id = ?))"),
                   {questionId, questionId, memberId, questionId, memberId})
               .isActive() &&
           _db.run(QStringLiteral("UPDATE answer_votes SET is_read = 1 WHERE is_read = 0 AND"
                                  " answer_id IN (SELECT a.id FROM answers a"
                                  " WHERE a.question_id = ? AND a.member_id = ?)"),
                   {questionId, memberId})
               .isActive() &&
           _db.run(QStringLiteral("UPDATE answers SET best_is_read = 1 WHERE question_id = ?"
                                  " AND member_id = ? AND is_best = 1 AND best_is_read = 0"),
                   {questionId, memberId})
               .isActive();
}

qint64 QuestionStore::tagId(const QString& name) {
    const qint64 known =
        _db.scalar(QStringLiteral("SELECT id FROM tags WHERE name = ?"), {name}, 0).toLongLong();
    if (known > 0)
        return known;
    return insert(QStringLiteral("INSERT INTO tags (name) VALUES (?)"), {name});
}

bool QuestionStore::tagQuestion(qint64 questionId, qint64 tagId) {
    return _db
        .run(QStringLiteral("INSERT INTO question_tags (question_id, tag_id) VALUES (?, ?)"
                            " ON CONFLICT DO NOTHING"),
             {questionId, tagId})
        .isActive();
}

bool QuestionStore::followQuestion(qint64 memberId, qint64 questionId, const QString& created) {
    return _db
        .run(QStringLiteral("INSERT INTO question_follows (member_id, question_id, created)"
                            " VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
             {memberId, questionId, created})
        .isActive();
}

bool QuestionStore::followTag(qint64 memberId, qint64 tagId, const QString& created) {
    return _db
        .run(QStringLiteral("INSERT INTO tag_follows (member_id, tag_id, created)"
                            " VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
             {memberId, tagId, created})
        .isActive();
}

bool QuestionStore::followMember(qint64 followerId, qint64 followedId, const QString& created) {
    if (followerId == followedId)
        return false;
    return _db
        .run(QStringLiteral("INSERT INTO member_follows (follower_id, followed_id, created)"
                            " VALUES (?, ?, ?) ON CONFLICT DO NOTHING"),
             {followerId, followedId, created})
        .isActive();
}

bool QuestionStore::noteView(qint64 memberId, qint64 questionId, const QString& viewed) {
    return _db.run(QStringLiteral("INSERT INTO question_views (member_id, question_id, viewed)"
                                  " VALUES (?, ?, ?) ON CONFLICT(member_id, question_id)"
                                  " DO UPDATE SET viewed = excluded.viewed"
                                  " WHERE question_views.viewed < excluded.viewed"),
                   {memberId, questionId, viewed})
               .isActive() &&
           addGuestViews(questionId, 1);
}

bool QuestionStore::addGuestViews(qint64 questionId, qint64 count) {
    return _db
        .run(QStringLiteral("UPDATE questions SET view_count = view_count + ? WHERE id = ?"),
             {qMax<qint64>(0, count), questionId})
        .isActive();
}

qint64 QuestionStore::addPhoto(qint64 memberId, const QString& path, const QString& created,
                               const QString& uploadedBy) {
    return insert(QStringLiteral("INSERT INTO photos (member_id, path, created, uploaded_by)"
                                 " VALUES (?, ?, ?, ?)"),
                  {idOrNull(memberId), path, created,
                   uploadedBy.isEmpty() ? QVariant() : QVariant(uploadedBy)});
}

bool QuestionStore::attachPhoto(qint64 photoId, qint64 questionId, qint64 answerId, int position) {
    return _db
        .run(QStringLiteral("UPDATE photos SET question_id = ?, answer_id = ?, position = ?"
                            " WHERE id = ?"),
             {idOrNull(questionId), idOrNull(answerId), position, photoId})
        .isActive();
}
