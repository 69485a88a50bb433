/*
 * Exercises the loading of remote pictures from address to pixels, with real HTTP requests to two
 * local servers. A scripted fake service answers by path from a route table, while a small second
 * server gives real status codes and redirects and records what it was asked for. Most tests set
 * up routes, start a load, let the event loop run until the loader reports or stops loading, then
 * compare the part's child pixmap, the callback count and the requests received. Byte-building
 * helpers make pictures that Qt would not write, and two kernel-level watchers tell whether local
 * files were touched. The picture cache is shared by the whole process, so it is emptied before
 * each test row.
 */
#include "FakeService.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "core/AppInfo.h"
#include "core/DeviceInfo.h"
#include "ui/ImgLoader.h"
#include "ui/PictureCache.h"
#include "ui/RasterDecoder.h"
#include "ui/SmilePage.h"
#include "ui/TextBox.h"

#include <QBuffer>
#include <QGraphicsObject>
#include <QGraphicsPixmapItem>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QtEndian>
#include <QtTest>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using Parts = QList<QGraphicsObject*>;

namespace {

QByteArray png(int w, int h) {
    return pngBytes(w, h, Qt::red);
}

// Computes the checksum that closes every PNG chunk: the register starts as all ones, takes the
// bytes in low bit first, and is inverted at the end. A wrong value would let a reader reject the
// chunk before it looked at the claimed size.
quint32 crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : data) {
        crc ^= quint8(c);
        // The term 0u - (crc & 1u) is all ones when the low bit is set and zero when it is not, so
        // the polynomial is mixed in only when a set bit is shifted out, without a branch.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Frames data as a PNG chunk. The big-endian length counts the data alone, while the checksum
// covers the type and the data: a 13-byte IHDR starts with 00 00 00 0D, and an IEND with no data
// has length 0 but still a checksum over its type.
QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian(quint32(data.size()), out.data());
    QByteArray crc(4, '\0');
    qToBigEndian(crc32(type + data), crc.data());
    return out + type + data + crc;
}

// A well-formed PNG header that claims a picture of w by h pixels, with a token of data.
QByteArray pngClaiming(quint32 w, quint32 h) {
    // Width and height go in as big-endian numbers at offsets 0 and 4. The bytes left at zero
    // after the colour type select the standard compression and filter methods and no interlacing.
    QByteArray ihdr(13, '\0');
    qToBigEndian(w, ihdr.data());
    qToBigEndian(h, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 6; // RGBA
    // The data chunk is the same few bytes whatever w and h are, so a claim of 100000 by 100000
    // costs no memory to build. The signature is given its length of 8 explicitly.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) +
           chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
}

// Tells whether anyone opens `path` from now on, by the kernel's own account (inotify), so the
// answer depends neither on the file's contents nor on how the file system keeps access times.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) {
        // Non-blocking, so that opened() returns at once when nothing has happened instead of
        // waiting for an event.
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd >= 0)
            _wd = inotify_add_watch(_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~OpenWatch() {
        if (_fd >= 0)
            ::close(_fd);
    }
    // Has to be checked before opened() is believed: with a failed descriptor or watch the read
    // yields nothing, which looks just like a file nobody opened.
    bool valid() const { return _fd >= 0 && _wd >= 0; }
    // Events are queued when the open happens, so this needs no waiting.
    bool opened() const {
        // The kernel writes inotify_event records into this buffer, hence the alignment. Reading
        // takes the events off the queue, so a second call reports only opens that came after the
        // first.
        alignas(inotify_event) char buf[4096];
        return ::read(_fd, buf, sizeof buf) > 0;
    }

private:
    int _fd = -1;
    int _wd = -1;
};

// The writer's end of a FIFO, held out from a thread of its own: a reader that opens the FIFO
// (which blocks until a writer comes) is seen, let go at once with an empty stream, and
// counted, so a loader that reads it fails the test instead of hanging it.
class FifoWriter {
public:
    // Starts the polling thread in the constructor's body, when the path, the flag and the counter
    // it uses have all been initialised.
    explicit FifoWriter(const QString& path) : _path(QFile::encodeName(path)) {
        _thread = std::thread([this]() {
            while (!_stop) {
                // A non-blocking open for writing fails on a FIFO that has no reader, so a valid
                // descriptor proves that someone holds the reading end. Closing it straight away
                // gives that reader an end of file. A reader that stays may be counted more than
                // once, so only zero against non-zero means anything.
                const int fd = ::open(_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    ++_readers;
                    ::close(fd);
                }
                // The loop polls without sleeping; yielding gives the other threads a turn between
                // two tries.
                std::this_thread::yield();
            }
        });
    }
    ~FifoWriter() {
        // The flag must be set before the join, or the thread would never leave its loop. The join
        // itself is required because destroying a std::thread that is still joinable ends the
        // program.
        _stop = true;
        _thread.join();
    }
    int readers() const { return _readers; }

private:
    QByteArray _path;
    // The flag is written by the test's thread and read by the polling one, and the counter goes
    // the other way, so both are atomic.
    std::atomic<bool> _stop{false};
    std::atomic<int> _readers{0};
    std::thread _thread;
};

// Saves a small picture through an in-memory buffer, so the bytes begin with whatever signature
// Qt's own writer for that format produces.
QByteArray encoded(const char* format) {
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A GIF of `frames` frames of 1 by 1 pixel on a logical screen of `screen` (Qt writes none).
QByteArray gifOfFrames(int frames, QSize screen = QSize(1, 1)) {
    // One complete frame, which does not depend on the screen size. The screen can therefore be
    // made far larger than the single pixel drawn on it, and the frame count grows by plain
    // repetition.
    const QByteArray frame = QByteArray::fromHex("21f9040100000000"
                                                 "2c000000000100010000"
                                                 "0202440100");
    // The logical screen is stored as two little-endian 16-bit numbers, so a side can be at most
    // 65535.
    QByteArray size(4, '\0');
    qToLittleEndian(quint16(screen.width()), size.data());
    qToLittleEndian(quint16(screen.height()), size.data() + 2);
    return "GIF89a" + size + QByteArray::fromHex("800000ffffff000000") + frame.repeated(frames) +
           QByteArray::fromHex("3b");
}

// Measures a part as its parent sees it, with the part's own scale applied. A 200 by 100 picture
// fitted into 100 by 100 has a child rectangle of 200 by 100, and this returns 100 by 50.
QSizeF shownSize(QGraphicsObject* part) {
    return part->mapRectToParent(part->childrenBoundingRect()).size();
}

} // namespace

