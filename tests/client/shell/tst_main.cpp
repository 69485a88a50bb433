#include "FakeService.h"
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
#include "ui/LoaderCircle.h"
#include "ui/SimplePage.h"
#include "ui/SmileRegistry.h"
#include "ui/Stage.h"

#include <QBuffer>
#include <QGraphicsPixmapItem>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace {

QJsonObject completeUser() {
    return QJsonObject{{"id", 5},       {"lang", "en"},       {"email", "a@b.c"},
                       {"sex", 1},      {"bd", "1990-04-01"}, {"rating", -3},
                       {"name", "Ann"}, {"surname", "Lee"},   {"ava", "img/ava/5.png"},
                       {"soc", "vk"}};
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT

    FakeService* _fake = nullptr;
    std::unique_ptr<Main> _main;
    QByteArray _firstReply;

    void start(const QSize& size = QSize(360, 640)) { _main = std::make_unique<Main>(size); }
    // Lets the queue send `first` and the fake answer it.
    void deliverFirst() {
        Clock::advance(Api::TICK);
        QTRY_VERIFY(!_fake->requestsFor("first").isEmpty());
        QTRY_VERIFY(!_main->firstRoute().isEmpty());
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }

    void init() {
        resetClientState();
        DeviceInfo::imei.clear();
        _fake = new FakeService(this);
        QVERIFY(_fake->listen());
        AppInfo::SITE_URL = _fake->baseUrl();
        _firstReply.clear();
        _fake->setScript([this](const FakeService::Request& r) {
            if (r.method() == "first" && !_firstReply.isEmpty())
                return FakeService::json(_firstReply);
            if (r.path.startsWith("/img/"))
                return FakeService::Reaction{FakeService::Action::Respond, pngBytes(8, 8, Qt::red),
                                             "image/png"};
            return FakeService::json(FakeService::echo(r));
        });
    }

    void cleanup() {
        _main.reset();
        delete _fake;
        _fake = nullptr;
    }

    void routes_data() {
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("header");
        QJsonObject anon{{"id", 0}, {"lang", "de"}};
        QTest::newRow("no member") << anon << "auth_soc"
                                   << "es" << false;
        QJsonObject noMail = completeUser();
        noMail["email"] = "";
        // Profile completion opens with the header hidden.
        QTest::newRow("no email") << noMail << "add_data"
                                  << "en" << false;
        QJsonObject noSex = completeUser();
        noSex["sex"] = "0";
        QTest::newRow("sex as text 0") << noSex << "add_data"
                                       << "en" << false;
        QJsonObject noBd = completeUser();
        noBd["bd"] = "0000-00-00";
        QTest::newRow("no birth date") << noBd << "add_data"
                                       << "en" << false;
        QTest::newRow("complete") << completeUser() << "main"
                                  << "en" << true;
        QJsonObject idText = completeUser();
        idText["id"] = "5";
        QTest::newRow("id as text") << idText << "main"
                                    << "en" << true;
    }
    void routes() {
        QFETCH(QJsonObject, user);
        QFETCH(QString, route);
        QFETCH(QString, lang);
        QFETCH(bool, header);
        AppInfo::DEBUG = true;
        _firstReply =
            QJsonDocument(QJsonObject{
                              {"method", "first"},
                              {"user", user},
                              {"lang", "es"},
                              {"trans", QJsonObject{{"28", QJsonObject{{"en", "New questions"},
                                                                       {"es", "Nuevas"}}}}},
                          })
                .toJson();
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
        QCOMPARE(log.contains("\n12"), !member);
        QCOMPARE(log.contains("\n13"), member);
        QCOMPARE(log.contains("\n14"), route == "main");
        if (route == "main")
            QCOMPARE(_main->headerTitle(), QStringLiteral("New questions"));
    }

    void firstStoresReply() {
        _firstReply =
            QJsonDocument(
                QJsonObject{
                    {"method", "first"},
                    {"user", completeUser()},
                    {"lang", "ru"},
                    {"const", QJsonObject{{"RATING_NQ", 10}}},
                    {"soc", QJsonObject{{"vk", "http://x/login/vk?token=t"}}},
                    {"smile",
                     QJsonArray{QJsonObject{{"symbol", ":)"}, {"path", "img/smiles/1.png"}},
                                QJsonObject{{"symbol", ":("}, {"path", "img/smiles/2.png"}}}},
                    {"trans", QJsonObject{{"9", QJsonObject{{"en", "Exit"}}},
                                          {"junk", QJsonObject{{"en", "x"}}},
                                          {"10", "not a record"}}},
                })
                .toJson();
        // Hold the first picture to see that the second is asked for only after it.
        _fake->setScript([this](const FakeService::Request& r) {
            if (r.method() == "first")
                return FakeService::json(_firstReply);
            if (r.path == "/img/smiles/1.png")
                return FakeService::hold();
            return FakeService::Reaction{FakeService::Action::Respond, pngBytes(8, 8, Qt::blue),
                                         "image/png"};
        });
        start();
        deliverFirst();
        QCOMPARE(AppInfo::myId(), 5);
        QCOMPARE(AppInfo::user().value("surname").toString(), QStringLiteral("Lee"));
        QCOMPARE(AppInfo::cnst().value("RATING_NQ").toInt(), 10);
        QCOMPARE(AppInfo::soc().value("vk").toString(),
                 QStringLiteral("http://x/login/vk?token=t"));
        QCOMPARE(AppInfo::allSmile().size(), 2);
        QCOMPARE(AppInfo::word(9), QStringLiteral("Exit"));
        QCOMPARE(AppInfo::dictionarySize(), 1);
        QTRY_COMPARE(_fake->heldCount(), 1);
        QTest::qWait(100);
        auto picturePaths = [this] {
            QStringList paths;
            for (const auto& r : _fake->requests())
                if (r.path.startsWith("/img/smiles/"))
                    paths << r.path;
            return paths;
        };
        QCOMPARE(picturePaths(), QStringList{"/img/smiles/1.png"});
        QVERIFY(!SmileRegistry::arrived());
        QVERIFY(SmileRegistry::smileMC().isEmpty());
        _fake->releaseHeld(pngBytes(8, 8, Qt::red), "image/png");
        QTRY_VERIFY(SmileRegistry::arrived());
        QCOMPARE(picturePaths(), (QStringList{"/img/smiles/1.png", "/img/smiles/2.png"}));
        const QList<QGraphicsObject*> mc = SmileRegistry::smileMC();
        QCOMPARE(mc.size(), 2);
        auto colourOf = [](QGraphicsObject* part) {
            auto* bmp = qgraphicsitem_cast<QGraphicsPixmapItem*>(part->childItems().value(0));
            return bmp ? bmp->pixmap().toImage().pixelColor(0, 0) : QColor();
        };
        QCOMPARE(colourOf(mc.at(0)), QColor(Qt::red));
        QCOMPARE(colourOf(mc.at(1)), QColor(Qt::blue));
        qDeleteAll(mc);
    }

    void firstRequest() {
        DeviceInfo::imei.clear();
        start();
        Clock::advance(Api::TICK);
        QTRY_COMPARE(_fake->requestsFor("first").size(), 1);
        const auto r = _fake->requestsFor("first").at(0);
        QStringList ids;
        for (int id : Main::firstWordIds())
            ids << QString::number(id);
        QCOMPARE(Main::firstWordIds().size(), 98);
        QCOMPARE(r.value("trans"), ids.join(','));
        QVERIFY(r.has("email"));
        QCOMPARE(r.value("email"), QString());
        QVERIFY(!r.value("imei").isEmpty());
        QCOMPARE(r.value("imei"), DeviceInfo::imei);
        QCOMPARE(r.value("my_id"), QStringLiteral("0"));
        QCOMPARE(r.value("lang"), QStringLiteral("ru"));
        QCOMPARE(r.value("mobile"), QStringLiteral("1"));
        // With no member linked the poll sends nothing.
        Clock::advance(Main::POLL_INTERVAL);
        QTest::qWait(50);
        QVERIFY(_fake->requestsFor("unread_notice").isEmpty());
    }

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
        _fake->setScript([](const FakeService::Request&) { return FakeService::hold(); });
        start();
        Clock::advance(Api::TICK);
        QTRY_COMPARE(_fake->heldCount(), 1);
        SimplePage* pre = _main->pages()->currentPage();
        QCOMPARE(pre->elementName(), Const::PAGE_PRELOADER);
        QVERIFY(pre->progress()->isVisible());
        Clock::advance(59999);
        QVERIFY2(!_main->toast()->isShowing(), qPrintable(_main->toast()->text()));
        Clock::advance(1);
        QVERIFY(_main->toast()->isShowing());
        QCOMPARE(_main->toast()->text(), QStringLiteral("Connection error"));
        QVERIFY(!pre->progress()->isVisible());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_PRELOADER);
        // Shown for 60 s after a 0.5 s delay and 1 s fades each way.
        Clock::advance(62400);
        QVERIFY(_main->toast()->isShowing());
        Clock::advance(200);
        QVERIFY(!_main->toast()->isShowing());
        // The back key does nothing on the start screen.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(_main->view(), &esc);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_PRELOADER);
    }

    // The queue reports through signals; the shell hands each on to the stage as it comes.
    void queueReportsReachTheStage() {
        _fake->setScript([](const FakeService::Request&) { return FakeService::hold(); });
        start();
        QStringList sent;
        QStringList heard;
        QObject probe;
        connect(Api::instance(), &Api::logLine, &probe,
                [&](const QString& text) { sent << "to_log " + text; });
        connect(Api::instance(), &Api::requestLost, &probe,
                [&](const QString& method) { sent << "reset_query " + method; });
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
        _main->view()->resize(640, 360);
        QTRY_COMPARE(rotates, 1);
        QCOMPARE(DeviceInfo::aspectRatio, Const::LANDSCAPE);
        QCOMPARE(DeviceInfo::screenWidth, 640.0);
        QCOMPARE(DeviceInfo::scaleFactor, 0.5);
    }

    void landscapeStart() {
        start(QSize(1280, 720));
        QCOMPARE(DeviceInfo::scaleFactor, 1.0);
    }

    void logNeverShowsTheDeviceId() {
        AppInfo::DEBUG = true;
        start();
        Clock::advance(Api::TICK);
        QTRY_VERIFY(!_fake->requestsFor("first").isEmpty());
        const QString log = _main->logPanel()->text();
        QVERIFY(log.contains("IMEI\n"));
        QVERIFY(log.contains("method: first"));
        QVERIFY(!log.contains("trans"));
        QVERIFY(!DeviceInfo::imei.isEmpty());
        QVERIFY(!log.contains(DeviceInfo::imei));
    }
};

QTEST_MAIN(TestMain)
#include "tst_main.moc"
