// The database failing under a running site, on both engines: a PostgreSQL server stopped
// between and during requests, an SQLite file held by another process past the busy timeout.
// The site answers with the service's error reply (a JSON object with `method` and `error`),
// logs one line however many requests fail, and serves again once the database is back, with
// no restart. And a site process killed in the middle of a schema step leaves the step undone;
// the next start does it.
//
// The suite runs a PostgreSQL server of its own (tests/site/postgres.sh), since it stops it.

#include "SiteTestKit.h"

#include "Database.h"
#include "ServiceContext.h"
#include "SiteServer.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

using namespace SiteTestKit;

namespace {

// A private PostgreSQL server: started by the shared script, stopped and resumed at will.
class PrivateServer {
public:
    explicit PrivateServer(const QString& folder) : _state(folder + "/server") {}
    ~PrivateServer() { script("stop"); }
    bool start() { return script("start"); }
    bool pause() { return script("pause"); }
    bool resume() { return script("resume"); }
    QString error() const { return _error; }
    // The address of a new, empty database on the server.
    QString newDatabase(const QString& name) {
        QFile file(_state);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString server = QString::fromUtf8(file.readAll()).trimmed();
        // A connection of before a pause is gone with it.
        close(QStringLiteral("faults-admin"));
        if (!statement(server, "CREATE DATABASE " + name))
            return {};
        return QString(server).replace("/postgres?", "/" + name + "?");
    }
    // Runs sql on the database at url through a connection of its own, kept open under name
    // until close(name): a transaction begun there stays open.
    static bool statement(const QString& url, const QString& sql,
                          const QString& name = QStringLiteral("faults-admin")) {
        if (!QSqlDatabase::contains(name)) {
            const DatabaseUrl parsed = DatabaseUrl::parse(url);
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", name);
            db.setHostName(parsed.host());
            db.setUserName(parsed.user());
            db.setDatabaseName(parsed.databaseName());
            if (!db.open())
                return false;
            QSqlQuery(db).exec("SET client_min_messages = warning");
        }
        QSqlQuery query(QSqlDatabase::database(name));
        if (!query.exec(sql)) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return false;
        }
        return true;
    }
    static void close(const QString& name) {
        if (!QSqlDatabase::contains(name))
            return;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

private:
    bool script(const char* command) {
        QProcess run;
        run.start("bash", {qEnvironmentVariable("VOPRAMO_POSTGRES_SCRIPT"), command, _state});
        const bool ok = run.waitForFinished(120000) && run.exitStatus() == QProcess::NormalExit &&
                        run.exitCode() == 0;
        _error = QString::fromUtf8(run.readAllStandardError()).trimmed();
        return ok;
    }

    QString _state;
    QString _error;
};

// A raw SQLite connection of the test's own to the site's file.
QSqlDatabase sqliteConnection(const QString& file, const QString& name) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
    db.setDatabaseName(file);
    db.open();
    return db;
}

} // namespace

class TestDatabaseFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void databaseGoneAndBack_data();
    void databaseGoneAndBack();
    void killedInASchemaStep_data();
    void killedInASchemaStep();

private:
    QTemporaryDir _folder;
    std::unique_ptr<PrivateServer> _postgres;
    int _databases = 0;
};

void TestDatabaseFaults::initTestCase() {
    _postgres = std::make_unique<PrivateServer>(_folder.path());
    QVERIFY2(_postgres->start(), qPrintable(_postgres->error()));
    QVERIFY2(QFileInfo(qEnvironmentVariable("VOPRAMO_SITE_BIN")).isExecutable(),
             "VOPRAMO_SITE_BIN names no vopramo-site (run through ctest)");
}

void TestDatabaseFaults::cleanupTestCase() {
    PrivateServer::close("faults-admin");
    _postgres.reset();
}

void TestDatabaseFaults::databaseGoneAndBack_data() {
    QTest::addColumn<bool>("postgres");
    QTest::newRow("postgresql server stopped") << true;
    QTest::newRow("sqlite file held by another process") << false;
}

