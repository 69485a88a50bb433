#pragma once

#include "ServiceMethod.h"

// `new_answer`: the acting member answers the question `question_id`, or, with `comment_id`,
// replies to that answer or comment of it; with `opros` 1 it is a vote in the poll instead,
// `text` naming the option.
//
// An answer or comment: `text` trimmed, 1 to MAX_TEXT_LENGTH characters, plain text (stored
// escaped, so it shows as typed); the question open and no poll; the replied-to row in the
// same question and above the deepest level. The photos upload1, upload2, ... that are
// pending uploads go with it, in that order; others are passed over. The reply's `answers`
// holds the new row's record (QuestionThread), whose `comment` is "0" for an answer.
//
// A poll vote: the option one of the open poll's, the member's first vote in it (a unique
// index decides). Answers `ok` and no `answers`.
//
// Anything refused answers `error` and changes nothing.
class NewAnswerMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("new_answer"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;

private:
    QJsonObject pollVote(const ServiceRequest& request, ServiceContext& context, qint64 me);
};
