// Social sign-in with a scripted web view: the buttons in both orientations, the web view
// shown only for the service's own pages, whom to link taken only from the site's own page,
// the 5 s watchdog, the back key, and where the member lands.
#include "FakeService.h"
#include "ScriptedWebView.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "account/AuthSoc.h"
#include "account/LoginPrefixes.h"
#include "api/Api.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LoaderCircle.h"
#include "ui/TextBox.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

QJsonObject member(int id, const QString& email, int sex, const QString& bd) {
    return {{"id", id},    {"lang", "en"},  {"email", email},   {"sex", sex}, {"bd", bd},
            {"rating", 7}, {"name", "Ann"}, {"surname", "Lee"}, {"ava", ""},  {"soc", "fb"}};
}

QRectF sceneRectOf(ArtPart* part) {
    return part->mapRectToScene(part->contentRect());
}

} // namespace

class TestAuthSoc : public QObject {
    Q_OBJECT

    SignedInClient _client;
    Main* _main = nullptr;
    // What device_to_user answers with; an empty object holds the request.
    QJsonObject _linkReply;

    QString site() const { return AppInfo::SITE_URL; }
    QString loginAddress(const QString& code) const {
        return site() + "login/" + code + "?token=t-" + code;
    }
    AuthSoc* page() const { return qobject_cast<AuthSoc*>(_main->pages()->currentPage()); }
    ScriptedWebView* web() const { return ScriptedWebView::last(); }

    // A client of a device no member is linked to, with the site's demo sign-in pages as the
    // services' (the site's own address stands in for every service here).
    void startNewDevice(const QSize& window = QSize(360, 640)) {
        _client.setScript([this](const FakeService::Request& r) {
            if (r.method() == "device_to_user") {
                if (_linkReply.isEmpty())
                    return FakeService::hold();
                QJsonObject reply = _linkReply;
                reply.insert("method", "device_to_user");
                return FakeService::json(QJsonDocument(reply).toJson());
            }
            return FakeService::json(FakeService::echo(r));
        });
        QVERIFY(
            _client.start(window, SignedInClient::withWordIds(SignedInClient::newDeviceFirst())));
        _main = _client.main();
        QJsonObject soc;
        for (const QString& code : LoginPrefixes::codes()) {
            soc.insert(code, loginAddress(code));
            LoginPrefixes::set(code, {site() + "login/" + code + "/"});
        }
        LoginPrefixes::set("ya", {site() + "login/ya/", site() + "login/ya-oauth/"});
        AppInfo::setSoc(soc);
        QVERIFY(page());
    }
    void tapButton(const QString& code) {
        ArtPart* button = page()->button(code);
        QVERIFY(button && button->isVisible());
        viewTap(_main->view(), sceneRectOf(button).center());
    }
    bool buttonsShown() const { return page()->drawing()->part("btn_block")->isVisible(); }
    void pressBack() { QTest::keyClick(_main->view(), Qt::Key_Escape); }
    // Lets the queue send what waits and the replies come in.
    bool sent(const QString& method, int count = 1) {
        return pumpQueue([&] { return _client.service()->requestsFor(method).size() >= count; });
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        ScriptedWebView::install();
        _linkReply = {};
    }
    void cleanup() {
        _client.stop();
        _main = nullptr;
        ScriptedWebView::uninstall();
        LoginPrefixes::reset();
    }

    void layout_data() {
        QTest::addColumn<QSize>("start");
        QTest::addColumn<QSize>("now");
        QTest::newRow("portrait") << QSize(360, 640) << QSize(360, 640);
        QTest::newRow("landscape") << QSize(640, 360) << QSize(640, 360);
        QTest::newRow("turned to landscape") << QSize(360, 640) << QSize(640, 360);
    }
    void layout() {
        QFETCH(QSize, start);
        QFETCH(QSize, now);
        startNewDevice(start);
        if (now != start) {
            _main->view()->resize(now);
            QTRY_COMPARE(DeviceInfo::screenWidth, double(now.width()));
        }
        QVERIFY(!AppInfo::hdrShow());
        ArtPart* art = page()->drawing();
        const QRectF screen(QPointF(0, 0), QSizeF(now));
        QCOMPARE(sceneRectOf(art->part("bg")), screen);
        ArtPart* block = art->part("btn_block");
        QCOMPARE(block->currentFrame(), now.width() < now.height() ? 1 : 2);
        QVERIFY(qAbs(sceneRectOf(block).center().x() - now.width() / 2.0) < 0.5);
        QVERIFY(qAbs(sceneRectOf(block).center().y() - now.height() / 2.0) < 0.5);
        const QRectF logo = sceneRectOf(art->part("logo"));
        QVERIFY(qAbs(logo.top() - 0.07 * now.height()) < 0.5);
        QVERIFY(qAbs(logo.center().x() - now.width() / 2.0) < 0.5);
        QVERIFY(logo.bottom() < sceneRectOf(block).top());
        const QRectF hint = page()->hint()->mapRectToScene(page()->hint()->boundingRect());
        QCOMPARE(page()->hint()->toPlainText(), QStringLiteral("w260"));
        QVERIFY(qAbs(hint.width() - 0.9 * now.width()) < 0.5);
        QVERIFY(hint.top() > sceneRectOf(block).bottom() && hint.bottom() < now.height());
        for (const QString& code : LoginPrefixes::codes())
            QVERIFY(screen.contains(sceneRectOf(page()->button(code))));
        QVERIFY(!page()->progress()->isVisible());
    }

