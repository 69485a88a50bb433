// Statements the database keeps prepared between calls: each call gets its own values and rows,
// a row callback may run the same statement again, a failed one is reported and does not
// stay, and a kept statement leaves the file free for another connection to write.

#include "Database.h"
#include "SiteTestKit.h"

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
