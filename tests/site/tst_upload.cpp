// Photo upload: who may upload (a device and its own member), the pictures the site takes
// (raster formats told by their bytes, within the byte and pixel caps, decodable), how it
// stores them (its own names, re-encoded, scaled, turned, without metadata), the ids it
// answers with, what it refuses, that only the uploading device's question or answer takes
// a photo, and the pending uploads' lifetime and cap.

#include "SiteTestKit.h"

#include "Database.h"
#include "MemberStore.h"
#include "Photos.h"
#include "ServiceContext.h"
#include "SiteServer.h"
#include "SqlDate.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>

using namespace SiteTestKit;

namespace {

QImage picture(int width, int height, bool alpha = false) {
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgba(x * 255 / width, y * 255 / height, 128, alpha && x < 8 ? 0 : 255));
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format,
                   QImageIOHandler::Transformations turn = QImageIOHandler::TransformationNone,
                   const QString& comment = {}) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn);
    if (!comment.isEmpty())
        writer.setText(QStringLiteral("Description"), comment);
    if (!writer.write(image))
        qWarning("cannot write %s: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// The smallest GIF there is: one transparent pixel.
const QByteArray tinyGif = QByteArray::fromHex(
    "47494638396101000100800000ffffff00000021f90401000000002c00000000010001000002024401003b");

quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 v) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char((v >> shift) & 0xFF);
    return bytes;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    return bigEndian(quint32(data.size())) + type + data + bigEndian(crc32(type + data));
}

// A well-formed PNG of a few dozen bytes that claims a picture of width x height: its pixels
// are a short compressed stream that would unpack to far more than it holds.
QByteArray pngClaiming(quint32 width, quint32 height) {
    return QByteArray("\x89PNG\r\n\x1a\n", 8) +
           chunk("IHDR", bigEndian(width) + bigEndian(height) +
                             QByteArray::fromHex("0802000000")) + // 8 bit RGB, no interlace
           chunk("IDAT", qCompress(QByteArray(1000, '\0')).mid(4)) +
           chunk("IEND", {});
}

// The upload address as the demo member's device calls it.
const QString demoQuery = QStringLiteral("?imei=vopramo-demo-device&my_id=1");

const QRegularExpression storedPath(QStringLiteral("^img/uploads/[0-9a-f]{32}\\.(jpg|png)$"));

} // namespace

class TestUpload : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void whoMayUpload_data();
    void whoMayUpload();
    void accepts_data();
    void accepts();
    void refuses_data();
    void refuses();
    void scaledAndTurned();
    void metadataDropped();
    void idsTellNothing();
    void uploadThenAttach();
    void onlyTheUploadingDeviceTakes();
    void expiredUploadsCleared();
    void pendingCapPerAddress();
    void onlyPost();

private:
    HttpResult upload(const QByteArray& bytes, const QByteArray& type = "application/octet-stream",
                      const QString& query = demoQuery) const;
    qint64 idOf(const HttpResult& result) const;
    qint64 count(const QString& sql, const QVariantList& values = {}) const;
    int files() const;

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
    QUrl _base;
};

void TestUpload::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
    _base = _server->baseUrl();
    QVERIFY(_server->context().members().linkDevice("phone-of-2", 2));
}

void TestUpload::cleanupTestCase() {
    _server.reset();
    _dir.reset();
}

HttpResult TestUpload::upload(const QByteArray& bytes, const QByteArray& type,
                              const QString& query) const {
    return httpPost(_base.resolved(QUrl("mobile/upload.php" + query)), bytes, type);
}

qint64 TestUpload::idOf(const HttpResult& result) const {
    const QByteArray body = result.body;
    if (!body.startsWith("id="))
        return 0;
    bool ok = false;
    const qint64 id = body.mid(3).toLongLong(&ok);
    return ok ? id : 0;
}

qint64 TestUpload::count(const QString& sql, const QVariantList& values) const {
    return _server->context().database().scalar(sql, values, -1).toLongLong();
}

int TestUpload::files() const {
    return int(QDir(_dir->filePath("img/uploads")).entryList(QDir::Files).size());
}

void TestUpload::whoMayUpload_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::newRow("the demo member's device") << demoQuery << 200;
    QTest::newRow("another member's device") << "?imei=phone-of-2&my_id=2" << 200;
    QTest::newRow("no query") << "" << 400;
    QTest::newRow("no device") << "?my_id=1" << 400;
    QTest::newRow("an empty device") << "?imei=&my_id=1" << 400;
    QTest::newRow("no member named") << "?imei=vopramo-demo-device" << 403;
    QTest::newRow("another member named") << "?imei=vopramo-demo-device&my_id=2" << 403;
    QTest::newRow("a device no member holds") << "?imei=guest-device&my_id=0" << 403;
    QTest::newRow("a device no member holds, naming one") << "?imei=guest-device&my_id=1" << 403;
}

