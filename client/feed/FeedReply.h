#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

// A reply to get_q or get_new_q, read into the records the feed makes rows of. Needs nothing
// of the screen.
//
// A list "is there" when the reply holds it with a value (the service leaves a list out when
// there is nothing more, and a null says the same); a value that is no list adds nothing, and
// an entry that is no record is skipped. At most MAX_RECORDS records are taken from one reply,
// sections and questions together, in that order: the rest are counted in `ignored`.
class FeedReply {
public:
    // A page asks for ten (Q_ON_PAGE); the answer feed with sections gets up to ten in each of
    // its three sections and ten answers. Far rows keep only their record and sizes, but each
    // record is read, measured and kept: a reply of ten thousand would hold the screen for
    // seconds and take hundreds of megabytes for rows nobody asked for. Twenty pages' worth is
    // far past any honest reply.
    static constexpr int MAX_RECORDS = 200;

    struct Section {
        QString field; // "best", "comment" or "vote"
        QList<QJsonObject> records;
    };

    // With `sections`, the answer feed's `best`, `comment` and `vote` are read too.
    static FeedReply read(const QJsonObject& reply, bool sections);

    // The sections the reply holds, in the order best, comment, vote.
    QList<Section> sections;
    bool hasQuestions = false;
    QList<QJsonObject> questions;
    // Records past MAX_RECORDS, left out.
    int ignored = 0;
};
