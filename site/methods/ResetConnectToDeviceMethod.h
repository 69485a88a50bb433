#pragma once

#include "ServiceMethod.h"

// `reset_connect_to_device`: unlinks the requesting device from its member (the member is
// signed out on it; `fake` carries nothing). Only the device itself, with the member's my_id,
// can; other devices of the member stay linked.
class ResetConnectToDeviceMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("reset_connect_to_device"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
