#pragma once

#include "ServiceMethod.h"

// `confirm_auth_code`: the device signs in with a code the operator issued for a member
// (AuthCodes): a right, unused, unexpired code links the device to that member and answers
// `code` 1. Anything else answers `code` 0, and counts against the device's tries.
class ConfirmAuthCodeMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("confirm_auth_code"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
