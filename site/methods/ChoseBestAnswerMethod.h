#pragma once

#include "ServiceMethod.h"

// `chose_best_answer`: the author of the open question `qid` chooses the answer `cid`, written
// by `uid`, as its best. Only an answer (not a comment, not a poll vote) of another member;
// `uid` must name its author. The choice settles the question: it is closed (it moves to the
// archive, and takes no more answers, comments, votes or choices), and the answer's author
// finds it among their news.
class ChoseBestAnswerMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("chose_best_answer"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
