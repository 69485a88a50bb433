/*
 * Fills the database and the picture folder in a fixed order: members, smiles, questions, the big
 * thread, tags, then people. seed() hands each step to seedPart(), which opens the transaction,
 * records the mark and commits, so a step must not commit for itself. Later steps find the
 * community through communityMembers(), which starts from the id the members step stored in the
 * database, not from anything kept in this object; that is why they still work on a start where
 * the members step is skipped. A failing step stops those after it, while the parts committed
 * before it stay.
 */
#include "DemoSeeder.h"

#include "Database.h"
#include "DemoPeople.h"
#include "DemoPictures.h"
#include "DemoQuestions.h"
#include "DemoTags.h"
#include "DemoThread.h"
#include "MemberStore.h"
#include "SiteLog.h"

#include <QColor>
#include <QDateTime>
#include <QSqlQuery>

namespace {

// The colour stands beside the record because it serves the drawing of the avatar and is not part
// of what addMember() receives.
struct DemoMember {
    Member member;
    QColor colour;
};

// The first is the demo member, linked to the demo device. Names in several alphabets, every
// language of the client, one member in the red (below -RATING_NQ, so asking is closed to him).
QList<DemoMember> demoMembers() {
    // The char arguments are plain ASCII, so fromLatin1 is enough for them; the names use other
    // alphabets and therefore come as ready QStrings.
    auto make = [](const char* lang, const char* email, int sex, const char* bd, int rating,
                   const QString& name, const QString& surname, const char* soc, QColor colour) {
        Member m;
        m.lang = QString::fromLatin1(lang);
        m.email = QString::fromLatin1(email);
        m.sex = sex;
        m.bd = QString::fromLatin1(bd);
        m.rating = rating;
        m.name = name;
        m.surname = surname;
        m.soc = QString::fromLatin1(soc);
        return DemoMember{m, colour};
    };
    return {
        make("ru", "anna.smirnova@example.org", 2, "1990-04-12", 154, QStringLiteral("Анна"),
             QStringLiteral("Смирнова"), "vk", QColor(0xE5, 0x39, 0x35)),
        make("ua", "oleksandr.kovalenko@example.org", 1, "1985-11-03", 87,
             QStringLiteral("Олександр"), QStringLiteral("Коваленко"), "fb",
             QColor(0x1E, 0x88, 0xE5)),
        make("en", "emily.carter@example.com", 2, "1995-07-21", 42, QStringLiteral("Emily"),
             QStringLiteral("Carter"), "go", QColor(0x43, 0xA0, 0x47)),
        make("es", "javier.morales@example.net", 1, "1979-02-28", 310, QStringLiteral("Javier"),
             QStringLiteral("Morales"), "tw", QColor(0xFB, 0x8C, 0x00)),
        make("de", "juergen.weiss@example.de", 1, "1968-09-09", 12, QStringLiteral("Jürgen"),
             QStringLiteral("Weiß"), "ya", QColor(0x8E, 0x24, 0xAA)),
        make("ru", "dmitry.volkov@example.org", 1, "2000-01-15", -37, QStringLiteral("Дмитрий"),
             QStringLiteral("Волков"), "vk", QColor(0x54, 0x6E, 0x7A)),
        make("es", "sofia.nunez@example.es", 2, "1998-12-01", 5, QStringLiteral("Sofía"),
             QStringLiteral("Núñez"), "fb", QColor(0x00, 0x89, 0x7B)),
        make("en", "eleni.papadopoulou@example.gr", 2, "1992-05-30", 0, QStringLiteral("Ελένη"),
             QStringLiteral("Παπαδοπούλου"), "go", QColor(0xD8, 0x1B, 0x60)),
    };
}

// Several symbols may name one file; face tells what is drawn into it.
struct DemoSmile {
    const char* symbol;
    const char* file;
    DemoPictures::Face face;
};

// Records that share a picture stand next to each other, so the picker shows it once.
const DemoSmile demoSmiles[] = {
    {":)", "smile.png", DemoPictures::Face::Smile},
    {":-)", "smile.png", DemoPictures::Face::Smile},
    {":(", "sad.png", DemoPictures::Face::Sad},
    {":D", "grin.png", DemoPictures::Face::Grin},
    {";)", "wink.png", DemoPictures::Face::Wink},
    {":P", "tongue.png", DemoPictures::Face::Tongue},
    {":O", "surprised.png", DemoPictures::Face::Surprised},
    {":|", "neutral.png", DemoPictures::Face::Neutral},
    {"B)", "cool.png", DemoPictures::Face::Cool},
    {":*", "kiss.png", DemoPictures::Face::Kiss},
    {":'(", "cry.png", DemoPictures::Face::Cry},
    {":@", "angry.png", DemoPictures::Face::Angry},
    {"O:)", "angel.png", DemoPictures::Face::Angel},
    {"xD", "laugh.png", DemoPictures::Face::Laugh},
};

// Anna's entry gives "АС" and Jürgen Weiß gives "JW". An empty name or surname adds no letter.
QString initials(const Member& m) {
    return (m.name.left(1) + m.surname.left(1)).toUpper();
}

} // namespace

