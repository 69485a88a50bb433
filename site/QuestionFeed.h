#pragma once

#include <QJsonArray>
#include <QString>

class Database;
class FeedRequest;

// Reads the feeds of question records that get_q and get_new_q answer with.
//
// A record: id, user, title, name, surname, ava, dt, sql_dt, view, cnt_answer, opros; in the
// answer feeds also aid and answer. In the question feeds user, name, surname and ava are the
// question's author and dt its date; in the answer feeds they are the answer's author and date.
//
// Every feed is in time order, newest first, by its own date: the question's for question
// feeds, the answer's for answer feeds, the follow's for favourites, the last view's for the
// viewed feed. sql_dt is that date, so that the client's `sqldate` of its top row says where
// newer rows begin. A pull-down refresh puts new rows above the old ones, which only keeps
// sense in time order; that is why the popular feed is a filter (POPULAR_VIEWS) in date order
// rather than a ranking.
class QuestionFeed {
public:
    explicit QuestionFeed(Database& db);

    // Records as the JSON array text of a reply, written straight from the rows (JsonWriter).
    struct Records {
        QByteArray json = QByteArrayLiteral("[]");
        int count = 0;
        bool isEmpty() const { return count == 0; }
        QJsonArray toArray() const;
    };

    // The unread sections of the member's answers (kind 431).
    enum class Section {
        Best,    // answers chosen best that their author has not seen chosen
        Comment, // answers and comments with unread comments of others, latest comment first
        Vote,    // answers and comments with unread votes of others, latest vote first
    };

    // count records from offset, in display order; empty past the end or for an empty feed.
    Records page(const FeedRequest& feed, qint64 offset, int count) const;
    // Up to count records newer than the given top row: by answer id in the answer feeds when
    // firstAnswerId is positive, else by the date (a normalised SqlDate; "" gives nothing).
    // The records just above the top row come, oldest first: the client puts each in front of
    // its list in turn, which leaves the newest on top and no gap to the rows it had.
    Records newer(const FeedRequest& feed, const QString& sqlDate, qint64 firstAnswerId,
                  int count) const;
    // Up to count records of a section for the member.
    Records section(Section section, qint64 member, int count) const;

private:
    Database& _db;
};
