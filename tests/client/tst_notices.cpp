#include "DBusSession.h"
#include "FakeNotificationServer.h"
#include "FakeService.h"
#include "TestEnv.h"
#include "api/Api.h"
#include "api/Json.h"
#include "platform/Clock.h"
#include "shell/AppEvent.h"
#include "shell/AppInfo.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/NotificationManager.h"
#include "shell/Stage.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/TextBox.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QJsonDocument>
#include <QWidget>
#include <QtTest>
#include <memory>

// Unread counts and the system notification, over a real (private) session bus with a
// notification server of the test's own.
class TestNotices : public QObject {
    Q_OBJECT

    DBusSession _bus;
    FakeService* _fake = nullptr;
    std::unique_ptr<Main> _main;
    FakeNotificationServer* _server = nullptr;

    void startSignedIn(const QStringList& caps) {
        resetClientState();
        _server = new FakeNotificationServer(caps, this);
        QVERIFY(_server->start(_bus.address()));
        _fake = new FakeService(this);
        QVERIFY(_fake->listen());
        AppInfo::SITE_URL = _fake->baseUrl();
        _fake->setScript([](const FakeService::Request& r) {
            if (r.method() == "first")
                return FakeService::json(
                    R"({"method":"first","user":{"id":3,"email":"a@b","sex":2,"bd":"1991-01-01","lang":"en"},
                    "trans":{"440":{"en":"New <b>answers</b> & more"},"441":{"en":"Tap to see them"}}})");
            return FakeService::json(FakeService::echo(r));
        });
        _main = std::make_unique<Main>(QSize(360, 640));
        Clock::advance(Api::TICK);
        QTRY_VERIFY(!_main->firstRoute().isEmpty());
    }
    void counts(const QByteArray& reply) {
        _main->setUnreadNotice(QJsonDocument::fromJson(reply).object());
    }
    // A round trip to the server on the client's own connection: whatever the client sent
    // before has been handled by the server once it answers.
    void settle() {
        QDBusMessage ping = QDBusMessage::createMethodCall(
            "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
            "org.freedesktop.Notifications", "GetCapabilities");
        QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(ping, 5000));
        QSignalSpy done(&watcher, &QDBusPendingCallWatcher::finished);
        QVERIFY(done.wait(5000));
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
        QVERIFY2(_bus.start(), "dbus-daemon did not start");
    }

    void cleanup() {
        _main.reset();
        delete _fake;
        delete _server;
        _server = nullptr;
        QTest::qWait(50);
    }

    void countChanges() {
        startSignedIn({"actions", "body"});
        // 0,0 → 2,0: posted, the answer badge shows 2.
        counts(R"({"cnt_answer":2,"cnt_comment":0})");
        QTRY_COMPARE(_server->posted.size(), 1);
        QCOMPARE(_server->shown.size(), 1);
        QCOMPARE(_main->menu()->unreadAnswer(), 2);
        const auto& p = _server->posted.first();
        QCOMPARE(p.summary, QStringLiteral("VOPRAMO"));
        QCOMPARE(p.body, QStringLiteral("Tap to see them"));
        QCOMPARE(p.hints.value("category").toString(), QStringLiteral("im.received"));
        QVERIFY(p.actions.contains("default"));
        // It stays until we withdraw it.
        QCOMPARE(p.timeout, 0);
        // The same again: nothing new.
        counts(R"({"cnt_answer":"2","cnt_comment":0})");
        settle();
        QCOMPARE(_server->posted.size(), 1);
        // Counts that are missing or junk leave the badges as they were.
        counts(R"({"cnt_comment":"many"})");
        QCOMPARE(_main->menu()->unreadAnswer(), 2);
        QCOMPARE(_main->menu()->unreadComment(), 0);
        // 2,0 → 1,0: neither posted nor withdrawn.
        counts(R"({"cnt_answer":1,"cnt_comment":0})");
        settle();
        QCOMPARE(_server->posted.size(), 1);
        QVERIFY(_server->closed.isEmpty());
        QCOMPARE(_main->menu()->unreadAnswer(), 1);
        // → 0,0: withdrawn.
        counts(R"({"cnt_answer":0,"cnt_comment":0})");
        QTRY_COMPARE(_server->closed.size(), 1);
        QVERIFY(_server->shown.isEmpty());
        // 2,1 → 0,3: withdrawn and posted again.
        counts(R"({"cnt_answer":2,"cnt_comment":1})");
        QTRY_COMPARE(_server->shown.size(), 1);
        const int postedBefore = _server->posted.size();
        counts(R"({"cnt_answer":0,"cnt_comment":3})");
        QTRY_COMPARE(_server->posted.size(), postedBefore + 1);
        QTRY_COMPARE(_server->closed.size(), 2);
        QCOMPARE(_server->shown.size(), 1);
        QCOMPARE(_main->menu()->unreadComment(), 3);
    }

    // The member taps the notice while another window is in front, or while ours is
    // minimised: ours comes forward and active (with the server's activation token, which
    // Wayland needs), and then the menu opens.
    void tapBringsTheWindowForwardAndOpensTheMenu_data() {
        QTest::addColumn<bool>("minimized");
        QTest::addColumn<QString>("token"); // empty: a server older than 1.2 sends none
        QTest::newRow("behind another window") << false << "token-1";
        QTest::newRow("minimised") << true << "token-2";
        QTest::newRow("no token") << false << "";
    }
    void tapBringsTheWindowForwardAndOpensTheMenu() {
        QFETCH(bool, minimized);
        QFETCH(QString, token);
        startSignedIn({"actions"});
        QWidget* view = _main->view();
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        QTRY_VERIFY(other.isActiveWindow());
        if (minimized) {
            view->showMinimized();
            QTRY_VERIFY(view->isMinimized());
        }
        QSignalSpy forward(_main->notifications(), &NotificationManager::activationRequested);
        QStringList opened;
        int forwardAtOpen = -1;
        AppInfo::stage()->addEventListener(AppEvent::OPEN_CLOSE_MENU, nullptr,
                                           [&](const AppEvent& e) {
                                               opened << e.data().value("position").toString();
                                               forwardAtOpen = forward.size();
                                           });
        counts(R"({"cnt_answer":0,"cnt_comment":4})");
        QTRY_COMPARE(_server->shown.size(), 1);
        QTRY_VERIFY(_main->notifications()->isShown());
        const uint ours = _server->shown.first();
        // Somebody else's notice first, with a token of its own: it is none of ours. The
        // server's signals come in order, so ours tells when the other has been seen to.
        _server->tap(ours + 100, "not-ours");
        _server->tap(ours, token);
        QTRY_COMPARE(opened, QStringList{"open"});
        QCOMPARE(forward.size(), 1);
        QCOMPARE(forward.first().first().toString(), token);
        QCOMPARE(forwardAtOpen, 1); // asked to come forward before the menu opened
        QTRY_VERIFY(view->isActiveWindow());
        QVERIFY(!view->isMinimized());
        QTRY_VERIFY(_server->shown.isEmpty()); // withdrawn on the tap
        QTRY_VERIFY(_main->menuOpen());
    }

    void serverWithoutActionsOrWithMarkup() {
        startSignedIn({"body-markup"});
        counts(R"({"cnt_answer":1})");
        QTRY_COMPARE(_server->posted.size(), 1);
        QVERIFY(_server->posted.first().actions.isEmpty());
        QCOMPARE(_server->posted.first().hints.value("x-vopramo-ticker").toString(),
                 QStringLiteral("New <b>answers</b> & more"));
        // The body is text: a markup server gets it escaped.
        AppInfo::newWord(441, QJsonObject{{"en", "<i>x</i> & y"}});
        counts(R"({"cnt_answer":0})");
        counts(R"({"cnt_answer":5})");
        QTRY_COMPARE(_server->posted.size(), 2);
        QCOMPARE(_server->posted.last().body, QStringLiteral("&lt;i&gt;x&lt;/i&gt; &amp; y"));
    }

    void pollAndMenuRefresh() {
        startSignedIn({"actions"});
        _fake->setScript([](const FakeService::Request& r) {
            if (r.method() == "unread_notice")
                return FakeService::json(
                    R"({"method":"unread_notice","cnt_answer":"4","cnt_comment":1})");
            if (r.method() == "get_rating")
                return FakeService::json(R"({"method":"get_rating","cnt":"-12"})");
            return FakeService::json(FakeService::echo(r));
        });
        // Let the feed's own request finish first: a long jump of time with a request on the
        // wire would end it through the watchdog.
        QVERIFY(pumpQueue([] { return Api::instance()->queueLength() == 0; }));
        _fake->clear();
        // The poll asks every 30 s while a member is linked.
        Clock::advance(Main::POLL_INTERVAL);
        QVERIFY(pumpQueue([this] { return _fake->requestsFor("unread_notice").size() == 1; }));
        QTRY_COMPARE(_main->menu()->unreadAnswer(), 4);
        QCOMPARE(_main->menu()->unreadComment(), 1);
        // A screen asking for a refresh: the counts first, then the rating.
        _fake->clear();
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::UPDATE_MENU));
        auto methods = [this] {
            QStringList m;
            for (const auto& r : _fake->requests())
                if (r.path.endsWith(".php") && r.method() != "get_q")
                    m << r.method();
            return m;
        };
        QVERIFY(pumpQueue([&] { return methods().size() >= 2; }));
        QCOMPARE(methods(), (QStringList{"unread_notice", "get_rating"}));
        QTRY_COMPARE(Json::toInt(AppInfo::user().value("rating")), -12);
        QCOMPARE(_main->menu()->cont()->text("btn_rate/txt")->toPlainText(),
                 QStringLiteral("нет перевода - 24: -12"));
    }

    void exitWithdrawsEverything() {
        startSignedIn({"actions"});
        counts(R"({"cnt_answer":1})");
        QTRY_COMPARE(_server->shown.size(), 1);
        QTRY_VERIFY(_main->notifications()->isShown());
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::EXIT));
        // The withdrawal was made before the call returned.
        QTRY_VERIFY(_server->shown.isEmpty());
    }
};

QTEST_MAIN(TestNotices)
#include "tst_notices.moc"
