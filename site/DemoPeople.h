#pragma once

#include <QList>
#include <QString>

class Database;
class MemberStore;

// The people side of the demo community: EXTRA_MEMBERS more members with drawn avatars who
// follow and are followed, so that the demo member's lists of followers and followings and a
// second member's run over several pages; and status lines and places for everyone.
//
// seed() writes into the caller's transaction (DemoSeeder's) and does not commit.
class DemoPeople {
public:
    DemoPeople(Database& db, MemberStore& members, const QString& imgDir);

    static constexpr int EXTRA_MEMBERS = 40;

    // community: the members the demo content is written by, the demo member first.
    bool seed(const QList<qint64>& community, qint64 nowSecs);
    QString errorString() const { return _error; }

private:
    bool fail(const QString& what);

    Database& _db;
    MemberStore& _members;
    QString _imgDir;
    QString _error;
};