void TestDatabaseFaults::databaseGoneAndBack() {
    QFETCH(bool, postgres);
    QTemporaryDir dir;
    SiteOptions options;
    options.busyTimeoutMs = 200;
    options.database =
        postgres ? _postgres->newDatabase(QStringLiteral("gone%1").arg(++_databases)) : QString();
    SiteServer server(dir.path(), options);
    QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
    const QUrl base = server.baseUrl();
    const Params feed = {{"type", "28"}, {"from", "0"}, {"to", "9"}};
    QVERIFY(call(base, "get_q", demoDevice, "1", feed).value("questions").isArray());

    // The database goes away with a kept connection to it.
    QSqlDatabase holder;
    if (postgres) {
        QVERIFY2(_postgres->pause(), qPrintable(_postgres->error()));
    } else {
        holder = sqliteConnection(dir.filePath("site.sqlite"), "holder");
        QVERIFY(QSqlQuery(holder).exec("BEGIN EXCLUSIVE"));
    }
    // One line for the outage, however many requests meet it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unavailable"));
    QTest::failOnWarning(QRegularExpression("."));
    for (const auto& [method, params] :
         QList<QPair<QString, Params>>{{"get_q", feed},
                                       {"vote", {{"cid", "1"}, {"qid", "1"}, {"value", "1"}}},
                                       {"get_q", feed},
                                       {"unread_notice", {}}}) {
        HttpResult raw;
        const QJsonObject reply =
            callService(base, envelope(method, demoDevice, "1") + params, &raw);
        QCOMPARE(raw.status, 200);
        QCOMPARE(reply.value("method").toString(), method);
        QVERIFY2(!reply.value("error").toString().isEmpty(), jsonText(reply));
        QVERIFY(!reply.contains("questions") && !reply.contains("ok"));
    }

    // Back: served at once, by the same process.
    if (postgres) {
        QVERIFY2(_postgres->resume(), qPrintable(_postgres->error()));
    } else {
        QVERIFY(QSqlQuery(holder).exec("ROLLBACK"));
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase("holder");
    }
    const QJsonObject again = call(base, "get_q", demoDevice, "1", feed);
    QVERIFY2(again.value("questions").toArray().size() == 10, jsonText(again));
    QVERIFY(!again.contains("error"));
}

void TestDatabaseFaults::killedInASchemaStep_data() {
    QTest::addColumn<bool>("postgres");
    QTest::newRow("postgresql") << true;
    QTest::newRow("sqlite") << false;
}

