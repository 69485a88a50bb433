/*
 * Reads both counters through one helper that keeps "no number" apart from a real 0.
 */
#include "UnreadNoticeReply.h"

#include "Json.h"

#include <limits>

namespace {

std::optional<int> count(const QJsonValue& v) {
    // The smallest qint64 serves as the mark for no number. Otherwise -3 becomes 0 and 3000000000
    // becomes 2147483647.
    constexpr qint64 none = std::numeric_limits<qint64>::min();
    const qint64 n = Json::toInt(v, none);
    if (n == none)
        return std::nullopt;
    return int(qBound(qint64(0), n, qint64(std::numeric_limits<int>::max())));
}

} // namespace

UnreadNoticeReply UnreadNoticeReply::read(const QJsonObject& reply) {
    UnreadNoticeReply r;
    r.answers = count(reply.value(QStringLiteral("cnt_answer")));
    r.comments = count(reply.value(QStringLiteral("cnt_comment")));
    return r;
}
