#pragma once

#include <QJsonObject>
#include <optional>

// The reply to `get_rating`: the member's rating `cnt`, when the reply holds it (a value that
// is no number reads as 0, as the menu has always shown it).
class RatingReply {
public:
    static RatingReply read(const QJsonObject& reply);

    std::optional<double> rating;
};
