#pragma once

#include <QJsonArray>
#include <QString>

class Database;

// The news of a member: what happened around what they follow.
//   - a followed member asked a question, or answered one;
//   - a question was asked under a followed tag;
//   - a followed question got an answer.
// Nothing the member did themselves is news to them; a question that is news twice over (its
// author and its tag are followed) is told once, and a member's answers to one question are
// one piece of news, dated by the latest.
//
// A record: txt (HTML: names escaped, the question's title through the allow-list, in the
// language asked for), dt, sql_dt (the moment it happened, SqlDate), ava (the member's avatar;
// null for tag news), link1 and link1_type (the member "u", or for tag news the tag "t"),
// link2 and link2_type (the question "q"), l2_text (the tag's name for tag news, else "").
class NewsFeed {
public:
    explicit NewsFeed(Database& db);

    // Up to count records, newest first.
    QJsonArray latest(qint64 member, const QString& lang, int count) const;
    // Up to count records newer than sqlDate (a normalised SqlDate), the oldest first: the
    // client puts each in front of its list in turn, which leaves the newest on top and no gap
    // to what it showed.
    QJsonArray newer(qint64 member, const QString& sqlDate, const QString& lang, int count) const;

private:
    QJsonArray read(qint64 member, const QString& sqlDate, const QString& lang, int count,
                    bool oldestFirst) const;

    Database& _db;
};
