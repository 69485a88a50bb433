#pragma once

#include "ServiceMethod.h"

// `subscribe_to_user`: the acting member follows the member `id`, or stops following them
// when they did; never oneself. Answers `ok` with the new state as `sub`; the client sends it
// without waiting for the reply.
class SubscribeToUserMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("subscribe_to_user"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
