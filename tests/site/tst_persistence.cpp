// The data folder: seeded once, kept across restarts, one database connection per server.

#include "SiteTestKit.h"

#include "Database.h"
#include "DemoPeople.h"
#include "DemoQuestions.h"
#include "LoginTokens.h"
#include "MemberStore.h"
#include "ServiceContext.h"
#include "SiteServer.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace SiteTestKit;

namespace {

// Every file under DATA/img with a hash of its bytes.
QMap<QString, QByteArray> pictures(const QString& dataDir) {
    // Keyed by path, so two scans compare equal whatever order the folder is read in.
    QMap<QString, QByteArray> files;
    QDirIterator it(dataDir + "/img", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A file that can't be opened is left out, which then shows as a wrong number of pictures.
        if (file.open(QIODevice::ReadOnly))
            files.insert(path,
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
    }
    return files;
}

} // namespace

// Each test makes its own temporary folders and servers, so none depends on what another left
// behind. The folder is declared before its server and so is deleted after it.
class TestPersistence : public QObject {
    Q_OBJECT

private slots:
    void restartKeepsData();
    void twoServersSideBySide();
    void listensOnAFreePort();
    void refusesNewerDatabase();
    void unwritableDataFolder();
};

void TestPersistence::restartKeepsData() {
    QTemporaryDir dir;
    QJsonObject demoBefore;
    QString token;
    QMap<QString, QByteArray> picturesBefore;
    {
        // The block ends this server's life before the next one opens the same folder, as in a
        // real restart.
        SiteServer server(dir.path(), siteOptions(dir.path()));
        QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
        demoBefore = call(server.baseUrl(), "first", demoDevice, "0").value("user").toObject();
        // The device isn't linked yet, so its reply offers login addresses, and the token is a
        // query parameter of one of them.
        const QString fb = call(server.baseUrl(), "first", "phone-a", "0")
                               .value("soc")
                               .toObject()
                               .value("fb")
                               .toString();
        token = QUrlQuery(QUrl(fb)).queryItemValue("token");
        // Changes a later method would make: a new link and a new rating.
        QVERIFY(server.context().members().linkDevice("phone-a", 3));
        // A rating set by hand to a negative value would be lost if the second start seeded the
        // members again.
        QVERIFY(server.context()
                    .database()
                    .run("UPDATE members SET rating = ? WHERE id = ?", {-5, 3})
                    .isActive());
        picturesBefore = pictures(dir.path());
        // Avatars, smile pictures (two symbols share one) and the photos.
        QCOMPARE(picturesBefore.size(),
                 8 + DemoPeople::EXTRA_MEMBERS + 13 + DemoQuestions::photoFiles().size());
    }
    SiteServer server(dir.path(), siteOptions(dir.path()));
    QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
    const QUrl base = server.baseUrl();
    // The login token handed out before still opens its login (until the device's next
    // `first` replaces it).
    QVERIFY(server.context().loginTokens().find(token));
    const QJsonObject demoAfter = call(base, "first", demoDevice, "0").value("user").toObject();
    QVERIFY2(demoAfter == demoBefore, jsonText(demoAfter));
    // Not seeded again: the same members, the changes are there, the pictures untouched.
    QCOMPARE(server.context().database().scalar("SELECT COUNT(*) FROM members").toInt(),
             8 + DemoPeople::EXTRA_MEMBERS);
    // Fourteen symbols against the thirteen pictures counted above, as two of them share a file.
    QCOMPARE(server.context().database().scalar("SELECT COUNT(*) FROM smiles").toInt(), 14);
    // Has to stay below the token check, because this call replaces the token of phone-a. The id 3
    // shows that the link made before the restart was kept.
    QCOMPARE(call(base, "first", "phone-a", "0").value("user").toObject().value("id").toInt(), 3);
    QCOMPARE(call(base, "get_rating", "phone-a", "3").value("cnt").toInt(), -5);
    // Compares paths and hashes together, so a picture added, lost or rewritten by the second
    // start would be found.
    QCOMPARE(pictures(dir.path()), picturesBefore);
    QCOMPARE(server.context().database().schemaVersion(), Database::SCHEMA_VERSION);
}

// Qt keeps database connections by name for the whole process, so two servers must not end up on
// the same one. The phone linked to member 2 on the first server must stay unknown, id 0, on the
// second.
void TestPersistence::twoServersSideBySide() {
    QTemporaryDir dirA;
    QTemporaryDir dirB;
    SiteServer a(dirA.path(), siteOptions(dirA.path()));
    SiteServer b(dirB.path(), siteOptions(dirB.path()));
    QVERIFY(a.isReady() && a.listen());
    QVERIFY(b.isReady() && b.listen());
    QVERIFY(a.port() != b.port());
    QVERIFY(a.context().members().linkDevice("phone-a", 2));
    QCOMPARE(
        call(a.baseUrl(), "first", "phone-a", "0").value("user").toObject().value("id").toInt(), 2);
    QCOMPARE(
        call(b.baseUrl(), "first", "phone-a", "0").value("user").toObject().value("id").toInt(), 0);
    QCOMPARE(
        call(b.baseUrl(), "first", demoDevice, "0").value("user").toObject().value("id").toInt(),
        1);
}

void TestPersistence::listensOnAFreePort() {
    QTemporaryDir dir;
    SiteServer server(dir.path(), siteOptions(dir.path()));
    QVERIFY(server.baseUrl().isEmpty());
    // Port 0 lets the system choose a free port, which is known only after listening has begun;
    // until then the base address is empty.
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QVERIFY(server.port() != 0);
    QCOMPARE(server.baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.port())));
    // The port is taken now.
    QTemporaryDir otherDir;
    // It has a folder of its own, so the taken port is the only thing the two servers compete for.
    SiteServer other(otherDir.path(), siteOptions(otherDir.path()));
    QVERIFY(!other.listen(QHostAddress::LocalHost, server.port()));
    QVERIFY(!other.errorString().isEmpty());
}

