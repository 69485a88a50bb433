#pragma once

#include "ServiceMethod.h"

// `user_info`: the profile of the member `id` as `user`: id, name, surname, ava, online (1
// when active in the last MemberStore::ONLINE_SECONDS), sub (1 when the acting member follows
// them), status, sex, bd, country, city, rating. The member's own profile adds the rest of
// their user record (lang, email, soc); nobody else learns an e-mail address.
//
// An unknown, missing or malformed id answers `error` and no `user`.
class UserInfoMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("user_info"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
