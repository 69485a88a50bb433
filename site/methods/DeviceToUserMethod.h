#pragma once

#include "ServiceMethod.h"

// `device_to_user`: after a social login, links the requesting device to the member `user`,
// and answers that member's user record as `user`. Only when the login of that member was
// completed with a login address handed to this very device (LoginTokens::consume), once per
// login: a device cannot claim a member by naming them. Otherwise `user` is the record of no
// member (id 0) and `error` says why; nothing changes.
class DeviceToUserMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("device_to_user"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
