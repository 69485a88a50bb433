/*
 * Starts the client once as a linked device and once as an unknown one, then checks the page it
 * chose and what it took from the site's first reply; for the linked device the request is checked
 * too. The client is pointed at the relay, which passes requests on to the site. Both tests share
 * the site and the relay, so startClient resets the client's state and clears the record before
 * each start.
 */
#include "FakeService.h"
#include "SiteProcess.h"
#include "TestEnv.h"
#include "api/Api.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "platform/DeviceId.h"
#include "shell/Main.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"

#include <QtTest>
#include <memory>

// The real client against the real site on loopback. A recording relay between them shows
// what goes over the wire.
class TestStartup : public QObject {
    Q_OBJECT

    SiteProcess _site;
    // Created in initTestCase with the test object as parent, which deletes it.
    FakeService* _relay = nullptr;

    // Site address and device id are set before Main is constructed, and the record is cleared
    // first so that it holds this start alone.
    std::unique_ptr<Main> startClient(const QString& deviceId) {
        resetClientState();
        AppInfo::SITE_URL = _relay->baseUrl();
        DeviceId::setOverride(deviceId);
        _relay->clear();
        auto main = std::make_unique<Main>(QSize(360, 640));
        QSignalSpy handled(main.get(), &Main::firstHandled);
        // QVERIFY expands to a plain return, which does not compile in a function returning a
        // pointer; the lambda gives it a void function to leave.
        [&] { QVERIFY(handled.wait(20000)); }();
        return main;
    }

private slots:
    void initTestCase() {
        Fonts::install();
        QVERIFY2(_site.start(), qPrintable(_site.error()));
        _relay = new FakeService(this);
        QVERIFY(_relay->listen());
        _relay->setUpstream(QUrl(_site.baseUrl()));
    }

    void linkedDemoDeviceOpensTheFeed() {
        auto main = startClient(QStringLiteral("vopramo-demo-device"));
        const auto first = _relay->requestsFor(QStringLiteral("first"));
        QCOMPARE(first.size(), 1);
        const auto& r = first.at(0);
        QStringList ids;
        for (int id : Main::firstWordIds())
            ids << QString::number(id);
        // The ids go out joined by commas in the order of firstWordIds(): 3 and 7 would be sent as
        // "3,7".
        QCOMPARE(r.value("trans"), ids.join(','));
        QCOMPARE(r.value("imei"), QStringLiteral("vopramo-demo-device"));
        QVERIFY(r.has("email"));
        QCOMPARE(r.value("email"), QString());
        QCOMPARE(r.value("method"), QStringLiteral("first"));
        // The member is not known yet when asking; the id checked below comes with the reply.
        QCOMPARE(r.value("my_id"), QStringLiteral("0"));
        QCOMPARE(r.value("lang"), QStringLiteral("ru"));
        QCOMPARE(r.value("mobile"), QStringLiteral("1"));

        QVERIFY(AppInfo::myId() > 0);
        QCOMPARE(main->firstRoute(), Const::PAGE_MAIN);
        QCOMPARE(main->pages()->currentName(), Const::PAGE_MAIN);
        QVERIFY(AppInfo::hdrShow());
        // Every asked word arrived in the member's language.
        for (int id : Main::firstWordIds())
            QVERIFY2(!AppInfo::word(id).startsWith(QStringLiteral("нет перевода")),
                     qPrintable(QString::number(id)));
        QCOMPARE(main->headerTitle(), AppInfo::word(28));
        QVERIFY(!AppInfo::soc().isEmpty());
        QVERIFY(!AppInfo::allSmile().isEmpty());
    }

    void unknownDeviceOpensSocialSignIn() {
        // The time in milliseconds keeps the id apart from those of earlier runs.
        auto main = startClient(QStringLiteral("e2e-unknown-") +
                                QString::number(QDateTime::currentMSecsSinceEpoch()));
        QCOMPARE(AppInfo::myId(), 0);
        QCOMPARE(main->firstRoute(), Const::PAGE_AUTH_SOC);
        QVERIFY(!AppInfo::hdrShow());
        for (const char* p : {"fb", "vk", "go", "tw", "ya"})
            QVERIFY2(AppInfo::soc().value(p).toString().startsWith("http"), qPrintable(p));
    }

    void cleanupTestCase() { _site.stop(); }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