// Remote pictures: fitting, alignment, addresses, batches, and every way a picture can fail.
class TestImgLoader : public QObject {
    Q_OBJECT

    FakeService* _fake = nullptr;
    // A second, real HTTP server for what the scripted service is not used for here: status codes
    // and redirects. It has the test object as its parent and lives as long as it does.
    QHttpServer* _http = nullptr;
    // Filled in once the routes are set up; the route handlers read it only when a request
    // arrives, by which time it is valid.
    quint16 _httpPort = 0;
    // Looked up at the moment of each request, so a test can change the answer for a path between
    // two loads. It is emptied before every row.
    QHash<QString, FakeService::Reaction> _routes;
    QTemporaryDir _dir;
    QString _localPicture; // named so that its address holds "http" and is taken as it stands
    QStringList _hits;     // paths the picture server at _httpPort was asked for, in order

    // Sends the location as given. A bare path such as /hop/2 is resolved by the client against
    // the address it has just asked.
    static QHttpServerResponse redirect(const QString& location) {
        QHttpServerResponse r(QHttpServerResponse::StatusCode::Found);
        r.addHeader("Location", location.toUtf8());
        return r;
    }
    QString picturesAt(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(_httpPort).arg(path);
    }
    // Replaces an earlier route for the same path. The type is image/png whatever the body is, so
    // garbage and truncated bodies are also announced as pictures.
    void serve(const QString& path, const QByteArray& body) {
        _routes.insert(path,
                       FakeService::Reaction{FakeService::Action::Respond, body, "image/png"});
    }
    // Leaves a request for this path unanswered until the test calls releaseHeld(), which gives it
    // time to look at the state while a load is in flight.
    void holdAt(const QString& path) { _routes.insert(path, FakeService::hold()); }
    // The base address ends in a slash, so the leading one of the path is dropped: "/a.png" is
    // appended as "a.png".
    QString url(const QString& path) const { return _fake->baseUrl() + path.mid(1); }

private slots:
    // Runs once, before any data function, so the rows can already use _httpPort and
    // _localPicture.
    void initTestCase() {
        // Debug output has to be on for the trace test: QTest::ignoreMessage() fails a test whose
        // expected message never arrives.
        QLoggingCategory::setFilterRules(QStringLiteral("vopramo.debug=true"));
        _fake = new FakeService(this);
        QVERIFY(_fake->listen());
        // A path without a route gets its connection closed. The "connection closed" failure row
        // relies on this by asking for /closed.png, which nothing serves.
        _fake->setScript([this](const FakeService::Request& r) {
            return _routes.value(r.path, FakeService::Reaction{FakeService::Action::Close, {}, {}});
        });
        // A real "not found" that still carries a valid picture, so only the status can fail it.
        _http = new QHttpServer(this);
        _http->route("/missing.png", []() {
            return QHttpServerResponse("image/png", png(10, 10),
                                       QHttpServerResponse::StatusCode::NotFound);
        });
        // A hostile picture server: chains of redirects, and redirects that leave the web.
        _http->route("/hop/<arg>", [this](int n) {
            _hits << QStringLiteral("/hop/%1").arg(n);
            // The number is how many redirects are left: /hop/2 leads to /hop/1, then to /hop/0,
            // which answers with the picture. Each step is recorded first, so _hits shows how far
            // a client went.
            if (n <= 0)
                return QHttpServerResponse("image/png", png(10, 10));
            return redirect(QStringLiteral("/hop/%1").arg(n - 1));
        });
        // Each name leads to a different kind of target, and one that is not listed, such as
        // "host", falls through to the other host. The file and data targets are real pictures, so
        // following them would put something on show.
        _http->route("/to/<arg>", [this](const QString& where) {
            _hits << "/to/" + where;
            if (where == "file")
                return redirect(QUrl::fromLocalFile(_localPicture).toString());
            if (where == "ftp")
                return redirect(QStringLiteral("ftp://127.0.0.1:%1/hop/0").arg(_httpPort));
            if (where == "data")
                return redirect("data:image/png;base64," + png(4, 4).toBase64());
            // Another host name and port: the fake service.
            return redirect(url("/elsewhere.png").replace("127.0.0.1", "localhost"));
        });
        // No port is given, so the system picks a free one; a result of 0 means the server could
        // not listen.
        _httpPort = _http->listen(QHostAddress::LocalHost);
        QVERIFY(_httpPort);
        QVERIFY(_dir.isValid());
        _localPicture = _dir.filePath("http.png");
        QFile file(_localPicture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(4, 4));
    }
    // Runs before every data row, not just every test function, so routes, recorded requests and
    // the site address changed by one row do not reach the next.
    void init() {
        resetClientState();
        // The same address serves other bytes from one test to the next.
        PictureCache::instance()->clear();
        // Tests that point the site elsewhere need not put it back, since it is set again here.
        AppInfo::SITE_URL = _fake->baseUrl();
        _routes.clear();
        _fake->clear();
        _hits.clear();
    }

