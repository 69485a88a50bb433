#pragma once

#include <QList>

class Database;

// More tags for the demo community, so that the list of all tags answers in letter mode
// (more than SiteOptions' default) and the letter strips have something to show: tags in
// Cyrillic and Latin letters, in both cases under one letter, with blanks, of one character,
// several sharing their first two letters. Each is put on a few of the questions; the demo
// member follows some.
//
// seed() writes into the caller's transaction (DemoSeeder's) and does not commit.
class DemoTags {
public:
    explicit DemoTags(Database& db);

    static QList<const char*> names();
    bool seed(qint64 demoMember);

private:
    Database& _db;
};
