#pragma once

#include "ServiceMethod.h"

// `users_list`: one page of the members that the member `id` follows (`type` 104, also when
// none is given) or of those who follow them (105), as `users`: id, name, surname, ava and
// sub (1 when the acting member follows the listed one). Latest follow first.
//
// Paging: `from` is the number of rows the client shows, `to` the last one it wants (it asks
// from + 9); a page has to - from + 1 rows, at most MAX_PAGE, ten when `to` makes no sense.
// "No rows" is answered without `users`, which ends the client's list.
class UsersListMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("users_list"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;

    static constexpr int PAGE_SIZE = 10;
    static constexpr int MAX_PAGE = 50;
};
