#pragma once

#include "ServiceMethod.h"

// `q_sub`: the acting member follows the question `id` (it becomes one of their favourites,
// and its new answers their news), or stops following it when they did. Answers `ok` with the
// new state as `sub`; the client sends it without waiting for the reply.
class QSubMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("q_sub"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
