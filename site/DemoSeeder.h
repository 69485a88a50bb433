#pragma once

#include "SiteOptions.h"

#include <QList>
#include <QString>
#include <functional>

class Database;
class MemberStore;

// Fills an empty data folder with the demo community: members with drawn avatars (one linked
// to the demo device), the smiles, and the questions with everything under them
// (DemoQuestions). Each part is seeded once, in one transaction with a mark
// in site_meta, so a restart keeps everything and a part added to the seeder later is still
// seeded into an older data folder. Pictures are written before the part commits; a part that
// fails leaves no mark and is tried again at the next start.
class DemoSeeder {
public:
    DemoSeeder(Database& db, MemberStore& members, const QString& imgDir,
               const SiteOptions& options);

    // Seeds every part not yet seeded; false with errorString() when one fails.
    bool seed();
    QString errorString() const { return _error; }

    // site_meta key holding the demo member's id.
    static QString demoMemberKey() { return QStringLiteral("demo.member"); }

private:
    bool seedPart(const QString& part, const std::function<bool()>& step);
    bool seedMembers();
    bool seedSmiles();
    bool seedQuestions();
    bool seedThread();
    // The community the demo questions are written by: the demo member and the seven after
    // them (fewer when the folder has fewer).
    QList<qint64> communityMembers() const;

    Database& _db;
    MemberStore& _members;
    QString _imgDir;
    SiteOptions _options;
    QString _error;
};