void TestDatabaseFaults::killedInASchemaStep() {
    QFETCH(bool, postgres);
    QTemporaryDir dir;
    const QString database =
        postgres ? _postgres->newDatabase(QStringLiteral("step%1").arg(++_databases))
                 : QStringLiteral("sqlite:") + dir.filePath("site.sqlite");
    const QString admin = QStringLiteral("step-admin");
    // A database as the site one step older left it: the last step taken back by hand.
    {
        SiteOptions options;
        options.database = database;
        SiteServer server(dir.path(), options);
        QVERIFY2(server.isReady(), qPrintable(server.errorString()));
        Database& db = server.context().database();
        // Statements of no values, unprepared (PostgreSQL prepares no ALTER TABLE).
        QSqlQuery alter(db.connection());
        const QStringList takenBack = postgres
                                          ? QStringList{"DROP TRIGGER answers_counted ON answers",
                                                        "DROP FUNCTION answers_count_questions()"}
                                          : QStringList{"DROP TRIGGER answers_counted_insert",
                                                        "DROP TRIGGER answers_counted_delete",
                                                        "DROP TRIGGER answers_counted_update"};
        for (const QString& statement : takenBack + QStringList{"ALTER TABLE questions DROP"
                                                                " COLUMN answer_count"})
            QVERIFY2(alter.exec(statement), qPrintable(statement));
        // The step fills the counts in from the rows: one question gets an answer more, as
        // it might have while the older site ran.
        QVERIFY(alter.exec("INSERT INTO answers (question_id, member_id, text) SELECT MIN(id),"
                           " 1, 'Answered before the step' FROM questions"));
    }
    const int older = Database::SCHEMA_VERSION - 1;
    if (postgres) {
        QVERIFY(PrivateServer::statement(
            database, QStringLiteral("DELETE FROM site_schema WHERE version > %1").arg(older),
            admin));
        // Holding this lock stops the step at its last statement, its version, when it has
        // changed the table and filled it in.
        QVERIFY(PrivateServer::statement(database, "BEGIN", admin));
        QVERIFY(PrivateServer::statement(database, "LOCK TABLE site_schema IN SHARE MODE", admin));
    } else {
        QSqlDatabase db = sqliteConnection(dir.filePath("site.sqlite"), admin);
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("PRAGMA user_version = %1").arg(older)));
        // A reader in the middle of its reading: the step can be done but not committed.
        QSqlQuery read(db);
        QVERIFY(read.exec("BEGIN") && read.exec("SELECT COUNT(*) FROM questions") && read.next());
    }

    QProcess site;
    site.start(qEnvironmentVariable("VOPRAMO_SITE_BIN"),
               {"--port", "0", "--data", dir.path(), "--database", database});
    QVERIFY(site.waitForStarted());
    // The step under way and waiting: on PostgreSQL for the lock, on SQLite to commit (its
    // journal holds what it changed).
    if (postgres) {
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // (Inside a transaction the activity view keeps its first look, unless cleared.)
                QSqlQuery waiting(QSqlDatabase::database(admin));
                return waiting.exec("SELECT pg_stat_clear_snapshot()") &&
                       waiting.exec("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type"
                                    " = 'Lock' AND datname = current_database()") &&
                       waiting.next() && waiting.value(0).toInt() == 1;
            }(),
            GUARD_MS);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(dir.filePath("site.sqlite-journal")), GUARD_MS);
    }
    QCOMPARE(site.state(), QProcess::Running);
    site.kill();
    QVERIFY(site.waitForFinished());

    // Its server side of the connection goes too, and the lock is let go.
    if (postgres) {
        QVERIFY(PrivateServer::statement(database,
                                         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                                         " WHERE datname = current_database() AND pid <>"
                                         " pg_backend_pid()",
                                         admin));
        QVERIFY(PrivateServer::statement(database, "ROLLBACK", admin));
        PrivateServer::close(admin);
    } else {
        QSqlQuery(QSqlDatabase::database(admin)).exec("ROLLBACK");
        PrivateServer::close(admin);
    }

    // Nothing of the step is left: the older version, without the step's columns.
    {
        // Opening a Database would migrate: look through a connection that does not.
        const DatabaseUrl url = DatabaseUrl::parse(database);
        QSqlDatabase raw = postgres ? QSqlDatabase::addDatabase("QPSQL", "look")
                                    : sqliteConnection(url.databaseName(), "look");
        if (postgres) {
            raw.setHostName(url.host());
            raw.setUserName(url.user());
            raw.setDatabaseName(url.databaseName());
            QVERIFY(raw.open());
        }
        QSqlQuery look(raw);
        QVERIFY(
            look.exec(postgres ? "SELECT MAX(version) FROM site_schema" : "PRAGMA user_version"));
        QVERIFY(look.next());
        QCOMPARE(look.value(0).toInt(), older);
        QVERIFY(!look.exec("SELECT answer_count FROM questions"));
        look = QSqlQuery();
        raw.close();
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase("look");
    }

    // The next start does the step, and the site works.
    SiteOptions options;
    options.database = database;
    SiteServer server(dir.path(), options);
    QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
    QCOMPARE(server.context().database().schemaVersion(), Database::SCHEMA_VERSION);
    const QJsonArray found = call(server.baseUrl(), "get_q", demoDevice, "1",
                                  {{"type", "255"}, {"search", "ЛИ"}, {"from", "0"}, {"to", "9"}})
                                 .value("questions")
                                 .toArray();
    QVERIFY(!found.isEmpty());
    // Every question's count is its answers', the one added before the step among them.
    QCOMPARE(server.context()
                 .database()
                 .scalar("SELECT COUNT(*) FROM questions q WHERE answer_count <> (SELECT"
                         " COUNT(*) FROM answers n WHERE n.question_id = q.id AND"
                         " n.parent_id IS NULL)")
                 .toInt(),
             0);
}

QTEST_MAIN(TestDatabaseFaults)
#include "tst_databasefaults.moc"
