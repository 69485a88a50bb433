#pragma once

#include <QJsonObject>
#include <optional>

// The reply to `unread_notice`: how many answers and comments the member has not read. A count
// that is missing or not a number is none (what the menu shows stays); a number is taken as a
// count, 0 at the least and at most the largest int.
class UnreadNoticeReply {
public:
    static UnreadNoticeReply read(const QJsonObject& reply);

    std::optional<int> answers;  // `cnt_answer`
    std::optional<int> comments; // `cnt_comment`
};
