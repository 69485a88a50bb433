#include "FaultPeer.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "TestPictures.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "feed/MainPage.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/ImgLoader.h"
#include "ui/PictureCache.h"

#include <QDeadlineTimer>
#include <QGraphicsObject>
#include <QGraphicsPixmapItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

using Fault = FaultPeer::Fault;

namespace {

const QString SPOILT = QStringLiteral("/img/spoilt.png");

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QPointF centreOf(ArtPart* part) {
    return part->mapToScene(part->contentRect()).boundingRect().center();
}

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
    void initTestCase() {
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        resetClientState();
        // The same address serves other bytes from one test to the next.
        PictureCache::instance()->clear();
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

    // A member signed in on the feed leaves it through the side menu (a fresh feed of new
    // questions takes its place) while one of its avatars is still coming: the page and its
    // rows go, the download goes with them, and nothing of it stays behind.
    void leavingTheFeedWhileAPictureComes_data() {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("the picture says nothing") << Fault::NoReply;
        QTest::newRow("the picture half here") << Fault::OneByteASecond;
    }
    void leavingTheFeedWhileAPictureComes() {
        QFETCH(Fault, fault);
        const QByteArray picture = pngBytes(40, 30, Qt::darkGreen);
        _peer->setAnswerer([picture](const FaultPeer::Request& r) {
            if (r.method == "first") {
                const QJsonObject user{{"id", 5},  {"lang", "en"},       {"email", "a@b.c"},
                                       {"sex", 1}, {"bd", "1990-04-01"}, {"ava", ""}};
                return FaultPeer::Answer{json({{"method", "first"}, {"user", user}})};
            }
            if (r.method == "get_q") {
                QJsonArray questions;
                for (int id = 1; id <= 3; ++id)
                    questions.append(
                        QJsonObject{{"id", id},
                                    {"user", id},
                                    {"title", "Question"},
                                    {"ava", QStringLiteral("img/ava/%1.png").arg(id)}});
                return FaultPeer::Answer{json({{"method", "get_q"}, {"questions", questions}})};
            }
            if (r.path.startsWith("/img/"))
                return FaultPeer::Answer{picture, "image/png"};
            return FaultPeer::Answer{json({{"method", r.method}})};
        });
        _peer->arm(fault, [](const FaultPeer::Request& r) { return r.path == "/img/ava/2.png"; });
        auto main = std::make_unique<Main>(QSize(360, 640));
        auto feed = [&main] { return qobject_cast<MainPage*>(main->pages()->currentPage()); };
        QVERIFY(pumpQueue([&] { return feed() && !feed()->entries().isEmpty(); }));
        QVERIFY(waitFor([this] { return _peer->faultHit(); }));
        for (int s = 0; s < 5; ++s) {
            Clock::advance(1000);
            QCoreApplication::processEvents();
        }
        QPointer<MainPage> left = feed();

        viewTap(main->view(), centreOf(main->header()->art()->part("menu")));
        Clock::advance(600);
        QVERIFY(main->menuOpen());
        viewTap(main->view(), centreOf(main->menu()->cont()->part("btn_new")));
        QVERIFY(feed() && feed() != left);
        QTRY_VERIFY(!left);
        QVERIFY(waitFor([this] { return !_peer->faultConnectionOpen(); }));
        // The fresh feed shows its rows and fetches its pictures as usual.
        QVERIFY(pumpQueue([&] { return !feed()->entries().isEmpty(); }));
        QVERIFY(waitFor([this] {
            int asked = 0;
            for (const FaultPeer::Request& r : _peer->requests())
                asked += r.path == "/img/ava/2.png" ? 1 : 0;
            return asked == 2;
        }));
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
