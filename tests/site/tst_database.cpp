// Statements the database keeps prepared between calls: each call gets its own values and rows,
// a row callback may run the same statement again, a failed one is reported and does not
// stay, and a kept statement leaves the file free for another connection to write. Counts the
// database keeps beside their rows follow every change of the rows.

#include "Database.h"
#include "Member.h"
#include "MemberStore.h"
#include "QuestionStore.h"
#include "SiteTestKit.h"
#include "SqlDate.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keptStatementTakesEachCallsValues();
    void rowsMayRunTheSameStatement();
    void failedStatementReportedEveryTime();
    void keptStatementLeavesFileFree();
    void answerCountFollowsItsRows_data();
    void answerCountFollowsItsRows();

private:
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<Database> _db;
    const QString _valueOf = QStringLiteral("SELECT value FROM site_meta WHERE key = ?");
    const QString _keys = QStringLiteral("SELECT key FROM site_meta ORDER BY key");
};

void TestDatabase::init() {
    _dir = std::make_unique<QTemporaryDir>();
    QVERIFY(_dir->isValid());
    _db = std::make_unique<Database>(DatabaseUrl::parse(SiteTestKit::databaseFor(_dir->path())),
                                     Database::Settings{});
    QVERIFY2(_db->open(), qPrintable(_db->errorString()));
    for (const char* key : {"a", "b", "c"})
        QVERIFY(_db->setMeta(key, QStringLiteral("value of ") + key));
}

namespace {

// What happens to a question's rows, in order.
enum Change {
    Answer,         // an answer
    CommentOnFirst, // a comment on the first answer
    PollVote,       // the first member's vote on the poll's variant
    OtherPollVote,  // the second member's
    DeleteFirst,    // the first answer goes, its comments with it
    MoveFirstAway,  // the first answer is moved to the other question
    LiftComment,    // the comment on the first answer becomes an answer of its own
    DeleteVariant,  // the poll's variant goes, its votes with it
};

} // namespace

void TestDatabase::answerCountFollowsItsRows_data() {
    QTest::addColumn<QList<int>>("changes");
    QTest::addColumn<int>("count");
    QTest::newRow("answers") << QList<int>{Answer, Answer} << 2;
    QTest::newRow("a comment is no answer") << QList<int>{Answer, CommentOnFirst} << 1;
    QTest::newRow("poll votes, a second of one member refused")
        << QList<int>{PollVote, PollVote, OtherPollVote} << 2;
    QTest::newRow("an answer deleted with its comments")
        << QList<int>{Answer, CommentOnFirst, Answer, DeleteFirst} << 1;
    QTest::newRow("an answer moved away") << QList<int>{Answer, Answer, MoveFirstAway} << 1;
    QTest::newRow("a comment made an answer")
        << QList<int>{Answer, CommentOnFirst, LiftComment} << 2;
    QTest::newRow("a variant deleted with its votes")
        << QList<int>{PollVote, OtherPollVote, DeleteVariant} << 0;
}

void TestDatabase::answerCountFollowsItsRows() {
    QFETCH(QList<int>, changes);
    QFETCH(int, count);
    MemberStore members(*_db);
    QuestionStore store(*_db);
    const qint64 first = members.addMember(Member{});
    const qint64 second = members.addMember(Member{});
    QVERIFY(first > 0 && second > 0);
    const qint64 question = store.addQuestion(first, "Question", "", SqlDate::now(), true);
    const qint64 other = store.addQuestion(first, "Other", "", SqlDate::now());
    const qint64 variant = store.addVariant(question, 0, "Yes");
    QVERIFY(question > 0 && other > 0 && variant > 0);
    qint64 firstAnswer = 0;
    qint64 comment = 0;
    for (const int change : changes) {
        switch (Change(change)) {
        case Answer: {
            const qint64 id = store.addAnswer(question, 0, second, "answer", SqlDate::now());
            QVERIFY(id > 0);
            if (firstAnswer == 0)
                firstAnswer = id;
            break;
        }
        case CommentOnFirst:
            comment = store.addAnswer(question, firstAnswer, first, "comment", SqlDate::now());
            QVERIFY(comment > 0);
            break;
        case PollVote:
            store.addPollVote(question, variant, first, SqlDate::now());
            break;
        case OtherPollVote:
            QVERIFY(store.addPollVote(question, variant, second, SqlDate::now()) > 0);
            break;
        case DeleteFirst:
            QCOMPARE(_db->change("DELETE FROM answers WHERE id = ?", {firstAnswer}), 1);
            break;
        case MoveFirstAway:
            QCOMPARE(_db->change("UPDATE answers SET question_id = ? WHERE id = ?",
                                 {other, firstAnswer}),
                     1);
            break;
        case LiftComment:
            QCOMPARE(_db->change("UPDATE answers SET parent_id = NULL WHERE id = ?", {comment}), 1);
            break;
        case DeleteVariant:
            QCOMPARE(_db->change("DELETE FROM poll_variants WHERE id = ?", {variant}), 1);
            break;
        }
    }
    QCOMPARE(_db->scalar("SELECT answer_count FROM questions WHERE id = ?", {question}).toInt(),
             count);
    // And on every question the count is what the rows say.
    QCOMPARE(_db->scalar("SELECT COUNT(*) FROM questions q WHERE answer_count <> (SELECT COUNT(*)"
                         " FROM answers n WHERE n.question_id = q.id AND n.parent_id IS NULL)")
                 .toInt(),
             0);
}

