#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

class Database;

// Reads one question with everything under it, as `get_one_q` answers and the question's web
// page shows it.
//
// The reply's fields: `question` (id, title, text, dt, sql_dt, view, cnt_answer, user, name,
// surname, ava, open, opros, sub), `photo` (paths from the site's root, each beginning with
// "/"; left out when there are none), `url`, and either `variant` for a poll (id, text and,
// once the member has voted, or for a closed poll or a guest, count and percent; `voted` 1 on
// the member's choice) or `answers` (left out when there are none).
//
// An answer or comment record: id, text, dt, sql_dt, user, name, surname, ava, question,
// user_q, vote (the total), vote_status (the member's vote 1 or -1, 2 on the member's own rows
// and for a guest, who cannot vote, else 0), best (1 or 0), comment ("0" for an answer, else
// the id of the answer or comment it replies to, as text), open (1 while it can take a
// comment: its question is open and it is not at the deepest level), photo (as above,
// left out when none) and comments (its replies, oldest first, each the same record; left out
// when none). Answers come oldest first too.
class QuestionThread {
public:
    explicit QuestionThread(Database& db);

    struct Question {
        qint64 id = 0;
        qint64 author = 0;
        bool open = false;
        bool poll = false;
    };
    struct Row {
        qint64 id = 0;
        qint64 question = 0;
        qint64 parent = 0; // 0 for an answer
        qint64 author = 0;
        bool pollVote = false;
        int depth = 0; // 0 for an answer, 1 for a comment on it, and so on
    };

    std::optional<Question> question(qint64 questionId) const;
    std::optional<Row> row(qint64 answerId) const;

    // The reply fields for the member (0: a guest); empty when there is no such question.
    QJsonObject reply(qint64 questionId, qint64 member, const QString& url) const;
    // One answer or comment record as reply() lists it, without its comments; empty when
    // there is no such row (or it is a poll vote).
    QJsonObject record(qint64 answerId, qint64 member) const;

private:
    Database& _db;
};