DemoSeeder::DemoSeeder(Database& db, MemberStore& members, const QString& imgDir,
                       const SiteOptions& options)
    : _db(db), _members(members), _imgDir(imgDir), _options(options) {}

// The && chain is the order of work. Members come first because the later parts look them up,
// questions come before the thread so that ids grow with dates, and tags come after both because
// they are spread over the questions found in the table.
bool DemoSeeder::seed() {
    return seedPart(QStringLiteral("members"), [this] { return seedMembers(); }) &&
           seedPart(QStringLiteral("smiles"), [this] { return seedSmiles(); }) &&
           seedPart(QStringLiteral("questions"), [this] { return seedQuestions(); }) &&
           seedPart(QStringLiteral("thread"), [this] { return seedThread(); }) &&
           seedPart(QStringLiteral("tags"),
                    [this] {
                        // With no members the id passed is 0, which makes DemoTags put tags on
                        // questions but follow none.
                        const QList<qint64> members = communityMembers();
                        return DemoTags(_db).seed(members.isEmpty() ? 0 : members.first());
                    }) &&
           seedPart(QStringLiteral("people"), [this] {
               DemoPeople people(_db, _members, _imgDir);
               if (people.seed(communityMembers(), QDateTime::currentSecsSinceEpoch()))
                   return true;
               // people lives only inside this lambda, so its message is copied out before it
               // goes.
               _error = people.errorString();
               return false;
           });
}

// Runs step at most once per database. True means the part is in place, whether seeded now or
// earlier; on false the database changes of this attempt are rolled back and the mark stays unset.
bool DemoSeeder::seedPart(const QString& part, const std::function<bool()>& step) {
    const QString mark = QStringLiteral("seeded.") + part;
    // This first look takes no lock, so an ordinary restart passes over finished parts without
    // waiting for another process.
    if (!_db.meta(mark).isEmpty())
        return true;
    // Under the setup lock, looked at again: a site process that started at the same moment
    // on the same database may have seeded the part while this one waited.
    if (!_db.setupTransaction()) {
        _error = QStringLiteral("cannot start seeding %1").arg(part);
        return false;
    }
    // Nothing has been written at this point; the commit just ends the transaction and releases
    // the lock.
    if (!_db.meta(mark).isEmpty())
        return _db.commit();
    // The mark goes into the same transaction as the data, so neither can be stored without the
    // other. The order matters: a failed step must not reach setMeta().
    if (!step() || !_db.setMeta(mark, QStringLiteral("1")) || !_db.commit()) {
        _db.rollback();
        // A step that set its own message keeps it. DemoTags has no error text, for instance, so
        // its failure is reported as "seeding tags failed".
        if (_error.isEmpty())
            _error = QStringLiteral("seeding %1 failed").arg(part);
        return false;
    }
    qCDebug(lcSite).noquote() << "seeded demo" << part;
    return true;
}

