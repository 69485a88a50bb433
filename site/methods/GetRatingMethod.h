#pragma once

#include "ServiceMethod.h"

// `get_rating`: the acting member's rating as `cnt`; 0 when the request acts for no member.
class GetRatingMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("get_rating"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
