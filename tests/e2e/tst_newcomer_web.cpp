// A newcomer joins from scratch, as the demo lets one: a new device opens on social sign-in,
// signs in as a new member on the site's demo page inside the real web view, completes the
// profile, lands on the feed signed in; then settings unlink the device again. Every step
// with a finger on the window or in the page; the client's settings as the demo passes them.
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "account/AddData.h"
#include "account/AuthSoc.h"
#include "account/Config.h"
#include "account/LoginPrefixes.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "platform/WebViewEngine.h"
#include "platform/WebViewPage.h"
#include "shell/ClientSettings.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LineInput.h"
#include "ui/Selector.h"
#include "ui/TextBox.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QWebEngineView>
#include <QtTest>
#include <memory>

namespace {
QRectF sceneRectOf(QGraphicsObject* item) {
    const auto* part = qobject_cast<ArtPart*>(item);
    return item->mapRectToScene(part ? part->contentRect() : item->boundingRect());
}
} // namespace

class TestNewcomer : public QObject {
    Q_OBJECT

    SiteProcess _site;
    std::unique_ptr<Main> _main;
    QString _device;

    SimplePage* current() const { return _main->pages()->currentPage(); }
    template <class T> T* pageAs() const { return qobject_cast<T*>(current()); }
    WebViewEngine* web() const {
        auto* soc = pageAs<AuthSoc>();
        return soc ? qobject_cast<WebViewEngine*>(soc->webView()) : nullptr;
    }
    void tap(QGraphicsObject* item) { viewTap(_main->view(), sceneRectOf(item).center()); }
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
    // A click on the page's element `selector` through the web view's widget.
    void click(const QString& selector) {
        const QVariantList c =
            js(QStringLiteral("(() => { const r = document.querySelector('%1')"
                              ".getBoundingClientRect(); return [r.x + r.width / 2, "
                              "r.y + r.height / 2]; })()")
                   .arg(selector))
                .toList();
        QVERIFY2(c.size() == 2, qPrintable(selector));
        QTest::mouseClick(web()->widget()->focusProxy(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(c.at(0).toInt(), c.at(1).toInt()));
    }
    // The window as the member sees it, web view included, for the lead to look at.
    void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("VOPRAMO_SHOTS");
        if (dir.isEmpty())
            return;
        QTest::qWait(300);
        QScreen* screen = _main->view()->screen();
        screen->grabWindow(_main->view()->winId()).save(dir + "/account-" + name + ".png");
    }
    // The same screen turned, then back.
    void shotBothWays(const QString& name) {
        shot(name + "-portrait");
        if (qEnvironmentVariable("VOPRAMO_SHOTS").isEmpty())
            return;
        _main->view()->resize(640, 360);
        QTRY_COMPARE(DeviceInfo::aspectRatio, Const::LANDSCAPE);
        shot(name + "-landscape");
        _main->view()->resize(360, 640);
        QTRY_COMPARE(DeviceInfo::aspectRatio, Const::PORTRAIT);
    }
    // The site's answer to `first` for this device, asked beside the client.
    QJsonObject firstOfDevice() {
        QNetworkAccessManager net;
        QUrl url(_site.baseUrl() + "mobile/api_1.2.5.php");
        url.setQuery("method=first&mobile=1&lang=ru&my_id=0&trans=1&email=&imei=" + _device);
        QNetworkReply* reply = net.get(QNetworkRequest(url));
        QSignalSpy done(reply, &QNetworkReply::finished);
        done.wait(10000);
        reply->deleteLater();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }
    bool sentAndHandled(const std::function<bool()>& done) { return pumpQueue(done, 300); }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
        QVERIFY2(_site.start(), qPrintable(_site.error()));
    }
    void cleanupTestCase() {
        _main.reset();
        LoginPrefixes::reset();
        _site.stop();
    }

    void joinsFromScratch() {
        resetClientState();
        _device = QStringLiteral("newcomer-%1").arg(QDateTime::currentMSecsSinceEpoch());
        // What scripts/demo.sh --new-device passes.
        const QString s = _site.baseUrl();
        QStringList args{"vopramo", "--site", s, "--device-id", _device};
        for (const QString& code : LoginPrefixes::codes())
            args << "--login-prefix" << code + "=" + s + "login/" + code + "/";
        args << "--login-prefix"
             << "ya=" + s + "login/ya-oauth/";
        ClientSettings settings;
        QString error;
        QVERIFY2(settings.parse(args, &error), qPrintable(error));
        settings.apply();
        _main = std::make_unique<Main>(QSize(360, 640));
        QSignalSpy handled(_main.get(), &Main::firstHandled);
        Clock::advance(Api::TICK);
        QVERIFY(handled.wait(20000));
        QVERIFY(QTest::qWaitForWindowExposed(_main->view()));
        // No window manager on the virtual display: the window takes the keyboard itself.
        _main->view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_main->view()));

        // Social sign-in, the five services.
        QVERIFY(pageAs<AuthSoc>());
        shotBothWays("authsoc");
        tap(pageAs<AuthSoc>()->button("vk"));
        QVERIFY(web());
        QTRY_VERIFY_WITH_TIMEOUT(web()->isShown(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(web()->widget()->focusProxy(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(js("!!document.querySelector('input[value=new]')").toBool(),
                                 10000);
        shotBothWays("authsoc-webview");

        // The site's demo page of the service: a new member, named, signs in.
        click("input[value=new]");
        click("input[name=name]");
        QTest::keyClicks(web()->widget()->focusProxy(), "Mia");
        click("input[name=surname]");
        QTest::keyClicks(web()->widget()->focusProxy(), "Berg");
        QTRY_COMPARE(js("document.querySelector('input[name=surname]').value").toString(),
                     QStringLiteral("Berg"));
        click("button[type=submit]");
        QTRY_VERIFY_WITH_TIMEOUT(!pageAs<AuthSoc>() || !pageAs<AuthSoc>()->webView(), 20000);

        // Linked: the profile lacks everything, so it is completed first.
        QVERIFY(sentAndHandled([&] { return pageAs<AddData>() != nullptr; }));
        const int me = AppInfo::myId();
        QVERIFY(me > 0);
        QCOMPARE(AppInfo::user().value("name").toString(), QStringLiteral("Mia"));
        AddData* form = pageAs<AddData>();
        QVERIFY(!form->isEmailLocked() && !form->isSexLocked() && !form->isDateLocked());
        shotBothWays("adddata");
        form = pageAs<AddData>();
        tap(form->emailInput());
        QTRY_VERIFY(form->emailInput()->textBox()->hasFocus());
        QTest::keyClicks(_main->view(), " mia.berg@example.org ");
        auto arrow = [&](Selector* s, const char* which, int taps) {
            for (int i = 0; i < taps; ++i) {
                tap(s->drawing()->part(which));
                Clock::advance(50);
            }
        };
        arrow(form->sexSelector(), "btnRight", 2);
        arrow(form->daySelector(), "btnRight", 5);
        arrow(form->monthSelector(), "btnRight", 3);
        arrow(form->yearSelector(), "btnRight", 10);
        QCOMPARE(form->sexSelector()->index(), 2);
        QCOMPARE(form->daySelector()->value(), QStringLiteral("5"));
        QCOMPARE(form->monthSelector()->value(), QStringLiteral("3"));
        const int year = QDate::currentDate().year() - 80 + 9;
        QCOMPARE(form->yearSelector()->value(), QString::number(year));
        shot("adddata-filled-portrait");
        tap(form->drawing()->part("btn"));

        // The feed, signed in; the site has the profile.
        QVERIFY(sentAndHandled([&] { return _main->pages()->currentName() == Const::PAGE_MAIN; }));
        QVERIFY(AppInfo::hdrShow());
        QCOMPARE(AppInfo::myId(), me);
        const QJsonObject user = firstOfDevice().value("user").toObject();
        QCOMPARE(user.value("id").toInt(), me);
        QCOMPARE(user.value("email").toString(), QStringLiteral("mia.berg@example.org"));
        QCOMPARE(user.value("sex").toInt(), 2);
        QCOMPARE(user.value("bd").toString(), QStringLiteral("%1-03-05").arg(year));
        QCOMPARE(user.value("soc").toString(), QStringLiteral("vk"));

        // Settings through the side menu: the member and the service; unlinking the device.
        viewTap(_main->view(), sceneRectOf(_main->header()->art()->part("menu")).center());
        Clock::advance(600);
        QVERIFY(_main->menuOpen());
        tap(_main->menu()->cont()->part("btn_config"));
        QVERIFY(pageAs<Config>());
        Config* config = pageAs<Config>();
        QCOMPARE(config->drawing()->text("block_user/txt")->toPlainText(),
                 QStringLiteral("Mia Berg"));
        QCOMPARE(config->drawing()->part("block_soc/soc_icon")->currentFrame(), 2);
        shotBothWays("config");
        config = pageAs<Config>();
        tap(config->drawing()->part("block_lang/btn"));
        shotBothWays("config-languages");
        QTest::keyClick(_main->view(), Qt::Key_Escape);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        viewTap(_main->view(), sceneRectOf(_main->header()->art()->part("menu")).center());
        Clock::advance(600);
        tap(_main->menu()->cont()->part("btn_config"));
        tap(pageAs<Config>()->drawing()->part("block_soc/btn"));
        QVERIFY(sentAndHandled([&] { return pageAs<AuthSoc>() != nullptr; }));
        QCOMPARE(AppInfo::myId(), 0);
        QCOMPARE(firstOfDevice().value("user").toObject().value("id").toInt(-1), 0);
        // No screen leads to code sign-in; for the lead to look at it all the same.
        if (!qEnvironmentVariable("VOPRAMO_SHOTS").isEmpty()) {
            AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, {{"page", "auth"}}));
            shotBothWays("auth");
        }
    }
};

QTEST_MAIN(TestNewcomer)
#include "tst_newcomer_web.moc"