void TestUpload::whoMayUpload() {
    QFETCH(QString, query);
    QFETCH(int, status);
    const qint64 photos = count("SELECT COUNT(*) FROM photos");
    const HttpResult result =
        upload(encoded(picture(12, 12), "png"), "application/octet-stream", query);
    QCOMPARE(result.status, status);
    QCOMPARE(result.body.startsWith("id="), status == 200);
    QCOMPARE(count("SELECT COUNT(*) FROM photos"), photos + (status == 200 ? 1 : 0));
}

void TestUpload::accepts_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("suffix");
    const QImage plain = picture(64, 48);
    QTest::newRow("png") << encoded(plain, "png") << QByteArray("application/octet-stream")
                         << QSize(64, 48) << "jpg";
    QTest::newRow("png with transparency")
        << encoded(picture(64, 48, true), "png") << QByteArray("application/octet-stream")
        << QSize(64, 48) << "png";
    QTest::newRow("jpeg") << encoded(plain, "jpeg") << QByteArray("application/octet-stream")
                          << QSize(64, 48) << "jpg";
    QTest::newRow("gif") << tinyGif << QByteArray("application/octet-stream") << QSize(1, 1)
                         << "png";
    QTest::newRow("webp") << encoded(plain, "webp") << QByteArray("application/octet-stream")
                          << QSize(64, 48) << "jpg";
    QTest::newRow("bmp") << encoded(plain, "bmp") << QByteArray("application/octet-stream")
                         << QSize(64, 48) << "jpg";
    QTest::newRow("a png that claims to be svg")
        << encoded(plain, "png") << QByteArray("image/svg+xml") << QSize(64, 48) << "jpg";
}

void TestUpload::accepts() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, type);
    QFETCH(QSize, size);
    QFETCH(QString, suffix);
    QVERIFY(!bytes.isEmpty());
    const HttpResult result = upload(bytes, type);
    QCOMPARE(result.status, 200);
    const qint64 id = idOf(result);
    QVERIFY2(id >= 1 && id <= INT_MAX, result.body.constData());
    QCOMPARE(result.body, "id=" + QByteArray::number(id));
    // Waiting for its question or answer, under a name of the site's own.
    const QString path = _server->context()
                             .database()
                             .scalar("SELECT path FROM photos WHERE id = ?", {id})
                             .toString();
    QVERIFY2(storedPath.match(path).hasMatch(), qPrintable(path));
    QVERIFY(path.endsWith(suffix));
    QCOMPARE(count("SELECT COUNT(*) FROM photos WHERE id = ? AND question_id IS NULL AND"
                   " answer_id IS NULL AND member_id IS NULL AND uploaded_by = ?",
                   {id, MemberStore::deviceKey(demoDevice)}),
             1);
    const HttpResult served = httpGet(_base.resolved(QUrl(path)));
    QCOMPARE(served.status, 200);
    QCOMPARE(QImage::fromData(served.body).size(), size);
}

void TestUpload::refuses_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<int>("status");
    const QByteArray octets("application/octet-stream");
    const QByteArray svg("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" "
                         "width=\"10\" height=\"10\"><rect width=\"10\" height=\"10\"/></svg>");
    QTest::newRow("empty") << QByteArray() << octets << 400;
    QTest::newRow("text") << QByteArray("hello, world") << octets << 415;
    QTest::newRow("svg") << svg << octets << 415;
    QTest::newRow("svg that claims to be png") << svg << QByteArray("image/png") << 415;
    QTest::newRow("html") << QByteArray("<html><body><script>alert(1)</script>") << octets << 415;
    QTest::newRow("png signature only") << QByteArray("\x89PNG\r\n\x1a\n", 8) << octets << 415;
    QTest::newRow("png head with junk")
        << QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'x') << octets << 415;
    QTest::newRow("jpeg head with junk")
        << QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(500, '\0') << octets << 415;
    QTest::newRow("gif head with junk")
        << QByteArray("GIF89a") + QByteArray(100, 'z') << octets << 415;
    QTest::newRow("bmp head with junk")
        << QByteArray("BM") + QByteArray(60, '\x01') << octets << 415;
    QTest::newRow("webp head with junk")
        << QByteArray("RIFF\x10\0\0\0WEBPjunkjunk", 20) << octets << 415;
    QTest::newRow("a vast picture in a small file") << pngClaiming(100000, 100000) << octets << 413;
    // A body past the upload limit never gets here: the front door refuses it (TestConnections).
}

