/*
 * Runs the whole client shell against a scripted fake service and checks what the start-up request
 * `first` leads to: the opening page, the stored language, words and smiles, the log, and the
 * timeout when no answer comes. A test sets its script and reply, then calls start() to open the
 * window, and deliverFirst() when it wants the answer handled. Timers run on a virtual clock moved
 * by Clock::advance, while network replies and window events need the real event loop and are
 * awaited with the QTRY macros. init() and cleanup() frame each test and each data row.
 */
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "shell/Header.h"
#include "shell/LogPanel.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/PageManager.h"
#include "shell/Toast.h"
#include "ui/Fonts.h"
#include "ui/ImgLoader.h"
#include "ui/LoaderCircle.h"
#include "ui/SimplePage.h"
#include "ui/SmilePage.h"
#include "ui/SmileRegistry.h"
#include "ui/Stage.h"
#include "ui/TextBox.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QJsonDocument>
#include <QSet>
#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// The demo member's record as the site sends it: a complete profile.
QJsonObject completeUser() {
    // Returns a separate value on each call, so a row can overwrite fields in its copy without
    // changing what the next row starts from.
    return SignedInClient::linkedFirst().value("user").toObject();
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT

    SignedInClient _client;
    // Taken from _client by start() and null again after cleanup(), so nothing may use it before
    // start() has run.
    Main* _main = nullptr;
    FakeService* _fake = nullptr;
    // The start-up reply; empty: the script answers `first` too.
    QByteArray _firstReply;

    // Opens the window with the reply prepared in _firstReply, so that field must be filled in
    // before this call. It does not wait for the request: firstTimesOut() and others step the
    // clock themselves, the rest go on to deliverFirst().
    void start(const QSize& size = QSize(360, 640)) {
        QVERIFY(_client.open(size, _firstReply));
        _main = _client.main();
        _fake = _client.service();
    }
    // Lets the queue send `first` and the fake answer it.
    void deliverFirst() {
        // The request must have gone out exactly once, and a route that is no longer empty shows
        // that the shell has acted on the reply.
        QVERIFY(_client.waitFirstHandled());
        QCOMPARE(_fake->requestsFor("first").size(), 1);
        QVERIFY(!_main->firstRoute().isEmpty());
    }

private slots:
    void initTestCase() {
        // Must come before any client is opened, so that waits as long as the 60 s timeout pass in
        // a single Clock::advance.
        Clock::useVirtualTime();
        Fonts::install();
    }

    // Qt Test calls this before each data row too, so a script, reply or debug flag set by one row
    // does not reach the next.
    void init() {
        _firstReply.clear();
        _client.setDebug(false);
        _client.setScript([](const FakeService::Request& r) {
            if (r.path.startsWith("/img/"))
                return FakeService::Reaction{FakeService::Action::Respond, pngBytes(8, 8, Qt::red),
                                             "image/png"};
            return FakeService::json(FakeService::echo(r));
        });
    }

    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    // Each row changes one thing in the user record and names the page, language and header state
    // that must follow. The reply's own language is "es" in all rows, so a result of "ru" can only
    // have come from somewhere else than that field.
    void routes_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("header");
        // A device linked to no member takes the reply's language, not its record's.
        QJsonObject anon = SignedInClient::newDeviceFirst().value("user").toObject();
        // A third language, different from the reply's "es" and the "ru" of the other rows, so the
        // result tells which source was used.
        anon["lang"] = "de";
        QTest::newRow("no member") << anon << "auth_soc"
                                   << "es" << false;
        QJsonObject noMail = completeUser();
        noMail["email"] = "";
        // Profile completion opens with the header hidden.
        QTest::newRow("no email") << noMail << "add_data"
                                  << "ru" << false;
        QJsonObject noSex = completeUser();
        // The text "0", not a number: it has to count as a missing answer just the same.
        noSex["sex"] = "0";
        QTest::newRow("sex as text 0") << noSex << "add_data"
                                       << "ru" << false;
        QJsonObject noBd = completeUser();
        noBd["bd"] = "0000-00-00";
        QTest::newRow("no birth date") << noBd << "add_data"
                                       << "ru" << false;
        QTest::newRow("complete") << completeUser() << "main"
                                  << "ru" << true;
        QJsonObject idText = completeUser();
        // An id sent as text must still be taken as a member's id; otherwise this row would end on
        // the sign-in page.
        idText["id"] = "5";
        QTest::newRow("id as text") << idText << "main"
                                    << "ru" << true;
    }
    void routes() {
        QFETCH(QJsonObject, user);
        QFETCH(QString, route);
        QFETCH(QString, lang);
        QFETCH(bool, header);
        // The log panel is read further down, so debugging goes on before the client opens; init()
        // turns it off again.
        _client.setDebug(true);
        QJsonObject first = SignedInClient::linkedFirst();
        first["user"] = user;
        first["lang"] = "es";
        _firstReply = QJsonDocument(first).toJson();
        start();
        deliverFirst();
        QCOMPARE(_main->firstRoute(), route);
        QCOMPARE(_main->pages()->currentName(), route);
        QCOMPARE(AppInfo::lang(), lang);
        QCOMPARE(AppInfo::hdrShow(), header);
        QVERIFY(_main->header() && _main->menu());
        QCOMPARE(_main->menu()->x(), -_main->menu()->width()); // off-screen to the left
        const QString log = _main->logPanel()->text();
        const bool member = route != "auth_soc";
        // The newline ties each number to the start of a log line. For the "no email" row the
        // route is add_data, so a line starting with 12 must be absent, one with 13 present and
        // one with 14 absent.
        QCOMPARE(log.contains("\n12"), !member);
        QCOMPARE(log.contains("\n13"), member);
        QCOMPARE(log.contains("\n14"), route == "main");
        if (route == "main")
            QCOMPARE(_main->headerTitle(),
                     first["trans"].toObject()["28"].toObject()[lang].toString()); // new questions
    }

    void firstStoresReply() {
        QJsonObject first = SignedInClient::linkedFirst();
        // Entries that are no word: skipped.
        QJsonObject trans = first["trans"].toObject();
        // Counted before the two bad entries go in, and the dictionary must end up with exactly
        // this size. That needs the demo words to have no entry 10: overwriting a real word would
        // leave one fewer.
        const int words = int(trans.size());
        trans.insert("junk", QJsonObject{{"en", "x"}});
        trans.insert("10", "not a record");
        first["trans"] = trans;
        _firstReply = QJsonDocument(first).toJson();
        const QJsonArray smiles = first["smile"].toArray();
        QVERIFY(smiles.size() >= 3);
        const QString firstPath = "/" + smiles.at(0).toObject()["path"].toString();
        // The pictures load one after another: hold the first and note any other asked for
        // while it is held.
        int smileRequests = 0;
        bool askedWhileHeld = false;
        _client.setScript([&](const FakeService::Request& r) {
            if (!r.path.startsWith("/img/smiles/"))
                return FakeService::json(FakeService::echo(r));
            // Holds a request only if it is the very first for a smile and also asks for the first
            // record's picture. If loading began with another record, nothing would be held and
            // the wait for heldCount() below would fail.
            if (++smileRequests == 1 && r.path == firstPath)
                return FakeService::hold();
            askedWhileHeld = askedWhileHeld || _fake->heldCount() > 0;
            return FakeService::Reaction{FakeService::Action::Respond, pngBytes(8, 8, Qt::blue),
                                         "image/png"};
        });
        start();
        deliverFirst();
        const QJsonObject user = first["user"].toObject();
        QCOMPARE(AppInfo::myId(), user["id"].toInt());
        QCOMPARE(AppInfo::user().value("surname"), user["surname"]);
        QCOMPARE(AppInfo::cnst(), first["const"].toObject());
        QCOMPARE(AppInfo::soc(), first["soc"].toObject());
        QCOMPARE(AppInfo::allSmile(), smiles);
        QCOMPARE(AppInfo::word(9), trans["9"].toObject()[AppInfo::lang()].toString());
        QCOMPARE(AppInfo::dictionarySize(), words);
        QTRY_COMPARE(_fake->heldCount(), 1);
        // With one picture still outstanding the registry must look empty: no part is handed out
        // from a half-loaded batch.
        QVERIFY(!SmileRegistry::arrived());
        QVERIFY(SmileRegistry::smileMC().isEmpty());
        // Red for the held picture and blue for the others, so a part's colour later shows which
        // reply it was made from.
        _fake->releaseHeld(pngBytes(8, 8, Qt::red), "image/png");
        QTRY_VERIFY(SmileRegistry::arrived());
        // Each record gets its own part, but a picture that several records share is fetched
        // once.
        QSet<QString> paths;
        for (const QJsonValue& s : smiles)
            paths.insert(s.toObject()["path"].toString());
        QCOMPARE(smileRequests, paths.size());
        QVERIFY(!askedWhileHeld);
        // One picture for each run of records with the same path, in record order.
        int runs = 0;
        // Counts a new run wherever the path differs from the record before it. Paths a, a, b, a
        // give three runs but two distinct addresses, so this count and the request count above
        // can differ.
        for (int i = 0; i < smiles.size(); ++i)
            runs +=
                i == 0 || smiles.at(i).toObject()["path"] != smiles.at(i - 1).toObject()["path"];
        const QList<QGraphicsObject*> mc = SmileRegistry::smileMC();
        QCOMPARE(mc.size(), runs);
        // Reads the top left pixel of the part's first child. A part without a picture gives an
        // invalid colour, which fails the comparison instead of reading through a null pointer.
        auto colourOf = [](QGraphicsObject* part) {
            auto* bmp = qgraphicsitem_cast<QGraphicsPixmapItem*>(part->childItems().value(0));
            return bmp ? bmp->pixmap().toImage().pixelColor(0, 0) : QColor();
        };
        QCOMPARE(colourOf(mc.at(0)), QColor(Qt::red));
        // Holds as long as the first record's path does not come back in a later run, since that
        // picture would be red again.
        for (int i = 1; i < mc.size(); ++i)
            QCOMPARE(colourOf(mc.at(i)), QColor(Qt::blue));
        // The parts returned by smileMC() are the caller's to delete.
        qDeleteAll(mc);
    }

    // Smile pictures of the start-up reply are kept no wider than the picker shows them (they
    // still measure their own size), and one past a smile's largest side stops the batch, as a
    // picture that does not decode does: no record gets a picture.
    void smilePicturesWithinTheirSize_data() {
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("kept");
        // The limit itself is still accepted; one pixel more on each side is refused.
        QTest::newRow("just under") << SmilePage::MAX_PICTURE_SIDE << true;
        QTest::newRow("just over") << SmilePage::MAX_PICTURE_SIDE + 1 << false;
    }
    void smilePicturesWithinTheirSize() {
        QFETCH(int, side);
        QFETCH(bool, kept);
        QJsonObject first = SignedInClient::linkedFirst();
        const QJsonArray smiles = first["smile"].toArray();
        QVERIFY(smiles.size() >= 2);
        // The last picture is the large one: every other has arrived when it comes.
        const QString lastPath = "/" + smiles.last().toObject()["path"].toString();
        _firstReply = QJsonDocument(first).toJson();
        int served = 0;
        _client.setScript([&](const FakeService::Request& r) {
            if (!r.path.startsWith("/img/smiles/"))
                return FakeService::json(FakeService::echo(r));
            ++served;
            const int n = r.path == lastPath ? side : 8;
            return FakeService::Reaction{FakeService::Action::Respond, pngBytes(n, n, Qt::blue),
                                         "image/png"};
        });
        start();
        deliverFirst();
        if (!kept) {
            // The batch has asked for every picture (an address two records share is fetched
            // once); once the last has come and been refused, the shell's loader is idle and
            // the registry still has none.
            QSet<QString> addresses;
            for (const QJsonValue& s : smiles)
                addresses.insert(s.toObject()["path"].toString());
            QTRY_COMPARE(served, int(addresses.size()));
            // A loader that no longer exists counts as idle too, so the test does not depend on
            // when the shell drops it.
            QTRY_VERIFY(!_main->findChild<ImgLoader*>() ||
                        !_main->findChild<ImgLoader*>()->isLoading());
            QVERIFY(!SmileRegistry::arrived());
            return;
        }
        QTRY_VERIFY(SmileRegistry::arrived());
        const QPixmap large = SmileRegistry::pictures().last();
        // The width here is in stored pixels. A 360 by 640 window has a scale factor of 0.5, so
        // the picture may keep at most half of PICTURE_WIDTH, rounded up.
        QVERIFY2(large.width() <= std::ceil(SmilePage::PICTURE_WIDTH * DeviceInfo::scaleFactor),
                 qPrintable(QString::number(large.width())));
        // The pixmap holds fewer pixels, but its device pixel ratio makes it report the side that
        // was served, so layout still works with the original size.
        QCOMPARE(large.deviceIndependentSize().width(), double(side));
    }

    void firstRequest() {
        start();
        Clock::advance(Api::TICK);
        QTRY_COMPARE(_fake->requestsFor("first").size(), 1);
        const auto r = _fake->requestsFor("first").at(0);
        QStringList ids;
        for (int id : Main::firstWordIds())
            ids << QString::number(id);
        // Pins the length of the list, so adding or dropping a start-up word has to be matched
        // here.
        QCOMPARE(Main::firstWordIds().size(), 98);
        QCOMPARE(r.value("trans"), ids.join(','));
        // Presence is checked apart from the value, because an empty value alone could also mean
        // that the field was not sent.
        QVERIFY(r.has("email"));
        QCOMPARE(r.value("email"), QString());
        QVERIFY(!r.value("imei").isEmpty());
        QCOMPARE(r.value("imei"), DeviceInfo::imei);
        QCOMPARE(r.value("my_id"), QStringLiteral("0"));
        QCOMPARE(r.value("lang"), QStringLiteral("ru"));
        QCOMPARE(r.value("mobile"), QStringLiteral("1"));
        // With no member linked the poll queues nothing: the queue is idle right after it.
        QVERIFY(_client.waitFirstHandled());
        // The queue has to be empty before the clock moves, or a leftover `first` could be
        // mistaken for something the poll had queued.
        QTRY_COMPARE(Api::instance()->queueLength(), 0);
        Clock::advance(Main::POLL_INTERVAL);
        QCOMPARE(Api::instance()->queueLength(), 0);
        QVERIFY(_fake->requestsFor("unread_notice").isEmpty());
    }

    // The bodies are all valid JSON, but with fields missing or of the wrong type. Each must still
    // lead to a route, with no member, the default language and no smiles.
    void badFirstReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("user not a record")
            << QByteArray(R"({"method":"first","user":[1,2],"trans":5})");
        QTest::newRow("fields missing") << QByteArray(R"({"method":"first"})");
        QTest::newRow("smile not a list")
            << QByteArray(R"({"method":"first","smile":{"path":1},"soc":"x"})");
        QTest::newRow("null user") << QByteArray(R"({"method":"first","user":null,"lang":7})");
    }
    void badFirstReplies() {
        QFETCH(QByteArray, body);
        _firstReply = body;
        start();
        deliverFirst();
        QCOMPARE(_main->firstRoute(), QStringLiteral("auth_soc"));
        QCOMPARE(AppInfo::myId(), 0);
        QCOMPARE(AppInfo::lang(), QStringLiteral("ru"));
        QVERIFY(AppInfo::allSmile().isEmpty());
    }

    void firstTimesOut() {
        _client.setScript([](const FakeService::Request&) { return FakeService::hold(); });
        start();
        Clock::advance(Api::TICK);
        QTRY_COMPARE(_fake->heldCount(), 1);
        SimplePage* pre = _main->pages()->currentPage();
        QCOMPARE(pre->elementName(), Const::PAGE_PRELOADER);
        QVERIFY(pre->progress()->isVisible());
        // Stops 1 ms short of the 60 s limit, counted from the tick that sent the request; the
        // next single millisecond must bring the toast.
        Clock::advance(59999);
        QVERIFY2(!_main->toast()->isShowing(), qPrintable(_main->toast()->text()));
        Clock::advance(1);
        QVERIFY(_main->toast()->isShowing());
        // The reply with the words has not come, so this text cannot be taken from the dictionary.
        QCOMPARE(_main->toast()->text(), QStringLiteral("Connection error"));
        QVERIFY(!pre->progress()->isVisible());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_PRELOADER);
        // Shown for 60 s after a 0.5 s delay and 1 s fades each way.
        Clock::advance(62400);
        QVERIFY(_main->toast()->isShowing());
        // The toast lasts 0.5 + 1 + 60 + 1 = 62.5 s. It was still there at 62.4 s, and this step
        // goes on to 62.6 s.
        Clock::advance(200);
        QVERIFY(!_main->toast()->isShowing());
        // The back key does nothing on the start screen.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(_main->view(), &esc);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_PRELOADER);
    }

    // The queue reports through signals; the shell hands each on to the stage as it comes.
    void queueReportsReachTheStage() {
        _client.setScript([](const FakeService::Request&) { return FakeService::hold(); });
        start();
        QStringList sent;
        QStringList heard;
        // Declared after the two lists, so it is destroyed before them and takes its signal
        // connections with it.
        QObject probe;
        connect(Api::instance(), &Api::logLine, &probe,
                [&](const QString& text) { sent << "to_log " + text; });
        connect(Api::instance(), &Api::requestLost, &probe,
                [&](const QString& method) { sent << "reset_query " + method; });
        // Both kinds are written to one list, so the final comparison checks the order between log
        // lines and lost requests as well as their texts.
        for (const QString& kind : {AppEvent::TO_LOG, AppEvent::RESET_QUERY}) {
            AppInfo::stage()->addEventListener(kind, &probe, [&](const AppEvent& e) {
                heard << e.kind() + " " +
                             e.data()
                                 .value(e.kind() == AppEvent::TO_LOG ? "text" : "method")
                                 .toString();
            });
        }
        Clock::advance(Api::TICK);
        QTRY_COMPARE(_fake->heldCount(), 1);
        // Runs out the time allowed for this method, which makes the queue give the held request
        // up and report it lost.
        Clock::advance(Api::watchdogFor(Api::METHOD_FIRST));
        QVERIFY(sent.contains("to_log method: first"));
        QCOMPARE(sent.last(), QStringLiteral("reset_query first"));
        QCOMPARE(heard, sent);
    }

    void scaleFactorIsFixedAtStart() {
        start(QSize(360, 640));
        QCOMPARE(DeviceInfo::scaleFactor, 0.5);
        QCOMPARE(DeviceInfo::aspectRatio, Const::PORTRAIT);
        int rotates = 0;
        AppInfo::stage()->addEventListener(AppEvent::ROTATE, nullptr, [&](const AppEvent& e) {
            ++rotates;
            QVERIFY(e.data().value("rotateDevice").toBool());
        });
        // Turning the window changes the screen size and orientation, but sizes already worked out
        // from the scale factor stay valid because the factor does not move with them.
        _main->view()->resize(640, 360);
        QTRY_COMPARE(rotates, 1);
        QCOMPARE(DeviceInfo::aspectRatio, Const::LANDSCAPE);
        QCOMPARE(DeviceInfo::screenWidth, 640.0);
        QCOMPARE(DeviceInfo::scaleFactor, 0.5);
    }

    void landscapeStart() {
        // This is 360 by 640 doubled and laid on its side. The factor doubles from 0.5 to 1.0, so
        // starting in landscape does not distort it.
        start(QSize(1280, 720));
        QCOMPARE(DeviceInfo::scaleFactor, 1.0);
    }

    void logNeverShowsTheDeviceId() {
        _client.setDebug(true);
        start();
        Clock::advance(Api::TICK);
        QTRY_VERIFY(!_fake->requestsFor("first").isEmpty());
        const QString log = _main->logPanel()->text();
        // The label is followed directly by a line break, so no value stands beside it.
        QVERIFY(log.contains("IMEI\n"));
        QVERIFY(log.contains("method: first"));
        QVERIFY(!log.contains("trans"));
        // Every string contains the empty string, so with an empty id the next check would fail
        // for a reason that has nothing to do with the log.
        QVERIFY(!DeviceInfo::imei.isEmpty());
        QVERIFY(!log.contains(DeviceInfo::imei));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestMain)
#include "tst_main.moc"
