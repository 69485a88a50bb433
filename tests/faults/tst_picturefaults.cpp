#include "FaultPeer.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "platform/Clock.h"
#include "shell/AppInfo.h"
#include "ui/ImgLoader.h"

#include <QDeadlineTimer>
#include <QGraphicsObject>
#include <QGraphicsPixmapItem>
#include <QtTest>
#include <memory>

using Fault = FaultPeer::Fault;

namespace {

const QString SPOILT = QStringLiteral("/img/spoilt.png");

} // namespace

// Every way a picture download can go wrong on the wire: the part stays empty, the loader
// never reports, a peer that sends without end is cut off, a member who leaves while it is
// still coming takes the download with them (the peer sees the client hang up, and the
// sanitizer build sees nothing left behind), and the next picture arrives as usual.
class TestPictureFaults : public QObject {
    Q_OBJECT

    FaultPeer* _peer = nullptr;

    // Real time for what takes real time; the client's clock stands still meanwhile.
    static bool waitFor(const std::function<bool()>& done) {
        QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }
    static bool hasPicture(const QGraphicsObject* part) {
        const auto children = part->childItems();
        return !children.isEmpty() && qgraphicsitem_cast<QGraphicsPixmapItem*>(children.first());
    }

private slots:
    void initTestCase() { Clock::useVirtualTime(); }
    void init() {
        resetClientState();
        _peer = new FaultPeer(this);
        QVERIFY(_peer->listen());
        const QByteArray picture = pngBytes(40, 30, Qt::darkGreen);
        _peer->setAnswerer([picture](const FaultPeer::Request&) {
            return FaultPeer::Answer{picture, "image/png"};
        });
        AppInfo::SITE_URL = _peer->baseUrl();
        // A picture may take far more than a reply: the big faults send four times its cap,
        // so a loader that stops at the cap stops well before their end.
        _peer->setHugeBytes(4 * ImgLoader::MAX_BYTES);
    }
    void cleanup() {
        delete _peer;
        _peer = nullptr;
    }

    // `leave`: the member leaves (the part and its loader are released) while the picture is
    // still coming; otherwise the download ends by itself and is refused.
    void refusedOrLeft_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("leave");
        QTest::newRow("no reply, left") << Fault::NoReply << true;
        QTest::newRow("one byte a second, left") << Fault::OneByteASecond << true;
        QTest::newRow("128 MB, left mid-body") << Fault::Huge << true;
        QTest::newRow("HTML instead") << Fault::NotJson << false;
        QTest::newRow("truncated body") << Fault::TruncatedBody << false;
        QTest::newRow("128 MB") << Fault::Huge << false;
        QTest::newRow("128 MB declared") << Fault::HugeDeclared << false;
        QTest::newRow("reset mid-body") << Fault::ResetMidBody << false;
        QTest::newRow("204") << Fault::NoContent << false;
        QTest::newRow("404") << Fault::NotFound << false;
        QTest::newRow("500") << Fault::ServerError << false;
        QTest::newRow("500 carrying the picture") << Fault::ServerErrorReply << false;
        QTest::newRow("redirect from the site") << Fault::Redirect << false;
        QTest::newRow("gzip bomb") << Fault::GzipBomb << false;
        QTest::newRow("flood of headers") << Fault::HeaderFlood << false;
    }
    void refusedOrLeft() {
        QFETCH(Fault, fault);
        QFETCH(bool, leave);
        _peer->arm(fault, [](const FaultPeer::Request& r) { return r.path == SPOILT; });
        auto loader = std::make_unique<ImgLoader>();
        std::unique_ptr<QGraphicsObject> part(
            loader->load(SPOILT.mid(1), ImgLoader::ALIGN_CENTER, 100, 100));
        int reports = 0;
        loader->onLoad([&reports](QGraphicsObject*) { ++reports; });
        QVERIFY(waitFor([this] { return _peer->faultHit(); }));

        if (leave) {
            // Some of it arrives first: a few seconds of the slow peer, a first piece of the
            // big one.
            for (int s = 0; s < 5; ++s) {
                Clock::advance(1000);
                QCoreApplication::processEvents();
            }
            if (fault == Fault::Huge)
                QVERIFY(waitFor([this] { return _peer->faultBytesSent() > 1024 * 1024; }));
            QVERIFY(loader->isLoading());
            part.reset();
            loader.reset();
            QVERIFY(waitFor([this] { return !_peer->faultConnectionOpen(); }));
        } else {
            QVERIFY(waitFor([&loader] { return !loader->isLoading(); }));
            QVERIFY(!hasPicture(part.get()));
            // Cut off, not read to the end.
            QVERIFY(_peer->faultBytesSent() < _peer->hugeBytes());
        }

        // The next picture comes as usual.
        ImgLoader next;
        std::unique_ptr<QGraphicsObject> nextPart(next.load(QStringLiteral("img/next.png")));
        bool arrived = false;
        next.onLoad([&arrived](QGraphicsObject*) { arrived = true; });
        QVERIFY(waitFor([&arrived] { return arrived; }));
        QVERIFY(hasPicture(nextPart.get()));
        QCOMPARE(reports, 0);
    }

    // A peer that takes the request and then says nothing is given up once the transfer has
    // stalled for its limit, on the client's clock, and the connection is dropped.
    void stalledPictureIsGivenUp() {
        _peer->arm(Fault::NoReply, [](const FaultPeer::Request& r) { return r.path == SPOILT; });
        ImgLoader loader;
        std::unique_ptr<QGraphicsObject> part(loader.load(SPOILT.mid(1)));
        QVERIFY(waitFor([this] { return _peer->faultHit(); }));
        Clock::advance(ImgLoader::TRANSFER_TIMEOUT_MS - 1);
        QVERIFY(loader.isLoading());
        Clock::advance(1);
        QVERIFY(!loader.isLoading());
        QVERIFY(waitFor([this] { return !_peer->faultConnectionOpen(); }));
        QVERIFY(!hasPicture(part.get()));
    }
};

QTEST_MAIN(TestPictureFaults)
#include "tst_picturefaults.moc"