    // Each button opens its service's address in a web view that loads unseen.
    void tapOpensTheServiceHidden_data() {
        QTest::addColumn<QString>("code");
        for (const QString& code : LoginPrefixes::codes())
            QTest::newRow(qPrintable(code)) << code;
    }
    void tapOpensTheServiceHidden() {
        QFETCH(QString, code);
        startNewDevice();
        tapButton(code);
        QVERIFY(web());
        QCOMPARE(web()->opened, QList<QUrl>{QUrl(loginAddress(code))});
        QVERIFY(!web()->isShown());
        QCOMPARE(web()->viewport(), QRect(0, 0, 360, 640));
        QCOMPARE(web()->host(), _main->view());
        QVERIFY(!buttonsShown());
        QVERIFY(page()->progress()->isVisible());
        QVERIFY(!page()->progress()->drawing()->part("bg")->isVisible());
    }

    // The member signs in at the service's pages (the web view shows), the site's last page
    // names them, the device is linked, and the first page opens as at start-up.
    void signIn_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("servicePages");
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("lands");
        const QJsonObject complete = member(12, "ann@lee.org", 2, "1991-02-03");
        QTest::newRow("complete profile: the feed")
            << "fb" << QStringList{"login/fb/?token=t"} << complete << Const::PAGE_MAIN;
        QTest::newRow("no e-mail: profile completion")
            << "vk" << QStringList{"login/vk/?token=t"} << member(12, "", 2, "1991-02-03")
            << Const::PAGE_ADD_DATA;
        QTest::newRow("no sex") << "go" << QStringList{"login/go/"}
                                << member(12, "a@b.cd", 0, "1991-02-03") << Const::PAGE_ADD_DATA;
        QTest::newRow("no birth date")
            << "tw" << QStringList{"login/tw/"} << member(12, "a@b.cd", 1, "0000-00-00")
            << Const::PAGE_ADD_DATA;
        QTest::newRow("yandex, both of its pages")
            << "ya" << QStringList{"login/ya/?token=t", "login/ya-oauth/?token=t&member=12"}
            << complete << Const::PAGE_MAIN;
        QTest::newRow("yandex's second page alone")
            << "ya" << QStringList{"login/ya-oauth/?token=t"} << complete << Const::PAGE_MAIN;
    }
    void signIn() {
        QFETCH(QString, code);
        QFETCH(QStringList, servicePages);
        QFETCH(QJsonObject, user);
        QFETCH(QString, lands);
        _linkReply = {{"user", user}};
        startNewDevice();
        tapButton(code);
        for (const QString& p : servicePages) {
            web()->load(site() + p, "Sign in");
            QVERIFY(web()->isShown());
            QVERIFY(!page()->isWatchdogActive());
        }
        QPointer<ScriptedWebView> view = web();
        view->load(site() + "login/done?token=t", R"({"id":12})");
        QVERIFY(page()->isLinking());
        QVERIFY(page()->progress()->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());
        QVERIFY(sent("device_to_user"));
        QCOMPARE(_client.service()->requestsFor("device_to_user").first().value("user"),
                 QStringLiteral("12"));
        QTRY_COMPARE(_main->pages()->currentName(), lands);
        QCOMPARE(AppInfo::myId(), 12);
        QCOMPARE(AppInfo::lang(), QStringLiteral("en"));
        // The menu asks for the member's counts and rating.
        QVERIFY(sent("get_rating"));
        QVERIFY(!_client.service()->requestsFor("unread_notice").isEmpty());
        QCOMPARE(AppInfo::hdrShow(), lands == Const::PAGE_MAIN);
    }

    // Titles that must not link anybody: not JSON, JSON that is no record with a positive
    // whole id, or a page that is not the site's own. The page then waits 5 s for another.
    void titlesThatNameNobody_data() {
        QTest::addColumn<QString>("path"); // on the site; a full address stands alone
        QTest::addColumn<QString>("title");
        QTest::newRow("plain text") << "login/done"
                                    << "Signed in";
        QTest::newRow("empty") << "login/done"
                               << "";
        QTest::newRow("array") << "login/done"
                               << "[12]";
        QTest::newRow("number") << "login/done"
                                << "12";
        QTest::newRow("text") << "login/done"
                              << R"("12")";
        QTest::newRow("no id") << "login/done"
                               << R"({"user":12})";
        QTest::newRow("id 0") << "login/done"
                              << R"({"id":0})";
        QTest::newRow("negative") << "login/done"
                                  << R"({"id":-3})";
        QTest::newRow("fraction") << "login/done"
                                  << R"({"id":1.5})";
        QTest::newRow("huge") << "login/done"
                              << R"({"id":1e300})";
        QTest::newRow("not digits") << "login/done"
                                    << R"({"id":"12abc"})";
        QTest::newRow("true") << "login/done"
                              << R"({"id":true})";
        QTest::newRow("null") << "login/done"
                              << R"({"id":null})";
        QTest::newRow("nested") << "login/done"
                                << R"({"id":{"id":12}})";
        QTest::newRow("deep") << "login/done" << QString(3000, '[') + QString(3000, ']');
        QTest::newRow("another host") << "http://evil.example/done"
                                      << R"({"id":12})";
        QTest::newRow("another port") << "http://127.0.0.1:1/login/done"
                                      << R"({"id":12})";
        QTest::newRow("another scheme") << "https://127.0.0.1/login/done"
                                        << R"({"id":12})";
    }
    void titlesThatNameNobody() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        startNewDevice();
        tapButton("fb");
        web()->load(site() + "login/fb/", "Facebook");
        web()->load(path.startsWith("http") ? path : site() + path, title);
        QVERIFY(!page()->isLinking());
        QVERIFY(page()->isWatchdogActive());
        QVERIFY(web()->isShown());
        // Nothing goes to the site.
        QCOMPARE(Api::instance()->queueLength(), 0);
        QVERIFY(!Api::instance()->inFlight());
        // Without another page within 5 s: back to the service's page, still shown.
        Clock::advance(AuthSoc::WATCHDOG_MS - 1);
        QCOMPARE(web()->backs, 0);
        Clock::advance(1);
        QCOMPARE(web()->backs, 1);
        QTRY_COMPARE(web()->history.size(), 1);
        QVERIFY(web()->isShown());
        QVERIFY(!page()->isWatchdogActive());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_AUTH_SOC);
        QCOMPARE(AppInfo::myId(), 0);
    }

    // The id may come as a number or as a text of digits.
    void idAsText() {
        _linkReply = {{"user", member(31, "a@b.cd", 1, "1990-01-01")}};
        startNewDevice();
        tapButton("go");
        web()->load(site() + "login/done", R"({"id":"31"})");
        QVERIFY(sent("device_to_user"));
        QCOMPARE(_client.service()->requestsFor("device_to_user").first().value("user"),
                 QStringLiteral("31"));
    }

    void watchdog() {
        startNewDevice();
        tapButton("tw");
        web()->load(site() + "elsewhere", "Not yet");
        QVERIFY(page()->isWatchdogActive());
        QVERIFY(!web()->isShown());
        // A further page within the 5 s stops it; the next one that is not the service's
        // starts it afresh.
        Clock::advance(4000);
        web()->load(site() + "elsewhere/2", "Still not");
        Clock::advance(4000);
        QCOMPARE(web()->backs, 0);
        // Then 5 s without a page: one step back in the web view's history...
        Clock::advance(1000);
        QCOMPARE(web()->backs, 1);
        QTRY_COMPARE(web()->history.size(), 1);
        // ...where the page that loads again starts it again, and at the end of the history
        // the web view closes and the buttons return.
        QVERIFY(page()->isWatchdogActive());
        QPointer<ScriptedWebView> view = web();
        Clock::advance(AuthSoc::WATCHDOG_MS);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());
        QVERIFY(!page()->webView());
        QVERIFY(buttonsShown());
        QVERIFY(!page()->progress()->isVisible());
    }

    // The back key steps back in the web view, then closes it; before a service is chosen
    // it leaves the page as it is (a new device must not fall into the feed unsigned).
    void backKey() {
        startNewDevice();
        pressBack();
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_AUTH_SOC);
        QVERIFY(buttonsShown());
        QCOMPARE(AppInfo::myId(), 0);

        tapButton("fb");
        web()->load(site() + "login/fb/", "Facebook");
        web()->load(site() + "login/fb/help", "Help");
        pressBack();
        QCOMPARE(web()->backs, 1);
        QTRY_COMPARE(web()->history.size(), 1);
        QVERIFY(web()->isShown());
        QPointer<ScriptedWebView> view = web();
        pressBack();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());
        QVERIFY(buttonsShown());
        QVERIFY(!page()->progress()->isVisible());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_AUTH_SOC);

        // The page is as usable as before: another service opens.
        tapButton("ya");
        QCOMPARE(web()->opened, QList<QUrl>{QUrl(loginAddress("ya"))});
    }

    // A page that never finishes loading leaves the progress circle turning until the back
    // key closes the web view.
    void pageThatNeverLoads() {
        startNewDevice();
        tapButton("vk");
        Clock::advance(60000);
        QVERIFY(page()->webView());
        QVERIFY(page()->progress()->isTurning());
        pressBack();
        QVERIFY(!page()->webView());
        QVERIFY(buttonsShown());
    }

    // While the link is being made the back key waits for it.
    void backKeyWhileLinking() {
        startNewDevice();
        tapButton("fb");
        web()->load(site() + "login/done", R"({"id":5})");
        QVERIFY(sent("device_to_user"));
        pressBack();
        QVERIFY(page()->isLinking());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_AUTH_SOC);
        QVERIFY(!buttonsShown());
    }

    // A site that links nobody (the sign-in expired): the services are offered again.
    void siteLinksNobody() {
        _linkReply = {{"user", member(0, "", 0, "0000-00-00")}, {"error", "expired"}};
        startNewDevice();
        tapButton("fb");
        web()->load(site() + "login/done", R"({"id":5})");
        QVERIFY(sent("device_to_user"));
        QTRY_VERIFY(!page()->isLinking());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_AUTH_SOC);
        QVERIFY(buttonsShown());
        QVERIFY(!page()->progress()->isVisible());
        QCOMPARE(AppInfo::myId(), 0);
    }

    // A service the site gave no usable address for does nothing.
    void serviceWithoutAddress_data() {
        QTest::addColumn<QJsonValue>("address");
        QTest::newRow("missing") << QJsonValue();
        QTest::newRow("empty") << QJsonValue("");
        QTest::newRow("a local file") << QJsonValue("file:///etc/passwd");
        QTest::newRow("a number") << QJsonValue(7);
    }
    void serviceWithoutAddress() {
        QFETCH(QJsonValue, address);
        startNewDevice();
        QJsonObject soc = AppInfo::soc();
        if (address.isUndefined())
            soc.remove("go");
        else
            soc.insert("go", address);
        AppInfo::setSoc(soc);
        tapButton("go");
        QVERIFY(!page()->webView());
        QVERIFY(buttonsShown());
    }

    // Turning the device while the web view shows keeps it over the whole display, with the
    // buttons in the other arrangement behind it.
    void turningKeepsTheWebViewOverTheDisplay() {
        startNewDevice();
        tapButton("fb");
        web()->load(site() + "login/fb/", "Facebook");
        _main->view()->resize(640, 360);
        QTRY_COMPARE(web()->viewport(), QRect(0, 0, 640, 360));
        QVERIFY(web()->isShown());
        QCOMPARE(page()->drawing()->part("btn_block")->currentFrame(), 2);
    }

    // Leaving the page (a request of it timed out) takes the web view off the window.
    void leavingThePageClosesTheWebView() {
        startNewDevice();
        tapButton("fb");
        web()->load(site() + "login/fb/", "Facebook");
        QPointer<ScriptedWebView> view = web();
        _main->pageManage(Const::PAGE_MAIN);
        QVERIFY(!view || !view->isShown());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(view.isNull());
    }
};

QTEST_MAIN(TestAuthSoc)
#include "tst_authsoc.moc"
