#pragma once

#include "ServiceMethod.h"

// `get_one_q`: the question `id` with its photos, web address, poll options or answers and
// nested comments (QuestionThread has the fields). For the acting member it is a view: the
// question goes to the top of their viewed feed, and the answers, comments, votes and best
// choice in it that were news to them are read from now on. A guest's view is only counted.
//
// An unknown, missing or malformed id answers `error` and no `question`.
class GetOneQuestionMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("get_one_q"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
