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
// record (an entry that is no object, `comments` that is no list) is passed over.
class ThreadReader {
public:
    struct Entry {
        QJsonObject record;
        bool open = true;
        bool comment = false;
    };

    // The rows under `answers`, for a question that is open or not.
    static QList<Entry> rows(const QJsonValue& answers, bool questionOpen);
    // `open` of a question: 0 (or "0") closes it; anything else, absent included, leaves it
    // open.
    static bool questionOpen(const QJsonObject& question);
    // A record's own `open` as its comments inherit it: closed unless it is there and not 0.
    static bool ownOpen(const QJsonObject& record);
};