void TestPersistence::refusesNewerDatabase() {
    QTemporaryDir dir;
    {
        // As a later site leaves its version, on either engine.
        const DatabaseUrl url = DatabaseUrl::parse(databaseFor(dir.path()));
        // A named connection of the test's own, apart from the server's. The block makes sure that
        // its handle is gone before removeDatabase(), which must not run while the connection is
        // in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(
            url.engine() == DatabaseUrl::Engine::SQLite ? "QSQLITE" : "QPSQL", "newer");
        db.setDatabaseName(url.databaseName());
        db.setHostName(url.host());
        db.setUserName(url.user());
        QVERIFY(db.open());
        // SQLite keeps the version in the file's user_version, while the other engine needs a
        // table for it. Both get 99, which the server must take for a later schema.
        const QStringList later =
            url.engine() == DatabaseUrl::Engine::SQLite
                ? QStringList{"PRAGMA user_version = 99"}
                : QStringList{"CREATE TABLE site_schema (version INTEGER NOT NULL)",
                              "INSERT INTO site_schema VALUES (99)"};
        for (const QString& sql : later)
            QVERIFY(QSqlQuery(db).exec(sql));
        db.close();
    }
    QSqlDatabase::removeDatabase("newer");
    SiteServer server(dir.path(), siteOptions(dir.path()));
    QVERIFY(!server.isReady());
    QVERIFY2(server.errorString().contains("newer"), qPrintable(server.errorString()));
    // A server that isn't ready must refuse to listen as well, so that a caller who skips
    // isReady() doesn't serve from a database it can't read.
    QVERIFY(!server.listen());
}

void TestPersistence::unwritableDataFolder() {
    QTemporaryDir dir;
    // A file where the data folder should be.
    QFile blocker(dir.filePath("data"));
    // Opening for writing creates the file. With its name taken, no folder can be made at that
    // path, and this works even for a user whom folder permissions don't stop.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SiteServer server(dir.filePath("data"), siteOptions(dir.filePath("data")));
    QVERIFY(!server.isReady());
    QVERIFY(!server.errorString().isEmpty());
    QVERIFY(!server.listen());
}

QTEST_MAIN(TestPersistence)
#include "tst_persistence.moc"
