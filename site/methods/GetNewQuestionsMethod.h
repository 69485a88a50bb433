#pragma once

#include "ServiceMethod.h"

// `get_new_q`: the records of a feed newer than the client's top row, as `questions`, for the
// pull-down refresh. The top row is named by `sqldate` (its sql_dt) and, in the answer feeds,
// by `first_answer_id` (its aid), which wins when positive.
//
// At most ten records come: those just above the top row, oldest first, because the client
// puts each record in front of its list in turn, so that the newest ends on top and nothing
// is skipped between the new rows and the old; a further pull brings the next ones.
//
// Nothing newer, an unreadable sqldate (in a feed that needs it), an unknown kind or a member
// feed without its member: no `questions`, which the client takes as "nothing to add". Kind
// 431 refreshes like the member's answer feed; the client does not ask it to.
class GetNewQuestionsMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("get_new_q"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
    bool write(const ServiceRequest& request, ServiceContext& context, QByteArray* reply) override;

    static constexpr int MAX_RECORDS = 10;
};