// Adds the members in list order and remembers the first id as the demo member's. The id names the
// avatar file, so the row has to exist before the picture can be written, and the path is set on
// the row last.
bool DemoSeeder::seedMembers() {
    qint64 demoMember = 0;
    for (const DemoMember& demo : demoMembers()) {
        const qint64 id = _members.addMember(demo.member);
        if (id <= 0)
            return false;
        // Two paths lead to one picture: this relative one is stored for the member, while the
        // file itself is written below _imgDir. For id 7 they are img/ava/7.png and
        // _imgDir/ava/7.png.
        const QString ava = QStringLiteral("img/ava/%1.png").arg(id);
        if (!DemoPictures::savePng(DemoPictures::avatar(initials(demo.member), demo.colour),
                                   _imgDir + QStringLiteral("/ava/%1.png").arg(id))) {
            _error = QStringLiteral("cannot write the avatar of member %1").arg(id);
            return false;
        }
        if (!_members.setAva(id, ava))
            return false;
        // Zero means that no member has been added yet, since ids that reach this line are
        // positive.
        if (demoMember == 0)
            demoMember = id;
    }
    if (!_db.setMeta(demoMemberKey(), QString::number(demoMember)))
        return false;
    // A bad device id is not a failure: the part is still marked as seeded. A device id changed
    // afterwards is therefore not linked by this step on a later start.
    if (!MemberStore::isValidDeviceId(_options.demoDevice)) {
        qCWarning(lcSite) << "the demo device id is not valid; no device is linked";
        return true;
    }
    return _members.linkDevice(_options.demoDevice, demoMember);
}

bool DemoSeeder::seedSmiles() {
    int position = 0;
    QString lastFile;
    for (const DemoSmile& smile : demoSmiles) {
        const QString file = QString::fromLatin1(smile.file);
        // The file is drawn when its name differs from the previous record's. ":)" and ":-)" thus
        // share one smile.png but get two rows, at positions 0 and 1. This relies on records with
        // the same file being neighbours in demoSmiles.
        if (file != lastFile &&
            !DemoPictures::savePng(DemoPictures::smile(smile.face),
                                   _imgDir + QStringLiteral("/smiles/") + file)) {
            _error = QStringLiteral("cannot write the smile %1").arg(file);
            return false;
        }
        lastFile = file;
        if (_db.change(
                QStringLiteral("INSERT INTO smiles (symbol, path, position) VALUES (?, ?, ?)"),
                {QString::fromLatin1(smile.symbol), QStringLiteral("img/smiles/") + file,
                 position++}) < 0)
            return false;
    }
    return true;
}

QList<qint64> DemoSeeder::communityMembers() const {
    // The community as the members part seeded it: the demo member and the seven after them.
    // A data folder of an older site has them already.
    qint64 demoMember = _db.meta(demoMemberKey()).toLongLong();
    // A missing or unreadable mark converts to 0, and the lowest member id stands in for it. In an
    // empty table this stays 0 and the list below comes out empty.
    if (demoMember <= 0)
        demoMember = _db.scalar(QStringLiteral("SELECT MIN(id) FROM members"), {}, 0).toLongLong();
    QList<qint64> members;
    // Ids need not be consecutive: the query takes the next eight rows that exist, from the demo
    // member upwards. Ordering by id keeps the demo member first, which callers rely on when they
    // use first().
    QSqlQuery query = _db.run(QStringLiteral("SELECT id FROM members WHERE id >= ? ORDER BY id"
                                             " LIMIT 8"),
                              {demoMember});
    // A query that failed is not active, so an error gives an empty list and callers treat it like
    // a community with too few members.
    while (query.isActive() && query.next())
        members << query.value(0).toLongLong();
    return members;
}

bool DemoSeeder::seedQuestions() {
    const QList<qint64> members = communityMembers();
    if (members.size() < 2) {
        // Nobody to ask and answer: the site still runs, with empty feeds.
        qCWarning(lcSite) << "too few members for the demo questions; none are seeded";
        return true;
    }
    DemoQuestions questions(_db, _imgDir);
    // Up to where the big thread, seeded next, begins.
    const qint64 until = QDateTime::currentSecsSinceEpoch() - DemoThread::SPAN_SECONDS;
    // The first member is passed on its own as well as within the list, because the demo member
    // has a special part in the content.
    if (!questions.seed(members.first(), members, until)) {
        _error = questions.errorString();
        return false;
    }
    return true;
}

bool DemoSeeder::seedThread() {
    const QList<qint64> members = communityMembers();
    // DemoThread::seed() treats fewer than three members as an error, so the case is caught here
    // first and passes as success; otherwise it would stop the tags and people parts.
    if (members.size() < 3) {
        qCWarning(lcSite) << "too few members for the big demo thread; it is not seeded";
        return true;
    }
    DemoThread thread(_db, _imgDir);
    // The clock is read again, later than for the questions, so the thread's start still falls
    // after the moment where they end.
    if (thread.seed(members, QDateTime::currentSecsSinceEpoch()) <= 0) {
        _error = thread.errorString();
        return false;
    }
    return true;
}
