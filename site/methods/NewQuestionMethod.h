#pragma once

#include "ServiceMethod.h"

// `new_q`: the acting member asks. The site holds the question to the form's rules again: a
// `title` that, trimmed, is not empty, has at most MAX_TITLE_LENGTH characters and at least
// two words; a `text` (may be empty) of at most MAX_TEXT_LENGTH; poll options `var-1`,
// `var-2`, ... of which the non-blank ones, trimmed, make a poll when there are 2 to
// MAX_VARIANTS (one alone is refused); a rating that with RATING_NQ is not below 0. Both texts
// are plain and stored escaped. The photos upload1, upload2, ... that are pending uploads go
// with it, in that order.
//
// Answers `question_id`, or `error` without it and nothing stored.
class NewQuestionMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("new_q"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