void TestDatabase::cleanup() {
    _db.reset();
    _dir.reset();
}

void TestDatabase::keptStatementTakesEachCallsValues() {
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(_db->scalar(_valueOf, {"b"}).toString(), QStringLiteral("value of b"));
        QCOMPARE(_db->scalar(_valueOf, {"a"}).toString(), QStringLiteral("value of a"));
        QCOMPARE(_db->scalar(_valueOf, {"missing"}, "none").toString(), QStringLiteral("none"));
        QStringList values;
        QVERIFY(
            _db->forEach(QStringLiteral("SELECT value FROM site_meta WHERE key >= ? ORDER BY key"),
                         {"b"}, [&](const QSqlQuery& q) { values << q.value(0).toString(); }));
        QCOMPARE(values, QStringList({"value of b", "value of c"}));
    }
    // A value written between two calls is what the next call reads.
    QVERIFY(_db->setMeta("a", "changed"));
    QCOMPARE(_db->scalar(_valueOf, {"a"}).toString(), QStringLiteral("changed"));
}

void TestDatabase::rowsMayRunTheSameStatement() {
    QStringList outer;
    QList<QStringList> inner;
    QVERIFY(_db->forEach(_keys, {}, [&](const QSqlQuery& q) {
        outer << q.value(0).toString();
        QStringList keys;
        QVERIFY(
            _db->forEach(_keys, {}, [&](const QSqlQuery& r) { keys << r.value(0).toString(); }));
        inner << keys;
        QCOMPARE(_db->scalar(_valueOf, {outer.last()}).toString(),
                 QStringLiteral("value of ") + outer.last());
    }));
    const QStringList all = {"a", "b", "c"};
    QCOMPARE(outer, all);
    QCOMPARE(inner, QList<QStringList>({all, all, all}));
}

void TestDatabase::failedStatementReportedEveryTime() {
    // Each failure is logged once: a statement that failed is not run a second time.
    QTest::failOnWarning(QRegularExpression("."));
    const QString broken = QStringLiteral("SELECT value FROM no_such_table WHERE key = ?");
    for (int round = 0; round < 2; ++round) {
        for (int call = 0; call < 2; ++call)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no such table|does not exist"));
        int rows = 0;
        QVERIFY(!_db->forEach(broken, {"a"}, [&](const QSqlQuery&) { ++rows; }));
        QCOMPARE(rows, 0);
        QCOMPARE(_db->scalar(broken, {"a"}, -1).toInt(), -1);
    }
    // A statement that prepares but fails when run (a uniqueness broken) fails each time too.
    const QString insert = QStringLiteral("INSERT INTO site_meta (key, value) VALUES (?, ?)");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("UNIQUE constraint failed|duplicate key"));
    QVERIFY(!_db->forEach(insert, {"a", "again"}, [](const QSqlQuery&) {}));
    QVERIFY(_db->forEach(insert, {"d", "new"}, [](const QSqlQuery&) {}));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("UNIQUE constraint failed|duplicate key"));
    QVERIFY(!_db->forEach(insert, {"d", "again"}, [](const QSqlQuery&) {}));
    QCOMPARE(_db->scalar(_valueOf, {"d"}).toString(), QStringLiteral("new"));
}

void TestDatabase::keptStatementLeavesFileFree() {
    QCOMPARE(_db->scalar(_valueOf, {"a"}).toString(), QStringLiteral("value of a"));
    QVERIFY(_db->forEach(_keys, {}, [](const QSqlQuery&) {}));
    // Another connection to the same file (an operator's tool, a second process) writes while
    // this one keeps its statements: a statement left open would hold a read lock, and the
    // write would wait out the busy timeout and fail.
    Database other(DatabaseUrl::parse(SiteTestKit::databaseFor(_dir->path())),
                   Database::Settings{});
    QVERIFY2(other.open(), qPrintable(other.errorString()));
    QVERIFY(other.setMeta("a", "from the other"));
    QCOMPARE(_db->scalar(_valueOf, {"a"}).toString(), QStringLiteral("from the other"));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
