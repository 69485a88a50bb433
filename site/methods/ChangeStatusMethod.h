#pragma once

#include "ServiceMethod.h"

// `change_status`: the acting member's status line becomes `status`, trimmed and cut to
// MAX_STATUS_LENGTH characters (the client's editor takes no more); "" clears it. Plain text,
// shown as typed.
class ChangeStatusMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("change_status"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;

    static constexpr int MAX_STATUS_LENGTH = 100;
};
