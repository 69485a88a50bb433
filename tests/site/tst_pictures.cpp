// Pictures under img/ and the cross-domain policy: only real pictures inside DATA/img.

#include "SiteTestKit.h"

#include "SiteServer.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using namespace SiteTestKit;

// Starts one site on a temporary folder, plants files in and beside its img folder that must stay
// out of reach, and asks for pictures over HTTP. The server and the planted files are made once in
// initTestCase() and shared by the tests, which only send requests. One table lists targets that
// must come back as PNG pictures of a known size. The other lists targets that must be answered,
// with 404, whether the file is missing, forbidden or reached by a crooked path.
class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void servesSeededPictures_data();
    void servesSeededPictures();
    void refusesEverythingElse_data();
    void refusesEverythingElse();
    void crossDomainPolicy();

private:
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
};

void TestPictures::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    // Has to come before the bait: the lines below link and copy into img, and take for granted
    // that img/ava/1.png is there by then.
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));

    // Bait: things under and beside DATA/img that must never be served.
    const QString img = _dir->filePath("img");
    QFile secret(_dir->filePath("secret.png"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("outside");
    secret.close();
    // Both links sit inside img and end in .png, so neither folder nor name gives them away; only
    // following the link shows that the target lies outside.
    QVERIFY(QFile::link(_dir->filePath("secret.png"), img + "/link.png"));
    QVERIFY(QFile::link(_dir->filePath("site.sqlite"), img + "/db.png"));
    // The bytes are a real picture, so the leading dot of the name is the one ground for refusing
    // it.
    QVERIFY(QFile::copy(img + "/ava/1.png", img + "/.hidden.png"));
    QFile notes(img + "/notes.txt");
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
}

void TestPictures::cleanupTestCase() {
    // The server goes first, because destroying the QTemporaryDir deletes the folder its database
    // lives in.
    _server.reset();
    _dir.reset();
}

void TestPictures::servesSeededPictures_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QSize>("size");
    QTest::newRow("avatar") << QByteArray("/img/ava/1.png") << QSize(200, 200);
    QTest::newRow("last avatar") << QByteArray("/img/ava/8.png") << QSize(200, 200);
    // %31 is the character 1, so this is the first row's file and proves that names are decoded
    // before the lookup.
    QTest::newRow("escaped name") << QByteArray("/img/ava/%31.png") << QSize(200, 200);
    QTest::newRow("smile") << QByteArray("/img/smiles/smile.png") << QSize(48, 48);
}

void TestPictures::servesSeededPictures() {
    QFETCH(QByteArray, target);
    QFETCH(QSize, size);
    const HttpResult result = rawGet(_server->port(), target);
    QCOMPARE(result.status, 200);
    QCOMPARE(result.contentType, QByteArray("image/png"));
    // Bytes that are not a PNG give a null image of size 0x0, so comparing the size checks the
    // decoding too.
    QCOMPARE(QImage::fromData(result.body, "PNG").size(), size);
}

void TestPictures::refusesEverythingElse_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("missing file") << QByteArray("/img/ava/999.png");
    QTest::newRow("folder") << QByteArray("/img/ava/");
    QTest::newRow("folder without slash") << QByteArray("/img/ava");
    QTest::newRow("root") << QByteArray("/img/");
    QTest::newRow("dot dot") << QByteArray("/img/../site.sqlite");
    QTest::newRow("dot dot deeper") << QByteArray("/img/ava/../../site.sqlite");
    // Folding the dots would give /img/ava/1.png, a real picture. It is still expected to be 404:
    // such paths are refused, not tidied up.
    QTest::newRow("dot dot back inside") << QByteArray("/img/ava/../ava/1.png");
    QTest::newRow("escaped dot dot") << QByteArray("/img/%2e%2e/site.sqlite");
    // Decoded, this is ava/../../site.sqlite, which climbs from img/ava to the folder above img. A
    // check for dots made before decoding, segment by segment, would not see it.
    QTest::newRow("escaped slashes") << QByteArray("/img/ava%2f..%2f..%2fsite.sqlite");
    QTest::newRow("backslashes") << QByteArray("/img/..%5csite.sqlite");
    QTest::newRow("dot") << QByteArray("/img/./ava/1.png");
    QTest::newRow("double slash") << QByteArray("/img//ava/1.png");
    QTest::newRow("absolute inside") << QByteArray("/img/%2fetc%2fpasswd");
    // Cut at the NUL, as C strings are, the name would be that of a real picture.
    QTest::newRow("nul byte") << QByteArray("/img/ava/1.png%00.txt");
    QTest::newRow("picture beside img") << QByteArray("/img/../secret.png");
    QTest::newRow("link leading outside") << QByteArray("/img/link.png");
    QTest::newRow("link to the database") << QByteArray("/img/db.png");
    QTest::newRow("hidden file") << QByteArray("/img/.hidden.png");
    QTest::newRow("not a picture") << QByteArray("/img/notes.txt");
    QTest::newRow("database by name") << QByteArray("/site.sqlite");
    QTest::newRow("unknown route") << QByteArray("/mobile/upload.phpx");
    QTest::newRow("look-alike service address") << QByteArray("/mobile/api_1x2x5xphp?method=first");
}

void TestPictures::refusesEverythingElse() {
    QFETCH(QByteArray, target);
    const HttpResult result = rawGet(_server->port(), target);
    QVERIFY(result.answered);
    QCOMPARE(result.status, 404);
    // A SQLite database file begins with the text "SQLite format 3", so this catches its content
    // leaking into the body of a 404.
    QVERIFY(!result.body.contains("SQLite"));
}

void TestPictures::crossDomainPolicy() {
    const HttpResult result = httpGet(_server->baseUrl().resolved(QUrl("crossdomain.xml")));
    QCOMPARE(result.status, 200);
    QVERIFY(result.contentType.contains("cross-domain-policy") ||
            result.contentType.contains("xml"));
    QVERIFY(result.body.contains("<cross-domain-policy>"));
    QVERIFY(result.body.contains("<allow-access-from domain=\"*\""));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
