#pragma once

#include "ServiceMethod.h"

// `vote`: the acting member votes the answer or comment `cid` of the question `qid` up
// (`value` 1) or down (-1). Once per member and row (the primary key of the votes decides, so a
// doubled request counts once), never on one's own row, only while the question is open. The
// vote moves the author's rating by its value.
//
// The client sends it without waiting for the reply; `ok` or `error` are for people and tests.
class VoteMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("vote"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
