#pragma once

#include "ServiceMethod.h"

// `change_lang`: the acting member's language becomes `lang`, one of the client's codes (ru,
// ua, en, es, de); `first` answers with it from then on.
class ChangeLangMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("change_lang"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
