#pragma once

#include <QString>

class Database;

// Writes of the question side of the community: questions, polls, answers and comments,
// votes, best answers, tags, follows, views and photos. Feeds are read by QuestionFeed.
//
// The store checks nothing about who may do what: the service methods decide that and call
// it for the acting member. Every id it returns is 0 on failure (logged by Database); dates are
// SqlDate texts.
class QuestionStore {
public:
    explicit QuestionStore(Database& db);

    qint64 addQuestion(qint64 memberId, const QString& title, const QString& text,
                       const QString& created, bool poll = false);
    bool setOpen(qint64 questionId, bool open);
    qint64 addVariant(qint64 questionId, int position, const QString& text);

    // An answer (parentId 0) or a comment on the answer or comment parentId. isRead: whether
    // the member it is addressed to has seen it.
    qint64 addAnswer(qint64 questionId, qint64 parentId, qint64 memberId, const QString& text,
                     const QString& created, bool isRead = false);
    // A member's vote in a poll, stored as the member's (read) answer naming the variant. 0
    // when the variant is not one of the question's or the member has voted already.
    qint64 addPollVote(qint64 questionId, qint64 variantId, qint64 memberId,
                       const QString& created);
    // Makes the answer the only best answer of its question; seen: whether its author knows.
    bool chooseBest(qint64 answerId, bool seen = false);
    // A vote of +1 or -1; a member's later vote on the same answer replaces the earlier one.
    bool addVote(qint64 answerId, qint64 memberId, int value, const QString& created,
                 bool isRead = false);
    // A member's first vote on the answer or comment, and only that: false when the member
    // has voted on it already (the primary key decides, so a doubled request counts once).
    bool addFirstVote(qint64 answerId, qint64 memberId, int value, const QString& created);
    // Closes an open question; false when it was closed already.
    bool closeOpenQuestion(qint64 questionId);
    // Marks the answer best unless it is; false when it was, or when its question has a best
    // answer already (a unique index keeps one a question).
    bool markBest(qint64 answerId);
    bool addRating(qint64 memberId, qint64 delta);
    // The member has seen the question's thread: the answers to their question, the comments
    // on their answers and comments, the votes on them and their chosen best answer are no
    // longer news.
    bool markThreadRead(qint64 questionId, qint64 memberId);

    // The tag of that name, created when missing.
    qint64 tagId(const QString& name);
    bool tagQuestion(qint64 questionId, qint64 tagId);

    bool followQuestion(qint64 memberId, qint64 questionId, const QString& created);
    bool followTag(qint64 memberId, qint64 tagId, const QString& created);
    bool followMember(qint64 followerId, qint64 followedId, const QString& created);

    // A member viewed the question: remembered as their last view, and counted.
    bool noteView(qint64 memberId, qint64 questionId, const QString& viewed);
    // Views by guests, who leave no row of their own.
    bool addGuestViews(qint64 questionId, qint64 count);

    // A picture file under DATA/img, by its path relative to the site ("img/photos/x.jpg");
    // `uploadedBy` is the key (MemberStore::deviceKey) of the device that sent it, if any.
    qint64 addPhoto(qint64 memberId, const QString& path, const QString& created,
                    const QString& uploadedBy = {});
    // Puts the photo on a question or an answer (give the other id as 0) at a position.
    bool attachPhoto(qint64 photoId, qint64 questionId, qint64 answerId, int position);

private:
    qint64 insert(const QString& sql, const QVariantList& values);

    Database& _db;
};
