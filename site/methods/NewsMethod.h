#pragma once

#include "ServiceMethod.h"

// `news`: the acting member's news (NewsFeed) as `news`: the latest MAX_RECORDS, newest first;
// with `dt`, those newer than it, oldest first. Lines are in the request's language. No news,
// no member, or a `dt` that is no date, answer without `news`.
class NewsMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("news"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;

    // The client holds the whole first reply and shows it ten rows at a time.
    static constexpr int MAX_RECORDS = 100;
};
