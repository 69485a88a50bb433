#pragma once

#include "ServiceMethod.h"

// `unread_notice`: how many answers to the acting member's questions (`cnt_answer`) and how
// many comments on the member's answers and comments (`cnt_comment`) the member has not read.
// Others' devices and mismatching my_id get 0 and 0.
class UnreadNoticeMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("unread_notice"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
