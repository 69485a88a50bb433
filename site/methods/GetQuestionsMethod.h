#pragma once

#include "ServiceMethod.h"

// `get_q`: one page of a feed (the kinds of FeedRequest) as `questions`, ten records at most,
// in display order (QuestionFeed).
//
// Paging: `from` is the number of entries the client already shows, and a page is always ten
// records from there. `to` is read as nothing: the client sends from + 9 on its first request
// and a plain 9 on every later one, so it holds no count of its own. A missing, negative or
// unreadable `from` is the first page; one beyond the feed is past its end.
//
// "No rows" is answered without `questions`, never with an empty list: the client takes a
// missing list as "no more" (and, on an empty page, shows that there are no questions), while
// an empty list would keep it asking. So a feed past its end, an unknown kind, and a member
// feed of a device without a member (or with a my_id that does not match) all answer without
// `questions`.
//
// Kind 431 adds, on its first page only, the sections `best`, `comment` and `vote`, each only
// when it has records (the client heads each present one, then closes with one more heading).
// The client counts those rows and headings in its later `from`, so later pages take them off
// again, as the sections stand at that time.
class GetQuestionsMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("get_q"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
    bool write(const ServiceRequest& request, ServiceContext& context, QByteArray* reply) override;

    static constexpr int PAGE_SIZE = 10;
    // Records of each 431 section; the newest unread ones come first.
    static constexpr int SECTION_SIZE = 10;
};