    // `decoded`: the pixels kept, at the scale factor `scale` (the offscreen screen has a pixel
    // ratio of 1): the size shown in device pixels, never more than the picture has.
    void fitting_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("asked");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QSizeF>("shown");
        QTest::addColumn<QSize>("decoded");
        // The smaller of the two ratios wins, so the whole picture fits: 200 by 100 into 100 by
        // 100 gives min(0.5, 1) = 0.5, hence 100 by 50.
        QTest::newRow("both, wider than tall")
            << QSize(200, 100) << QSizeF(100, 100) << 1.0 << QSizeF(100, 50) << QSize(100, 50);
        QTest::newRow("both, taller than wide")
            << QSize(100, 200) << QSizeF(100, 100) << 1.0 << QSizeF(50, 100) << QSize(50, 100);
        QTest::newRow("both, square")
            << QSize(100, 100) << QSizeF(100, 100) << 1.0 << QSizeF(100, 100) << QSize(100, 100);
        // The height is the tighter side here: 30 / 50 = 0.6 against 100 / 50 = 2, so the square
        // becomes 30 by 30.
        QTest::newRow("both, square gets the height")
            << QSize(50, 50) << QSizeF(100, 30) << 1.0 << QSizeF(30, 30) << QSize(30, 30);
        // A side of 0 means it was not asked for, and the other alone sets the scale: 50 / 200 =
        // 0.25 turns 400 by 200 into 100 by 50.
        QTest::newRow("only height")
            << QSize(400, 200) << QSizeF(0, 50) << 1.0 << QSizeF(100, 50) << QSize(100, 50);
        QTest::newRow("only width")
            << QSize(400, 200) << QSizeF(100, 0) << 1.0 << QSizeF(100, 50) << QSize(100, 50);
        QTest::newRow("neither") << QSize(30, 20) << QSizeF(0, 0) << 1.0 << QSizeF(30, 20)
                                 << QSize(30, 20);
        // The shown size is still 100 by 50, but each unit covers 1.5 device pixels, so 150 by 75
        // are kept.
        QTest::newRow("scaled screen keeps more pixels")
            << QSize(400, 200) << QSizeF(100, 100) << 1.5 << QSizeF(100, 50) << QSize(150, 75);
        // The shown size would need 300 by 150 device pixels, more than the source holds, so its
        // own 200 by 100 is kept.
        QTest::newRow("never more than the picture has")
            << QSize(200, 100) << QSizeF(100, 100) << 3.0 << QSizeF(100, 50) << QSize(200, 100);
        // Enlarging is left to the part's scale, 5 here; the decoder adds no pixels.
        QTest::newRow("blown up, decoded as it is")
            << QSize(20, 10) << QSizeF(100, 100) << 1.0 << QSizeF(100, 50) << QSize(20, 10);
    }
    void fitting() {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, asked);
        QFETCH(double, scale);
        QFETCH(QSizeF, shown);
        QFETCH(QSize, decoded);
        // Set before the load begins, because the number of pixels to decode depends on it.
        DeviceInfo::scaleFactor = scale;
        serve("/p.png", png(picture.width(), picture.height()));
        ImgLoader loader;
        QGraphicsObject* part =
            loader.load("p.png", ImgLoader::ALIGN_TOP_LEFT, asked.width(), asked.height());
        // The caller owns the part. Being declared after the loader, it is also destroyed before
        // it, even when a check returns early.
        std::unique_ptr<QGraphicsObject> owned(part);
        // load() hands back an empty part at once; the bitmap becomes its child when the picture
        // is there.
        QVERIFY(part->childItems().isEmpty());
        Parts got;
        loader.onLoad([&got](QGraphicsObject* p) { got << p; }); // set after the load started
        QTRY_COMPARE(got.size(), 1);
        QCOMPARE(got.first(), part);
        QCOMPARE(part->childItems().size(), 1);
        auto* bitmap = qgraphicsitem_cast<QGraphicsPixmapItem*>(part->childItems().first());
        QVERIFY(bitmap);
        QCOMPARE(bitmap->transformationMode(), Qt::SmoothTransformation);
        QCOMPARE(bitmap->pixmap().size(), decoded);
        // However few pixels were kept, the pixmap still measures the picture's own size through
        // its device pixel ratio: 100 pixels kept of 200 means a ratio of 0.5. The part's scale
        // can therefore be worked out from the original size alone.
        QCOMPARE(bitmap->pixmap().deviceIndependentSize(), QSizeF(picture));
        QCOMPARE(part->mapRectToParent(part->childrenBoundingRect()), QRectF(QPointF(0, 0), shown));
        // Sampling the middle pixel shows that real content was decoded, which the size checks
        // alone would not.
        QCOMPARE(bitmap->pixmap().toImage().pixelColor(decoded.width() / 2, decoded.height() / 2),
                 QColor(Qt::red));
    }

    void alignment_data() {
        QTest::addColumn<QString>("align");
        QTest::addColumn<QRectF>("shown");
        // The 40 by 20 picture is halved to 20 by 10. Centred, the part's origin lies in the
        // middle of it, so it starts at (-10, -5); otherwise the origin is its top left corner.
        QTest::newRow("center") << "center" << QRectF(-10, -5, 20, 10);
        QTest::newRow("top_left") << "top_left" << QRectF(0, 0, 20, 10);
        QTest::newRow("anything else is top-left") << "left" << QRectF(0, 0, 20, 10);
    }
    void alignment() {
        QFETCH(QString, align);
        QFETCH(QRectF, shown);
        serve("/p.png", png(40, 20));
        ImgLoader loader;
        std::unique_ptr<QGraphicsObject> part(loader.load("p.png", align, 20, 20));
        part->setPos(300, 300); // the caller's placement is left alone
        QTRY_COMPARE(part->childItems().size(), 1);
        QCOMPARE(part->pos(), QPointF(300, 300));
        QCOMPARE(part->mapRectToParent(part->childrenBoundingRect()), shown.translated(300, 300));
    }

    // An address that contains "http" anywhere, in lower case, is taken as it stands; any other
    // gets the site's address in front. Several rows of the failure tests depend on this to get an
    // address past the prefixing.
    void resolve_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("resolved");
        const QString site = QStringLiteral("http://site.test/");
        QTest::newRow("relative") << "img/ava/1.png" << site + "img/ava/1.png";
        QTest::newRow("absolute") << "https://cdn.test/a.png"
                                  << "https://cdn.test/a.png";
        QTest::newRow("http in the middle") << "img/http/a.png"
                                            << "img/http/a.png";
        QTest::newRow("http at the end") << "ftp://x/ahttp"
                                         << "ftp://x/ahttp";
        QTest::newRow("upper case is not http") << "HTTP://x/a.png" << site + "HTTP://x/a.png";
    }
    void resolve() {
        QFETCH(QString, address);
        QFETCH(QString, resolved);
        AppInfo::SITE_URL = QStringLiteral("http://site.test/");
        QCOMPARE(ImgLoader::resolve(address), resolved);
    }

    void fetchesFromResolvedAddressAndTraces_data() {
        QTest::addColumn<bool>("relative");
        QTest::newRow("relative") << true;
        QTest::newRow("absolute") << false;
    }
    void fetchesFromResolvedAddressAndTraces() {
        QFETCH(bool, relative);
        // The site lives under a folder, so a relative address shows whether it was prefixed.
        AppInfo::SITE_URL = _fake->baseUrl() + "site/";
        // Both possible addresses serve a picture, so a wrong resolution would still show one, and
        // only the requested path gives it away.
        serve("/site/img/a.png", png(4, 4));
        serve("/img/a.png", png(4, 4));
        const QString address = relative ? QStringLiteral("img/a.png") : url("/img/a.png");
        const QString full = relative ? AppInfo::SITE_URL + "img/a.png" : address;
        // Both messages must be announced before the load starts. The first is the resolved
        // address alone, the second marks the arrival.
        QTest::ignoreMessage(QtDebugMsg, full.toUtf8());
        QTest::ignoreMessage(QtDebugMsg, ("COMPLETE LOAD: " + full).toUtf8());
        ImgLoader loader;
        std::unique_ptr<QGraphicsObject> part(loader.load(address));
        QTRY_COMPARE(part->childItems().size(), 1);
        QCOMPARE(_fake->requests().size(), 1);
        QCOMPARE(_fake->requests().first().path,
                 relative ? QStringLiteral("/site/img/a.png") : QStringLiteral("/img/a.png"));
    }

    void batchReportsOnceInAddressOrder() {
        holdAt("/a.png");
        serve("/b.png", png(20, 10));
        serve("/c.png", png(30, 10));
        ImgLoader loader;
        // The callback is set after the start here, which works because nothing is reported before
        // the event loop runs.
        loader.loadMas({"a.png", "b.png", "c.png"}, ImgLoader::ALIGN_TOP_LEFT);
        int calls = 0;
        Parts got;
        loader.onLoad([&](const Parts& parts) {
            ++calls;
            got = parts;
        });
        QTRY_COMPARE(_fake->heldCount(), 1);
        // The other two pictures could be answered at once, so a single request while the first is
        // held shows that the batch waits for each address in turn.
        QCOMPARE(_fake->requests().size(), 1); // one address after the other
        _fake->releaseHeld(png(10, 10), "image/png");
        QTRY_COMPARE(calls, 1);
        // One more pass of the event loop gives a mistaken second report the chance to appear.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 1);
        QCOMPARE(_fake->requests().size(), 3);
        QCOMPARE(got.size(), 3);
        // The widths of 10, 20 and 30 identify the pictures, so this checks the order as well as
        // the sizes.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(shownSize(got.at(i)), QSizeF(10 * (i + 1), 10));
        // The parts of a batch belong to whoever receives the list, so the test deletes them.
        qDeleteAll(got);
    }

    void batchOfOne() {
        serve("/a.png", png(7, 5));
        ImgLoader loader;
        loader.loadMas({"a.png"});
        Parts got;
        int calls = 0;
        loader.onLoad([&](const Parts& parts) {
            ++calls;
            got = parts;
        });
        QTRY_COMPARE(calls, 1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(shownSize(got.first()), QSizeF(7, 5));
        qDeleteAll(got);
    }

    void emptyBatchCallsBackWithEmptyList() {
        ImgLoader loader;
        loader.loadMas({});
        int calls = 0;
        // Starts with one null entry, so an empty list afterwards can only have come from the
        // callback.
        Parts got{nullptr};
        loader.onLoad([&](const Parts& parts) {
            ++calls;
            got = parts;
        });
        QTRY_COMPARE(calls, 1);
        QVERIFY(got.isEmpty());
        QVERIFY(!loader.isLoading());
        QVERIFY(_fake->requests().isEmpty());
    }

    void concurrentSingleLoadsEachGetTheirOwnPart() {
        holdAt("/a.png");
        serve("/b.png", png(20, 10));
        serve("/c.png", png(30, 10));
        const QStringList names{"a.png", "b.png", "c.png"};
        // Held by pointer, so that a loader stays at its address while the vector grows. Declared
        // before the parts, the loaders are destroyed after them.
        std::vector<std::unique_ptr<ImgLoader>> loaders;
        std::vector<std::unique_ptr<QGraphicsObject>> parts;
        // Counts reports per part, which exposes a report made twice as well as one made for the
        // wrong part.
        QHash<QGraphicsObject*, int> calls;
        for (const QString& name : names) {
            loaders.push_back(std::make_unique<ImgLoader>());
            parts.emplace_back(loaders.back()->load(name, ImgLoader::ALIGN_TOP_LEFT));
            loaders.back()->onLoad([&calls](QGraphicsObject* p) { ++calls[p]; });
        }
        // b and c arrive while a is still held; a arrives last.
        QTRY_COMPARE(calls.size(), 2);
        QVERIFY(!calls.contains(parts[0].get()));
        QTRY_COMPARE(_fake->heldCount(), 1);
        _fake->releaseHeld(png(10, 10), "image/png");
        QTRY_COMPARE(calls.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(calls.value(parts[i].get()), 1);
            QCOMPARE(shownSize(parts[i].get()), QSizeF(10 * (i + 1), 10));
        }
    }

    void failuresReportNothing_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("reachesFake"); // the 404 comes from another server
        QTest::newRow("garbage bytes") << "/garbage.png" << true;
        QTest::newRow("truncated png") << "/truncated.png" << true;
        QTest::newRow("claims 100000 by 100000") << "/huge.png" << true;
        QTest::newRow("connection closed") << "/closed.png" << true;
        QTest::newRow("404 with a picture body") << "404" << false;
        // The file name holds "http", so the address is not prefixed with the site's and the
        // scheme itself is put to the test. The "#http" fragment does the same for the data row
        // below.
        QTest::newRow("ftp") << "ftp://127.0.0.1/http.png" << false;
        // Real pictures behind schemes the network layer would happily read.
        QTest::newRow("file") << QUrl::fromLocalFile(_localPicture).toString() << false;
        QTest::newRow("data") << "data:image/png;base64," +
                                     QString::fromLatin1(png(4, 4).toBase64()) + "#http"
                              << false;
        QTest::newRow("no host") << "http:/a.png" << false;
        // The "site:" mark is not a scheme; the test strips it and makes the site's address a file
        // one, so the relative path resolves to a local file.
        QTest::newRow("site that is not web") << "site:img/a.png" << false;
    }
    void failuresReportNothing() {
        QFETCH(QString, address);
        QFETCH(bool, reachesFake);
        serve("/garbage.png", QByteArray("this is not a picture at all"));
        serve("/truncated.png", png(64, 64).left(png(64, 64).size() / 2));
        serve("/huge.png", pngClaiming(100000, 100000));
        if (address.startsWith('/')) {
            address = url(address);
        } else if (address == "404") {
            address = QStringLiteral("http://127.0.0.1:%1/missing.png").arg(_httpPort);
        } else if (address.startsWith("site:")) {
            AppInfo::SITE_URL = QStringLiteral("file:///tmp/");
            address = address.mid(5);
        }
        // Each address goes through a single load and a batch of one. The fake service's record is
        // emptied in between, so the rows that reach it must do so a second time: a failed picture
        // is not remembered.
        for (bool batch : {false, true}) {
            _fake->clear();
            ImgLoader loader;
            int calls = 0;
            // The two overloads are told apart by their parameter; both are set so that a report
            // of either kind is counted.
            loader.onLoad([&calls](QGraphicsObject*) { ++calls; });
            loader.onLoad([&calls](const Parts&) { ++calls; });
            std::unique_ptr<QGraphicsObject> part;
            if (batch)
                loader.loadMas({address});
            else
                part.reset(loader.load(address));
            // A failure calls nothing back, so the end of loading is the only sign that the
            // attempt is over.
            QTRY_VERIFY(!loader.isLoading());
            QCoreApplication::processEvents();
            QCOMPARE(calls, 0);
            QCOMPARE(!_fake->requests().isEmpty(), reachesFake);
            if (part)
                QVERIFY(part->childItems().isEmpty());
        }
    }

    // Accepted by their signature alone, and only raster formats.
    void decoderTakesRasterByItsBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("format"); // empty: refused
        QTest::addColumn<bool>("decodes");
        QTest::newRow("png") << encoded("PNG") << QByteArray("png") << true;
        QTest::newRow("jpeg") << encoded("JPEG") << QByteArray("jpeg") << true;
        QTest::newRow("bmp") << encoded("BMP") << QByteArray("bmp") << true;
        // A 1 by 1 GIF (Qt writes none).
        QTest::newRow("gif") << QByteArray::fromHex("47494638396101000100800000ffffff00000021f904"
                                                    "01000000002c00000000010001000002024401003b")
                             << QByteArray("gif") << true;
        QTest::newRow("svg") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg' width='4' "
                                           "height='4'><rect width='4' height='4'/></svg>")
                             << QByteArray() << false;
        // The signature alone decides the format, so formatOf() says png, and decoding then fails
        // because what follows is not PNG data. The SVG text is never handed to another reader.
        QTest::newRow("svg behind a png signature")
            << QByteArray("\x89PNG\r\n\x1a\n<svg xmlns='http://www.w3.org/2000/svg' width='4' "
                          "height='4'/>")
            << QByteArray("png") << false;
        QTest::newRow("xpm") << encoded("XPM") << QByteArray() << false;
        QTest::newRow("ico") << encoded("ICO") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << QByteArray() << false;
    }
    void decoderTakesRasterByItsBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, format);
        QFETCH(bool, decodes);
        QCOMPARE(RasterDecoder::formatOf(bytes), format);
        QCOMPARE(!RasterDecoder::decode(bytes).isNull(), decodes);
    }

    // Refused before a pixel is decoded: a side or an area past the limits, or more frames
    // than a picture of ours has; `largest` is the side a use asks for at most (0: none).
    void decoderRefusesAbsurdPictures_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("largest");
        QTest::addColumn<bool>("decodes");
        const int side = RasterDecoder::MAX_PICTURE_SIDE;
        // A height of one pixel keeps the picture tiny, so the side alone can be what refuses it.
        QTest::newRow("side, just under") << png(side, 1) << 0 << true;
        QTest::newRow("side, just over") << png(side + 1, 1) << 0 << false;
        QTest::newRow("height, just over") << png(1, side + 1) << 0 << false;
        // The byte limit is counted at four bytes a pixel. Dividing by the side rounds down, so
        // one row more always passes the limit: with 100 pixels and a side of 30 it gives 4 rows,
        // which is 120.
        const qint64 pixels = RasterDecoder::MAX_PICTURE_BYTES / 4;
        QTest::newRow("area, just over")
            << pngClaiming(side, quint32(pixels / side + 1)) << 0 << false;
        QTest::newRow("frames, just under") << gifOfFrames(RasterDecoder::MAX_FRAMES) << 0 << true;
        QTest::newRow("frames, just over")
            << gifOfFrames(RasterDecoder::MAX_FRAMES + 1) << 0 << false;
        // The reader reports the frame's size, and draws it on a canvas of the screen's.
        QTest::newRow("GIF canvas, just under") << gifOfFrames(1, QSize(side, 1)) << 0 << true;
        QTest::newRow("GIF canvas, just over") << gifOfFrames(1, QSize(side + 1, 1)) << 0 << false;
        QTest::newRow("GIF canvas of 65281 by 247 around one pixel")
            << gifOfFrames(1, QSize(65281, 247)) << 0 << false;
        QTest::newRow("largest asked, just under") << png(512, 1) << 512 << true;
        QTest::newRow("largest asked, just over") << png(513, 1) << 512 << false;
        // A use can tighten the limit but not lift it: with twice the decoder's own side allowed,
        // a picture one pixel past that side is still refused.
        QTest::newRow("largest asked above the decoder's own")
            << png(side + 1, 1) << 2 * side << false;
    }
    void decoderRefusesAbsurdPictures() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, largest);
        QFETCH(bool, decodes);
        QCOMPARE(!RasterDecoder::decode(bytes, {}, largest).isNull(), decodes);
    }

    // A load into a slot (the avatars) refuses pictures far larger than any avatar; other
    // loads take them. Smiles are refused past their own side and decoded no wider than shown.
    void picturesLargerThanTheirUse_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("asked");
        QTest::addColumn<int>("largest"); // -1: not set
        QTest::addColumn<double>("widest");
        QTest::addColumn<int>("decodedWidth"); // 0: refused
        // A load counts as a slot when both sides are asked for, and then this limit applies to
        // the picture's own size.
        const int slot = ImgLoader::MAX_SLOT_PICTURE_SIDE;
        QTest::newRow("slot, just under")
            << QSize(slot, 512) << QSizeF(100, 100) << -1 << 0.0 << 100;
        QTest::newRow("slot, just over")
            << QSize(slot + 1, 512) << QSizeF(100, 100) << -1 << 0.0 << 0;
        // With only a height asked, the slot limit does not apply. The expected width is (slot +
        // 1) * 100 / 512, so this row depends on the value of the constant and has to follow it.
        QTest::newRow("not a slot") << QSize(slot + 1, 512) << QSizeF(0, 100) << -1 << 0.0 << 200;
        // For a larger slot the limit grows with the side asked for, here 200 times the allowed
        // oversize.
        const int large = 200 * ImgLoader::MAX_SLOT_OVERSIZE;
        QTest::newRow("large slot, just under")
            << QSize(large, 400) << QSizeF(200, 200) << -1 << 0.0 << 200;
        QTest::newRow("large slot, just over")
            << QSize(large + 1, 400) << QSizeF(200, 200) << -1 << 0.0 << 0;
        // These rows ask for QSizeF(), whose sides are -1, not 0; a negative side also counts as
        // not asked for. The width shown is bounded by setWidestShown() instead.
        const int smile = SmilePage::MAX_PICTURE_SIDE;
        QTest::newRow("smile, just under")
            << QSize(smile, smile) << QSizeF() << smile << SmilePage::PICTURE_WIDTH << 100;
        QTest::newRow("smile, just over")
            << QSize(smile + 1, 4) << QSizeF() << smile << SmilePage::PICTURE_WIDTH << 0;
        QTest::newRow("smile narrower than shown")
            << QSize(40, 40) << QSizeF() << smile << SmilePage::PICTURE_WIDTH << 40;
    }
    void picturesLargerThanTheirUse() {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, asked);
        QFETCH(int, largest);
        QFETCH(double, widest);
        QFETCH(int, decodedWidth);
        DeviceInfo::scaleFactor = 1;
        serve("/p.png", png(picture.width(), picture.height()));
        ImgLoader loader;
        // Called only where a row sets a limit, so the other rows run with the loader's own
        // default. Both settings have to be in place before load().
        if (largest >= 0)
            loader.setLargestAccepted(largest);
        loader.setWidestShown(widest);
        std::unique_ptr<QGraphicsObject> part(
            loader.load("p.png", ImgLoader::ALIGN_TOP_LEFT, asked.width(), asked.height()));
        int calls = 0;
        loader.onLoad([&calls](QGraphicsObject*) { ++calls; });
        QTRY_VERIFY(!loader.isLoading());
        // Read without waiting again, so the report must have been made by the time isLoading()
        // turns false.
        QCOMPARE(calls, decodedWidth > 0 ? 1 : 0);
        if (decodedWidth == 0) {
            QVERIFY(part->childItems().isEmpty());
            return;
        }
        auto* bitmap = qgraphicsitem_cast<QGraphicsPixmapItem*>(part->childItems().value(0));
        QVERIFY(bitmap);
        QCOMPARE(bitmap->pixmap().width(), decodedWidth);
        // It still measures its own size (within the rounding of fewer pixels): fitting and the
        // picker's layout go by that.
        const QSizeF measured = bitmap->pixmap().deviceIndependentSize();
        QCOMPARE(measured.width(), double(picture.width()));
        QVERIFY(qAbs(measured.height() - picture.height()) <= 1);
    }

    // Decoded at the size shown, measuring its own (upright) size; `pixels` is what the loader
    // asks for: device pixels per picture pixel.
    void decoderShrinksToTheShownSize_data() {
        QTest::addColumn<bool>("turned"); // a JPEG whose EXIF says it lies on its side
        QTest::addColumn<double>("pixels");
        QTest::addColumn<QSize>("decoded");
        QTest::addColumn<QSizeF>("measured");
        QTest::newRow("half") << false << 0.5 << QSize(20, 10) << QSizeF(40, 20);
        QTest::newRow("as it is") << false << 1.0 << QSize(40, 20) << QSizeF(40, 20);
        QTest::newRow("not blown up") << false << 4.0 << QSize(40, 20) << QSizeF(40, 20);
        // The stored pixels are 40 by 20, but turned upright the picture is 20 by 40, and half of
        // that is 10 by 20. Both the size passed to the callback and the size measured are the
        // upright ones.
        QTest::newRow("turned, half") << true << 0.5 << QSize(10, 20) << QSizeF(20, 40);
    }
    void decoderShrinksToTheShownSize() {
        QFETCH(bool, turned);
        QFETCH(double, pixels);
        QFETCH(QSize, decoded);
        QFETCH(QSizeF, measured);
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::green);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, turned ? "jpeg" : "png");
        // This records the orientation in the file and leaves the stored pixels as they are, so
        // the reader has to do the turning.
        if (turned)
            writer.setTransformation(QImageIOHandler::TransformationRotate90);
        QVERIFY(writer.write(picture));
        QSize asked;
        // The decoder first passes the picture's own size and then uses the returned scale. If it
        // never asked, the size noted here would stay invalid and the first comparison would fail.
        const QImage image = RasterDecoder::decode(bytes, [&](const QSize& own) {
            asked = own;
            return pixels;
        });
        QCOMPARE(asked, measured.toSize());
        QCOMPARE(image.size(), decoded);
        QCOMPARE(image.deviceIndependentSize(), measured);
    }

    // An SVG that points at local files, served under every name and type a site could give
    // it: nothing local is opened, nothing blocks, nothing is shown.
    void svgPicturesNeverReachLocalFiles_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<bool>("asUrl"); // file:///… or a bare absolute path
        QTest::newRow("as png, file url") << "/ava.png" << QByteArray("image/png") << true;
        QTest::newRow("as png, bare path") << "/ava.png" << QByteArray("image/png") << false;
        QTest::newRow("as svg") << "/ava.svg" << QByteArray("image/svg+xml") << true;
        QTest::newRow("as nothing") << "/ava" << QByteArray() << false;
    }
    void svgPicturesNeverReachLocalFiles() {
        QFETCH(QString, path);
        QFETCH(QByteArray, type);
        QFETCH(bool, asUrl);
        const QString picture = _dir.filePath("secret.png");
        {
            // The block closes the file before the watch is set up, so the test's own open is not
            // counted and the bytes are on disk.
            QFile file(picture);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(png(8, 8));
        }
        const QString fifo = _dir.filePath("fifo.png");
        // mkfifo() fails on a path that exists, and a row that ended early leaves its FIFO behind
        // in the shared directory.
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        auto ref = [asUrl](const QString& p) {
            return asUrl ? QUrl::fromLocalFile(p).toString() : p;
        };
        // One image points at an ordinary picture and the other at the FIFO, so a read is caught
        // either by the watch or by the writer. The two-argument form of arg() fills both places
        // in one pass, so a percent sign in the first path cannot be taken for a marker.
        const QByteArray svg =
            QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' "
                           "xmlns:xlink='http://www.w3.org/1999/xlink' width='20' "
                           "height='10'><image x='0' y='0' width='10' height='10' "
                           "xlink:href='%1'/><image x='10' y='0' width='10' "
                           "height='10' xlink:href='%2'/></svg>")
                .arg(ref(picture), ref(fifo))
                .toUtf8();
        // Inserted directly because the content type varies by row and may be empty, while serve()
        // always says image/png.
        _routes.insert(path, FakeService::Reaction{FakeService::Action::Respond, svg, type});

        OpenWatch watch(picture);
        QVERIFY(watch.valid());
        FifoWriter writer(fifo);
        for (bool batch : {false, true}) {
            ImgLoader loader;
            int calls = 0;
            loader.onLoad([&calls](QGraphicsObject*) { ++calls; });
            loader.onLoad([&calls](const Parts&) { ++calls; });
            std::unique_ptr<QGraphicsObject> part;
            if (batch)
                loader.loadMas({url(path)});
            else
                part.reset(loader.load(url(path)));
            QTRY_VERIFY(!loader.isLoading());
            // Kept in a variable because asking empties the event queue, and the answer is needed
            // for both the check and its message.
            const bool opened = watch.opened();
            QVERIFY2(!opened && writer.readers() == 0,
                     qPrintable(QStringLiteral("local picture opened: %1, FIFO readers: %2")
                                    .arg(opened)
                                    .arg(writer.readers())));
            QCOMPARE(calls, 0);
            if (part)
                QVERIFY(part->childItems().isEmpty());
        }
        // The writer thread is still polling at this point; with the path gone its open simply
        // fails, as it does when there is no reader.
        QFile::remove(fifo);
    }

    // A picture given by its full address may follow up to 3 redirects to any web address; one
    // on the site (a relative address) follows none, and nothing leads off the web.
    void redirects_data() {
        QTest::addColumn<QString>("address"); // "site:" + a relative address, else a full one
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("hits"); // what the picture server was asked for
        QTest::addColumn<bool>("elsewhere");   // whether the other host was asked
        QTest::newRow("none") << picturesAt("/hop/0") << true << QStringList{"/hop/0"} << false;
        QTest::newRow("one") << picturesAt("/hop/1") << true << QStringList{"/hop/1", "/hop/0"}
                             << false;
        QTest::newRow("three") << picturesAt("/hop/3") << true
                               << QStringList{"/hop/3", "/hop/2", "/hop/1", "/hop/0"} << false;
        // Three redirects are followed, from 4 down to 1. The answer of /hop/1 would be the
        // fourth, so /hop/0 is never asked for and nothing is shown.
        QTest::newRow("four is one too many")
            << picturesAt("/hop/4") << false << QStringList{"/hop/4", "/hop/3", "/hop/2", "/hop/1"}
            << false;
        QTest::newRow("to another host")
            << picturesAt("/to/host") << true << QStringList{"/to/host"} << true;
        QTest::newRow("to a local file")
            << picturesAt("/to/file") << false << QStringList{"/to/file"} << false;
        QTest::newRow("to ftp") << picturesAt("/to/ftp") << false << QStringList{"/to/ftp"}
                                << false;
        QTest::newRow("to data") << picturesAt("/to/data") << false << QStringList{"/to/data"}
                                 << false;
        // The test makes the picture server the site itself. The redirect is received, as the one
        // hit shows, but not followed.
        QTest::newRow("on the site, none followed")
            << "site:hop/1" << false << QStringList{"/hop/1"} << false;
        QTest::newRow("on the site, no redirect")
            << "site:hop/0" << true << QStringList{"/hop/0"} << false;
    }
    void redirects() {
        QFETCH(QString, address);
        QFETCH(bool, shown);
        QFETCH(QStringList, hits);
        QFETCH(bool, elsewhere);
        serve("/elsewhere.png", png(6, 6));
        if (address.startsWith("site:")) {
            AppInfo::SITE_URL = picturesAt("/");
            address = address.mid(5);
        }
        // Catches a local file that was opened but not shown, which the callback count and the
        // child items would miss.
        OpenWatch watch(_localPicture);
        QVERIFY(watch.valid());
        ImgLoader loader;
        int calls = 0;
        loader.onLoad([&calls](QGraphicsObject*) { ++calls; });
        std::unique_ptr<QGraphicsObject> part(loader.load(address));
        QTRY_VERIFY(!loader.isLoading());
        QCOMPARE(calls, shown ? 1 : 0);
        QCOMPARE(part->childItems().size(), shown ? 1 : 0);
        QCOMPARE(_hits, hits);
        QCOMPARE(!_fake->requests().isEmpty(), elsewhere);
        QVERIFY(!watch.opened());
    }

    void batchStopsAtTheFailedAddress() {
        serve("/a.png", png(4, 4));
        serve("/b.png", QByteArray("garbage"));
        serve("/c.png", png(4, 4));
        ImgLoader loader;
        int calls = 0;
        loader.onLoad([&calls](const Parts&) { ++calls; });
        loader.loadMas({"a.png", "b.png", "c.png"});
        QTRY_VERIFY(!loader.isLoading());
        QCoreApplication::processEvents();
        // One failure silences the whole batch: the first picture did arrive, yet no list is
        // reported, and the third address is never asked for.
        QCOMPARE(calls, 0);
        QCOMPARE(_fake->requests().size(), 2);
        QCOMPARE(_fake->requests().last().path, QStringLiteral("/b.png"));
    }

    // One author's avatar in fifty rows: asked for and decoded once, its pixels shared by
    // every part, and a part made later has it at once (its report still comes later).
    void samePictureFetchedAndDecodedOnce() {
        holdAt("/a.png");
        PictureCache* cache = PictureCache::instance();
        // The counters belong to the shared cache and may hold the work of earlier tests, so only
        // the differences are compared.
        const int fetchesBefore = cache->fetchesStarted();
        const int decodesBefore = cache->decodes();
        std::vector<std::unique_ptr<ImgLoader>> loaders;
        std::vector<std::unique_ptr<QGraphicsObject>> parts;
        int calls = 0;
        for (int i = 0; i < 50; ++i) {
            loaders.push_back(std::make_unique<ImgLoader>());
            parts.emplace_back(loaders.back()->load("a.png", ImgLoader::ALIGN_CENTER, 100, 100));
            loaders.back()->onLoad([&calls](QGraphicsObject*) { ++calls; });
        }
        QTRY_COMPARE(_fake->heldCount(), 1);
        _fake->releaseHeld(png(200, 200), "image/png");
        QTRY_COMPARE(calls, 50);
        QCOMPARE(_fake->requests().size(), 1);
        QCOMPARE(cache->fetchesStarted() - fetchesBefore, 1);
        QCOMPARE(cache->decodes() - decodesBefore, 1);
        // Works only on a part that already has its bitmap; without a child there would be no item
        // to read the pixmap from.
        auto pixmapOf = [](QGraphicsObject* part) {
            return qgraphicsitem_cast<QGraphicsPixmapItem*>(part->childItems().value(0))->pixmap();
        };
        // Copies of a pixmap that share their data have the same key, so equal keys prove that the
        // fifty parts hold one set of pixels.
        const qint64 pixels = pixmapOf(parts.front().get()).cacheKey();
        for (const auto& part : parts) {
            QCOMPARE(pixmapOf(part.get()).cacheKey(), pixels);
            QCOMPARE(shownSize(part.get()), QSizeF(100, 100));
        }

        ImgLoader late;
        std::unique_ptr<QGraphicsObject> latePart(
            late.load("a.png", ImgLoader::ALIGN_CENTER, 100, 100));
        // Checked with no event loop in between: load() itself fills the part from the cache.
        // isLoading() stays true until the deferred report, so a callback set after load() is
        // still called.
        QCOMPARE(latePart->childItems().size(), 1);
        QCOMPARE(pixmapOf(latePart.get()).cacheKey(), pixels);
        bool reported = false;
        late.onLoad([&reported](QGraphicsObject*) { reported = true; });
        QVERIFY(late.isLoading());
        QTRY_VERIFY(reported);
        QCOMPARE(_fake->requests().size(), 1);
        // Shown at another size it is another picture.
        serve("/a.png", png(200, 200));
        ImgLoader other;
        std::unique_ptr<QGraphicsObject> otherPart(
            other.load("a.png", ImgLoader::ALIGN_CENTER, 50, 50));
        // The cache goes by the size shown as well as the address, so the 100 by 100 copy is not
        // reused, and the picture is even downloaded again.
        QVERIFY(otherPart->childItems().isEmpty());
        QTRY_COMPARE(otherPart->childItems().size(), 1);
        QCOMPARE(_fake->requests().size(), 2);
        QCOMPARE(pixmapOf(otherPart.get()).size(), QSize(50, 50));
    }

    // Of two parts waiting for one picture, the one that goes takes nothing from the other;
    // when the last goes, the download goes too.
    void sharedFetchEndsWithItsLastWaiter() {
        holdAt("/a.png");
        auto first = std::make_unique<ImgLoader>();
        auto second = std::make_unique<ImgLoader>();
        std::unique_ptr<QGraphicsObject> firstPart(first->load("a.png"));
        std::unique_ptr<QGraphicsObject> secondPart(second->load("a.png"));
        QTRY_COMPARE(_fake->heldCount(), 1);
        firstPart.reset();
        // Deleting the part ends its load at once, with no event loop needed.
        QVERIFY(!first->isLoading());
        QVERIFY(second->isLoading());
        _fake->releaseHeld(png(4, 4), "image/png");
        QTRY_COMPARE(secondPart->childItems().size(), 1);

        holdAt("/b.png");
        std::unique_ptr<QGraphicsObject> a(first->load("b.png"));
        std::unique_ptr<QGraphicsObject> b(second->load("b.png"));
        QTRY_COMPARE(_fake->heldCount(), 1);
        // The two waiters leave in different ways, one by its part going and the other by its
        // loader, and both must count as leaving.
        a.reset();
        second.reset();
        QTRY_COMPARE(_fake->heldCount(), 0); // the client hung up
        QVERIFY(!first->isLoading());
    }

    // Decoded pictures stay within the budget, the least recently used going first; one that
    // went is fetched again when asked for.
    void budgetLetsTheLeastRecentGo() {
        PictureCache* cache = PictureCache::instance();
        // Remembered and put back at the end, because the cache outlives this test.
        const qint64 budget = cache->budget();
        // Two 40 x 40 pictures (6,400 bytes, counted as 7 KiB each) fit, not three.
        cache->setBudget(15 * 1024);
        for (const char* name : {"/a.png", "/b.png", "/c.png"})
            serve(name, png(40, 40));
        // Both the loader and the part are gone on return, so only the cache can keep the picture
        // between calls. Gives 1 for a picture shown, 0 for a failure and -1 when loading does not
        // end in time.
        auto loadOnce = [](const QString& name) {
            ImgLoader loader;
            std::unique_ptr<QGraphicsObject> part(loader.load(name, ImgLoader::ALIGN_TOP_LEFT));
            if (!QTest::qWaitFor([&loader] { return !loader.isLoading(); }))
                return -1;
            return int(part->childItems().size());
        };
        QCOMPARE(loadOnce("a.png"), 1);
        QCOMPARE(loadOnce("b.png"), 1);
        QCOMPARE(loadOnce("a.png"), 1); // a is the most recent now
        QCOMPARE(_fake->requests().size(), 2);
        // A third picture would make 21 KiB against a budget of 15, so one must go. Since a was
        // used after b, b is dropped: a then loads with no new request, and b needs the fourth.
        QCOMPARE(loadOnce("c.png"), 1); // b goes
        QVERIFY(cache->bytesHeld() <= cache->budget());
        QCOMPARE(loadOnce("a.png"), 1);
        QCOMPARE(_fake->requests().size(), 3);
        QCOMPARE(loadOnce("b.png"), 1);
        QCOMPARE(_fake->requests().size(), 4);
        cache->setBudget(budget);
    }

    void releasedBeforeArrival_data() {
        QTest::addColumn<bool>("deletePart");
        QTest::newRow("part released (the row went)") << true;
        QTest::newRow("loader released") << false;
    }
    void releasedBeforeArrival() {
        QFETCH(bool, deletePart);
        holdAt("/a.png");
        auto loader = std::make_unique<ImgLoader>();
        std::unique_ptr<QGraphicsObject> part(loader->load("a.png"));
        int calls = 0;
        loader->onLoad([&calls](QGraphicsObject*) { ++calls; });
        QTRY_COMPARE(_fake->heldCount(), 1);
        if (deletePart) {
            // Once the part is gone there is nothing to fill, so the loader must be idle before
            // any answer arrives.
            part.reset();
            QVERIFY(!loader->isLoading());
        } else {
            loader.reset();
        }
        _fake->releaseHeld(png(4, 4), "image/png");
        QCoreApplication::processEvents();
        // processEvents() leaves deferred deletions alone, so they are carried out here, while the
        // test can still notice a late callback.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(calls, 0);
        // When only the loader went, the part survives in the caller's hands and must stay empty.
        if (part)
            QVERIFY(part->childItems().isEmpty());
    }
};

// Creates the application object before the tests run, which pixmaps and the event loop need. The
// class with Q_OBJECT is defined in this source file, so its generated code has to be included
// after it.
QTEST_MAIN(TestImgLoader)
#include "tst_imgloader.moc"
