#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>

// Reads the rows of a `get_one_q` reply in the order the thread shows them: each answer, then
// its comments depth first (a comment, that comment's comments, ..., then the next comment),
// then the next answer. All levels come out flat.
//
// Open flags are handed down: an answer and its comments take the question's; the comments of
// a comment take that comment's own `open` (0 or absent: closed).
//
// The walk keeps its own stack, so a thread of any depth costs no call-stack room. What is no
// record (an entry that is no object, `comments` that is no list) is passed over. At most
// MAX_ROWS rows are read: the walk stops there.
class ThreadReader {
public:
    // Five times the longest thread the site holds. Every row is a block the page keeps and
    // lays out; eight megabytes of empty comments would otherwise be two million of them.
    static constexpr int MAX_ROWS = 5000;
    // The most options a poll shows: the form lets a member ask with ten.
    static constexpr int MAX_OPTIONS = 100;

    struct Entry {
        QJsonObject record;
        bool open = true;
        bool comment = false;
    };

    // The rows under `answers`, for a question that is open or not.
    static QList<Entry> rows(const QJsonValue& answers, bool questionOpen);
    // The options of a poll (`variant`), in their order: records only, at most MAX_OPTIONS.
    static QList<QJsonObject> options(const QJsonValue& variant);
    // `open` of a question: 0 (or "0") closes it; anything else, absent included, leaves it
    // open.
    static bool questionOpen(const QJsonObject& question);
    // A record's own `open` as its comments inherit it: closed unless it is there and not 0.
    static bool ownOpen(const QJsonObject& record);
};
