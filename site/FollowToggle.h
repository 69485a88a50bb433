#pragma once

#include <QtGlobal>

class Database;

// The follows the client flips with one request (tag_sub, q_sub, subscribe_to_user): a
// follow goes when it is there and comes when it is not, in one transaction. The primary keys
// of the follow tables keep one follow per pair whatever requests cross.
class FollowToggle {
public:
    enum Kind { Tag, Question, Member };

    // The new state: 1 following, 0 not; -1 when the database refused.
    static int flip(Database& db, Kind kind, qint64 member, qint64 target);
};
