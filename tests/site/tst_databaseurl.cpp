// The --database address: the forms it takes, what it refuses, and that its password never
// shows in the text the site logs and prints.

#include "DatabaseUrl.h"

#include <QtTest>

class TestDatabaseUrl : public QObject {
    Q_OBJECT

private slots:
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
};

void TestDatabaseUrl::parses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("shown");
    const int sqlite = int(DatabaseUrl::Engine::SQLite);
    const int pg = int(DatabaseUrl::Engine::PostgreSQL);
    QTest::newRow("sqlite file") << "sqlite:/srv/site/site.sqlite" << sqlite
                                 << "/srv/site/site.sqlite"
                                 << "" << -1 << ""
                                 << ""
                                 << ""
                                 << "sqlite:/srv/site/site.sqlite";
    QTest::newRow("server") << "postgresql://vopramo@db.example:5433/community" << pg << "community"
                            << "db.example" << 5433 << "vopramo"
                            << ""
                            << ""
                            << "postgresql://vopramo@db.example:5433/community";
    QTest::newRow("password kept out of the text")
        << "postgres://vopramo:s%40cret@10.0.0.5/community" << pg << "community"
        << "10.0.0.5" << -1 << "vopramo"
        << "s@cret"
        << ""
        << "postgresql://vopramo@10.0.0.5/community";
    QTest::newRow("socket folder")
        << "postgresql://vopramo@/community?host=/run/postgresql" << pg << "community"
        << "/run/postgresql" << -1 << "vopramo"
        << ""
        << ""
        << "postgresql://vopramo@/community?host=/run/postgresql";
    QTest::newRow("options") << "postgresql://u@h/d?sslmode=require&connect_timeout=5" << pg << "d"
                             << "h" << -1 << "u"
                             << ""
                             << "sslmode=require;connect_timeout=5"
                             << "postgresql://u@h/d?sslmode=require&connect_timeout=5";
}

void TestDatabaseUrl::parses() {
    QFETCH(QString, text);
    const DatabaseUrl url = DatabaseUrl::parse(text);
    QVERIFY2(url.isValid(), qPrintable(url.error()));
    QTEST(int(url.engine()), "engine");
    QTEST(url.databaseName(), "name");
    QTEST(url.host(), "host");
    QTEST(url.port(), "port");
    QTEST(url.user(), "user");
    QTEST(url.password(), "password");
    QTEST(url.connectOptions(), "options");
    QTEST(url.text(), "shown");
}

void TestDatabaseUrl::refuses_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("other engine") << "mysql://u@h/d";
    QTest::newRow("sqlite without a path") << "sqlite:";
    QTest::newRow("no database") << "postgresql://u@h/";
    QTest::newRow("unknown parameter") << "postgresql://u@h/d?options=-c%20x";
    // Values go into libpq's connection string as they stand.
    QTest::newRow("option that would add a key") << "postgresql://u@h/d?sslmode=require%20user=x";
    QTest::newRow("bad port") << "postgresql://u@/d?port=99999";
}

void TestDatabaseUrl::refuses() {
    QFETCH(QString, text);
    const DatabaseUrl url = DatabaseUrl::parse(text);
    QVERIFY(!url.isValid());
    QVERIFY(!url.error().isEmpty());
}

QTEST_GUILESS_MAIN(TestDatabaseUrl)
#include "tst_databaseurl.moc"
