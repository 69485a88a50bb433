// Social sign-in through the real web view (Qt WebEngine, under Xvfb) against the site's
// demo sign-in pages: both of Yandex's pages, a page that is neither the service's nor the
// site's last one and the 5 s watchdog, the back key from inside the page, a JSON title on
// another origin, addresses the web view must not go to, and a page that never loads.
#include "FakeService.h"
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "account/AuthSoc.h"
#include "account/LoginPrefixes.h"
#include "api/Api.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "platform/DeviceId.h"
#include "platform/WebViewEngine.h"
#include "platform/WebViewPage.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"

#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QtTest>
#include <memory>

class TestAuthSocWeb : public QObject {
    Q_OBJECT

    SiteProcess _site;
    FakeService _elsewhere; // another origin
    std::unique_ptr<Main> _main;
    int _device = 0;

    AuthSoc* page() const { return qobject_cast<AuthSoc*>(_main->pages()->currentPage()); }
    WebViewEngine* web() const {
        return page() ? qobject_cast<WebViewEngine*>(page()->webView()) : nullptr;
    }
    QString url() const { return web()->page()->url().toString(); }

    // A new device's client against the site, told the site's demo pages are the services'.
    void start() {
        resetClientState();
        LoginPrefixes::reset();
        AppInfo::SITE_URL = _site.baseUrl();
        for (const QString& code : LoginPrefixes::codes())
            LoginPrefixes::set(code, {_site.baseUrl() + "login/" + code + "/"});
        LoginPrefixes::set("ya",
                           {_site.baseUrl() + "login/ya/", _site.baseUrl() + "login/ya-oauth/"});
        DeviceId::setOverride(QStringLiteral("web-test-%1-%2")
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(++_device));
        _main = std::make_unique<Main>(QSize(360, 640));
        QSignalSpy handled(_main.get(), &Main::firstHandled);
        Clock::advance(Api::TICK);
        QVERIFY(handled.wait(20000));
        QVERIFY(QTest::qWaitForWindowExposed(_main->view()));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_AUTH_SOC);
    }
    // Taps the service's button and waits until its sign-in page shows.
    void openService(const QString& code) {
        ArtPart* button = page()->button(code);
        viewTap(_main->view(), button->mapRectToScene(button->contentRect()).center());
        QVERIFY(web());
        QTRY_VERIFY_WITH_TIMEOUT(web()->isShown(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(web()->widget()->focusProxy(), 5000);
    }
    QVariant js(const QString& script) {
        QVariant result;
        bool done = false;
        web()->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            qWarning("the script did not finish: %s", qPrintable(script));
        return result;
    }
    // A member's click on the page's element `selector`, through the web view's widget.
    void click(const QString& selector) {
        const QVariantList centre =
            js(QStringLiteral("(() => { const r = document.querySelector('%1')"
                              ".getBoundingClientRect(); return [r.x + r.width / 2, "
                              "r.y + r.height / 2]; })()")
                   .arg(selector))
                .toList();
        QCOMPARE(centre.size(), 2);
        QWidget* proxy = web()->widget()->focusProxy();
        QTest::mouseClick(proxy, Qt::LeftButton, Qt::NoModifier,
                          QPoint(centre.at(0).toInt(), centre.at(1).toInt()));
    }
    // Goes to `address` as a link on the page would, and waits for that page.
    void follow(const QString& address) {
        QSignalSpy loaded(web(), &WebView::pageLoaded);
        js(QStringLiteral("location.href = '%1'").arg(address));
        QVERIFY(loaded.wait(20000));
        QCOMPARE(loaded.last().at(0).toUrl().toString(), address);
    }
    // The back key pressed while the page has the keyboard.
    void pressBackInPage() {
        QWidget* proxy = web()->widget()->focusProxy();
        proxy->setFocus();
        QTest::keyClick(proxy, Qt::Key_Escape);
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
        QVERIFY2(_site.start(), qPrintable(_site.error()));
        QVERIFY(_elsewhere.listen());
        _elsewhere.setScript([](const FakeService::Request& r) {
            if (r.path == "/hold")
                return FakeService::hold();
            return FakeService::Reaction(FakeService::Action::Respond,
                                         R"(<html><head><title>{"id":1}</title></head></html>)",
                                         "text/html");
        });
    }
    void init() { start(); }
    void cleanup() {
        _main.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LoginPrefixes::reset();
    }
    void cleanupTestCase() {
        _elsewhere.releaseHeld("");
        _site.stop();
    }

    // Yandex: its passport page, then its consent page on the second prefix, then the
    // site's last page; the device is linked to the member chosen and the feed opens.
    void yandexOnBothPages() {
        openService("ya");
        QVERIFY(url().startsWith(_site.baseUrl() + "login/ya/"));
        // Nothing of the sign-in stays on the device, and its pages read no local files.
        QVERIFY(web()->page()->profile()->isOffTheRecord());
        const QWebEngineSettings* settings = web()->page()->settings();
        QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));
        QVERIFY(!settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
        QCOMPARE(web()->viewport(), QRect(0, 0, 360, 640));
        QCOMPARE(web()->widget()->geometry(), QRect(0, 0, 360, 640));
        QSignalSpy loaded(web(), &WebView::pageLoaded);
        click("button[type=submit]");
        QVERIFY(loaded.wait(20000));
        QVERIFY2(url().startsWith(_site.baseUrl() + "login/ya-oauth/"), qPrintable(url()));
        QVERIFY(web()->isShown());
        QVERIFY(!page()->isWatchdogActive());
        click("button[type=submit]");
        QTRY_VERIFY_WITH_TIMEOUT(!page()->webView(), 20000);
        QVERIFY(page()->isLinking());
        QVERIFY(pumpQueue([] { return AppInfo::myId() > 0; }, 200));
        // The demo sign-in form offers the demo member first, whose profile is complete.
        QCOMPARE(AppInfo::myId(), 1);
        QTRY_COMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        QVERIFY(AppInfo::hdrShow());
    }

    // A page that is neither the service's nor names a member leaves the web view up and
    // starts the watchdog; 5 s without another page is a step back.
    void watchdogStepsBack() {
        openService("fb");
        const QString login = url();
        follow(_site.baseUrl() + "q/1");
        QVERIFY(page()->isWatchdogActive());
        QVERIFY(web()->isShown());
        QSignalSpy loaded(web(), &WebView::pageLoaded);
        Clock::advance(AuthSoc::WATCHDOG_MS);
        QVERIFY(loaded.wait(20000));
        QCOMPARE(url(), login);
        QVERIFY(!page()->isWatchdogActive());
        QVERIFY(web()->isShown());
    }

    // The back key from inside the page: a step back while the web view has history, then
    // the web view closes and the buttons return.
    void backKeyFromThePage() {
        openService("vk");
        const QString login = url();
        follow(_site.baseUrl() + "q/1");
        QSignalSpy loaded(web(), &WebView::pageLoaded);
        pressBackInPage();
        QVERIFY(loaded.wait(20000));
        QCOMPARE(url(), login);
        QPointer<WebViewEngine> view = web();
        pressBackInPage();
        QTRY_VERIFY_WITH_TIMEOUT(!page()->webView(), 10000);
        QVERIFY(page()->drawing()->part("btn_block")->isVisible());
        QTRY_VERIFY(view.isNull());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_AUTH_SOC);
        QCOMPARE(AppInfo::myId(), 0);
        // And the page works as before.
        openService("go");
    }

    // Any page can set a title: one of another origin that names a member is ignored.
    void jsonTitleOfAnotherOrigin() {
        openService("tw");
        follow(_elsewhere.baseUrl() + "done");
        QCOMPARE(web()->page()->title(), QStringLiteral(R"({"id":1})"));
        QVERIFY(!page()->isLinking());
        QVERIFY(page()->isWatchdogActive());
        QVERIFY(web());
        QCOMPARE(Api::instance()->queueLength(), 0);
        QVERIFY(!Api::instance()->inFlight());
        QCOMPARE(AppInfo::myId(), 0);
    }

    // Local files, inline documents and scripts' addresses are not followed: the next page
    // that loads is the one after them.
    void onlyWebAddresses() {
        openService("fb");
        QSignalSpy loaded(web(), &WebView::pageLoaded);
        js("location.href = 'file:///etc/hostname'");
        js("location.href = 'data:text/html,<title>{\"id\":1}</title>'");
        follow(_site.baseUrl() + "q/1");
        for (const QList<QVariant>& load : loaded)
            QVERIFY2(load.at(0).toUrl().scheme() == "http",
                     qPrintable(load.at(0).toUrl().toString()));
        QVERIFY(!page()->isLinking());
    }

    // A page that never finishes loading: the progress circle turns until the back key.
    void pageThatNeverLoads() {
        QJsonObject soc = AppInfo::soc();
        soc.insert("go", _elsewhere.baseUrl() + "hold");
        AppInfo::setSoc(soc);
        ArtPart* button = page()->button("go");
        viewTap(_main->view(), button->mapRectToScene(button->contentRect()).center());
        QVERIFY(web());
        QTRY_VERIFY_WITH_TIMEOUT(_elsewhere.heldCount() > 0, 20000);
        QVERIFY(!web()->isShown());
        QTest::keyClick(_main->view(), Qt::Key_Escape);
        QVERIFY(!page()->webView());
        QVERIFY(page()->drawing()->part("btn_block")->isVisible());
    }
};

QTEST_MAIN(TestAuthSocWeb)
#include "tst_authsoc_web.moc"
