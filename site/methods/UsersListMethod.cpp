/*
 * Answers one page of a member's follow list, in either direction, from a single query. The type
 * decides which end of a follow row is the given member and which is the one listed; the page
 * limits are clamped before they reach the SQL. The acting member only affects the `sub` flag of
 * each row.
 */
#include "UsersListMethod.h"

#include "Database.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"

#include <QJsonArray>
#include <QSqlQuery>

namespace {

// Far beyond any list; keeps OFFSET arithmetic clear of overflow.
constexpr qint64 MAX_FROM = 1000000000;

} // namespace

QJsonObject UsersListMethod::handle(const ServiceRequest& request, ServiceContext& context) {
    const auto member = context.members().member(request.number(QStringLiteral("id")).value_or(0));
    if (!member)
        return {};
    const QString type = request.text(QStringLiteral("type"), 8);
    const bool followers = type == u"105";
    if (!followers && type != u"104" && !type.isEmpty())
        return {};
    const qint64 from =
        qBound<qint64>(0, request.number(QStringLiteral("from")).value_or(0), MAX_FROM);
    const std::optional<qint64> to = request.number(QStringLiteral("to"));
    // Both ends are included: from 10 to 19 gives 10 rows. A `to` below `from`, or none, gives
    // PAGE_SIZE.
    qint64 size = to && *to >= from ? *to - from + 1 : PAGE_SIZE;
    // A span of 200 rows is cut to MAX_PAGE, 50.
    size = qBound<qint64>(1, size, qint64(MAX_PAGE));

    const qint64 me = context.actingMember(request);
    // The listed member is the other end of each follow: fixed SQL by kind, values bound.
    const QString listed =
        followers ? QStringLiteral("f.follower_id") : QStringLiteral("f.followed_id");
    const QString owner =
        followers ? QStringLiteral("f.followed_id") : QStringLiteral("f.follower_id");
    // The bound values follow the order of the question marks: the inner count's follower comes
    // first, then the owner, the limit and the offset. The member id breaks ties between follows
    // of the same time, so that rows keep their order from page to page.
    QSqlQuery query = context.database().run(
        QStringLiteral("SELECT m.id, m.name, m.surname, m.ava,"
                       " (SELECT COUNT(*) FROM member_follows s WHERE s.follower_id = ?"
                       " AND s.followed_id = m.id)"
                       " FROM member_follows f JOIN members m ON m.id = ") +
            listed + QStringLiteral(" WHERE ") + owner +
            QStringLiteral(" = ? ORDER BY f.created DESC, m.id DESC LIMIT ? OFFSET ?"),
        {me, member->id, size, from});
    QJsonArray users;
    // A query that failed is not active, so it ends as an empty list and is answered like one.
    while (query.isActive() && query.next()) {
        users.append(QJsonObject{{QStringLiteral("id"), query.value(0).toLongLong()},
                                 {QStringLiteral("name"), query.value(1).toString()},
                                 {QStringLiteral("surname"), query.value(2).toString()},
                                 {QStringLiteral("ava"), query.value(3).toString()},
                                 {QStringLiteral("sub"), query.value(4).toLongLong() > 0 ? 1 : 0}});
    }
    QJsonObject reply;
    if (!users.isEmpty())
        reply.insert(QStringLiteral("users"), users);
    return reply;
}