void TestUpload::refuses() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, type);
    QFETCH(int, status);
    const qint64 photos = count("SELECT COUNT(*) FROM photos");
    const int stored = files();
    const HttpResult result = upload(bytes, type);
    QVERIFY(result.answered);
    QCOMPARE(result.status, status);
    QVERIFY2(result.body.startsWith("error="), result.body.left(200).constData());
    QCOMPARE(count("SELECT COUNT(*) FROM photos"), photos);
    QCOMPARE(files(), stored);
}

void TestUpload::scaledAndTurned() {
    const qint64 large = idOf(upload(encoded(picture(3000, 1000), "jpeg")));
    QVERIFY(large > 0);
    auto storedSize = [&](qint64 id) {
        const QString path = _server->context()
                                 .database()
                                 .scalar("SELECT path FROM photos WHERE id = ?", {id})
                                 .toString();
        return QImage(_dir->filePath(path)).size();
    };
    QCOMPARE(storedSize(large),
             QSize(3000, 1000).scaled(Photos::MAX_SIDE, Photos::MAX_SIDE, Qt::KeepAspectRatio));
    // A camera that stored its picture on its side and said so in the metadata.
    QImageWriter probe;
    probe.setFormat("jpeg");
    if (!probe.supportsOption(QImageIOHandler::ImageTransformation))
        QSKIP("this Qt writes no JPEG orientation");
    const qint64 turned =
        idOf(upload(encoded(picture(80, 40), "jpeg", QImageIOHandler::TransformationRotate90)));
    QVERIFY(turned > 0);
    QCOMPARE(storedSize(turned), QSize(40, 80));
}

void TestUpload::metadataDropped() {
    const QString secret = QStringLiteral("taken at 55.7558N 37.6173E by Anna");
    const QByteArray bytes = encoded(picture(64, 48), "jpeg", {}, secret);
    QVERIFY(bytes.contains(secret.toLatin1()));
    const qint64 id = idOf(upload(bytes));
    QVERIFY(id > 0);
    const QString path = _server->context()
                             .database()
                             .scalar("SELECT path FROM photos WHERE id = ?", {id})
                             .toString();
    QFile file(_dir->filePath(path));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("55.7558N"));
}

void TestUpload::idsTellNothing() {
    const QByteArray bytes = encoded(picture(16, 16), "png");
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i)
        ids << idOf(upload(bytes));
    bool counted = true;
    for (int i = 1; i < ids.size(); ++i) {
        QVERIFY(ids.at(i) > 0 && !ids.mid(0, i).contains(ids.at(i)));
        counted = counted && ids.at(i) == ids.at(i - 1) + 1;
    }
    QVERIFY2(!counted, "ids must not be counted up");
    // The same bytes twice are two files.
    QCOMPARE(
        count("SELECT COUNT(DISTINCT path) FROM photos WHERE id IN (?, ?)", {ids.at(0), ids.at(1)}),
        2);
}

void TestUpload::uploadThenAttach() {
    const qint64 first = idOf(upload(encoded(picture(30, 20), "png")));
    const qint64 second = idOf(upload(encoded(picture(20, 30), "jpeg")));
    QVERIFY(first > 0 && second > 0);
    const qint64 question = _server->context()
                                .database()
                                .scalar("SELECT MIN(id) FROM questions WHERE is_open = 1 AND"
                                        " is_poll = 0")
                                .toLongLong();
    const QJsonObject reply = call(_base, "new_answer", demoDevice, "1",
                                   {{"question_id", QString::number(question)},
                                    {"text", "two photos"},
                                    {"upload1", QString::number(second)},
                                    {"upload2", QString::number(first)}});
    const QJsonArray photos =
        reply.value("answers").toArray().first().toObject().value("photo").toArray();
    QCOMPARE(photos.size(), 2);
    const QImage shown =
        QImage::fromData(httpGet(_base.resolved(QUrl(photos.at(0).toString().mid(1)))).body);
    QCOMPARE(shown.size(), QSize(20, 30));
    QCOMPARE(count("SELECT member_id FROM photos WHERE id = ?", {first}), 1);
}

