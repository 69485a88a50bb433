#pragma once

#include "ServiceMethod.h"

// `tag_sub`: the acting member follows the tag `id`, or stops following it when they did.
// Answers `ok` with the new state as `sub` (1 following, 0 not); the client does not read it.
class TagSubMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("tag_sub"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