void TestUpload::onlyTheUploadingDeviceTakes() {
    const qint64 photo = idOf(upload(encoded(picture(24, 16), "png")));
    QVERIFY(photo > 0);
    const qint64 question = _server->context()
                                .database()
                                .scalar("SELECT MIN(id) FROM questions WHERE is_open = 1 AND"
                                        " is_poll = 0")
                                .toLongLong();
    // Member 2's phone knows the id (it is no secret once a thread shows it): no use to it.
    const QJsonObject other = call(_base, "new_answer", "phone-of-2", "2",
                                   {{"question_id", QString::number(question)},
                                    {"text", "not my photo"},
                                    {"upload1", QString::number(photo)}});
    QVERIFY(other.value("answers").toArray().first().toObject().contains("id"));
    QVERIFY(!other.value("answers").toArray().first().toObject().contains("photo"));
    QCOMPARE(count("SELECT COUNT(*) FROM photos WHERE id = ? AND answer_id IS NULL", {photo}), 1);
    const QJsonObject mine = call(_base, "new_answer", demoDevice, "1",
                                  {{"question_id", QString::number(question)},
                                   {"text", "my photo"},
                                   {"upload1", QString::number(photo)}});
    QCOMPARE(mine.value("answers").toArray().first().toObject().value("photo").toArray().size(), 1);
}

void TestUpload::expiredUploadsCleared() {
    Database& db = _server->context().database();
    const QString old =
        SqlDate::fromSecs(QDateTime::currentSecsSinceEpoch() - Photos::PENDING_SECONDS - 60);
    QDir().mkpath(_dir->filePath("img/uploads"));
    QFile stale(_dir->filePath("img/uploads/0123456789abcdef0123456789abcdef.jpg"));
    QVERIFY(stale.open(QIODevice::WriteOnly) && stale.write("x") == 1);
    stale.close();
    QVERIFY(db.run("INSERT INTO photos (id, path, created) VALUES (2000000077, ?, ?)",
                   {"img/uploads/0123456789abcdef0123456789abcdef.jpg", old})
                .isActive());
    // A stored path that points outside the uploads must never make the site delete a file.
    QVERIFY(
        db.run("INSERT INTO photos (id, path, created) VALUES (2000000078, '../site.sqlite', ?)",
               {old})
            .isActive());
    const qint64 attachedOld =
        db.scalar("SELECT MIN(id) FROM photos WHERE question_id IS NOT NULL").toLongLong();
    QVERIFY(db.run("UPDATE photos SET created = ? WHERE id = ?", {old, attachedOld}).isActive());

    QVERIFY(idOf(upload(encoded(picture(10, 10), "png"))) > 0);
    QCOMPARE(count("SELECT COUNT(*) FROM photos WHERE id IN (2000000077, 2000000078)"), 0);
    QVERIFY(!stale.exists());
    // (On PostgreSQL there is no database file to lose.)
    QVERIFY(onPostgres() || QFile::exists(_server->databaseFile()));
    QCOMPARE(count("SELECT COUNT(*) FROM photos WHERE id = ?", {attachedOld}), 1);
}

void TestUpload::pendingCapPerAddress() {
    QTemporaryDir dir;
    SiteServer server(dir.path(), siteOptions(dir.path()));
    QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
    const QUrl address = server.baseUrl().resolved(QUrl("mobile/upload.php" + demoQuery));
    const QByteArray bytes = encoded(picture(8, 8), "png");
    QList<qint64> ids;
    for (int i = 0; i < Photos::MAX_PENDING_PER_ADDRESS; ++i) {
        const HttpResult r = httpPost(address, bytes, "application/octet-stream");
        QCOMPARE(r.status, 200);
        ids << idOf(r);
    }
    const HttpResult over = httpPost(address, bytes, "application/octet-stream");
    QCOMPARE(over.status, 429);
    QVERIFY(over.body.startsWith("error="));
    // One of them taken by an answer makes room for one more.
    const qint64 question = server.context()
                                .database()
                                .scalar("SELECT MIN(id) FROM questions WHERE is_open = 1 AND"
                                        " is_poll = 0")
                                .toLongLong();
    const QJsonObject answer = call(server.baseUrl(), "new_answer", demoDevice, "1",
                                    {{"question_id", QString::number(question)},
                                     {"text", "one photo"},
                                     {"upload1", QString::number(ids.first())}});
    QVERIFY(answer.value("answers").toArray().first().toObject().contains("photo"));
    QCOMPARE(httpPost(address, bytes, "application/octet-stream").status, 200);
    QCOMPARE(httpPost(address, bytes, "application/octet-stream").status, 429);
}

void TestUpload::onlyPost() {
    const HttpResult get = httpGet(_base.resolved(QUrl("mobile/upload.php")));
    QVERIFY(get.answered);
    QVERIFY(get.status >= 400);
    QVERIFY(!get.body.startsWith("id="));
}

QTEST_MAIN(TestUpload)
#include "tst_upload.moc"
