// Settings: the member, the service they signed in with, the language and its list, whose
// lines a quick tap picks; a new language rebuilds the interface from a fresh feed, and
// unlinking sends the device back to social sign-in with no member.
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "account/Config.h"
#include "api/Api.h"
#include "core/AppEvent.h"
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

#include <QtTest>

namespace {
// Gives an item's box in scene coordinates. A drawing part is measured by its contentRect();
// anything else, such as the text list, fails the cast and falls back to boundingRect(). Mapping
// both into the scene lets the tests compare them with each other and with the window size.
QRectF sceneRectOf(QGraphicsObject* item) {
    const auto* part = qobject_cast<ArtPart*>(item);
    return item->mapRectToScene(part ? part->contentRect() : item->boundingRect());
}
} // namespace

// Each test opens its own client through open(), and cleanup() stops it after every test and every
// data row, so a language or an unlinked device from one row does not reach the next.
class TestConfig : public QObject {
    Q_OBJECT

    SignedInClient _client;
    // Set by open() and cleared in cleanup(). page() and tap() dereference it without a check, so
    // open() has to come first in a test.
    Main* _main = nullptr;

    // Null as soon as another page is current, so a test that leaves the settings must ask the
    // page manager, not this, what is shown.
    Config* page() const { return qobject_cast<Config*>(_main->pages()->currentPage()); }
    // Starts a signed-in client whose member came through service `soc`, opens the settings in
    // language `lang` and then drains the request queue. The draining matters: tests later read an
    // empty queue as "this tap sent nothing", which holds only if no start-up request is still
    // waiting.
    void open(const QString& soc = "vk", const QString& lang = "ru",
              const QSize& window = QSize(360, 640)) {
        QJsonObject first = SignedInClient::withWordIds(SignedInClient::linkedFirst());
        // toObject() gives a copy, so the changed member has to be inserted back into the reply,
        // or the client would start with the old service.
        QJsonObject user = first.value("user").toObject();
        user.insert("soc", soc);
        first.insert("user", user);
        QVERIFY(_client.start(window, first));
        _main = _client.main();
        // Set before the page is opened, so that the page is built in this language.
        AppInfo::setLang(lang);
        // From the feed, as the side menu's entry does.
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, {{"page", "config"}}));
        QVERIFY(page());
        // What the start-up and the feed asked for is answered: the queue is the page's.
        QVERIFY(pumpQueue(
            [] { return Api::instance()->queueLength() == 0 && !Api::instance()->inFlight(); }));
    }
    // Taps the middle of the part at `path`, whose steps through the drawing are divided by
    // slashes, as in "block_lang/btn".
    void tap(const QString& path) {
        viewTap(_main->view(), sceneRectOf(page()->drawing()->part(path)).center());
    }
    // The screen point of the list's line `line` (0 first), `dy` design points below its top.
    QPointF lineAt(double line, double dy = 0) const {
        const TextBox* list = page()->list();
        const double lineHeight = list->boundingRect().height() / 5;
        return list->mapToScene(QPointF(list->boundingRect().width() / 2, line * lineHeight + dy));
    }
    QList<FakeService::Request> requests(const QString& method) const {
        return _client.service()->requestsFor(method);
    }

private slots:
    // Virtual time is switched on before a client exists, so that holding a press for 200 ms in
    // notTaps() takes no real waiting.
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void cleanup() {
        // The client is stopped first and the pointer to its window cleared after, so no stale
        // pointer is left for the next row.
        _client.stop();
        _main = nullptr;
    }

    // Rows pair a service with its icon frame, 1 to 5. The last row is a service the drawing has
    // no icon for; its frame 0 makes shows() expect a hidden icon.
    void shows_data() {
        QTest::addColumn<QString>("soc");
        QTest::addColumn<int>("frame"); // 0: no icon
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");
        QTest::newRow("fb, Russian") << "fb" << 1 << "ru"
                                     << "Русский";
        QTest::newRow("vk, Ukrainian") << "vk" << 2 << "ua"
                                       << "Українська";
        QTest::newRow("go, English") << "go" << 3 << "en"
                                     << "English";
        QTest::newRow("tw, Spanish") << "tw" << 4 << "es"
                                     << "Español";
        QTest::newRow("ya, German") << "ya" << 5 << "de"
                                    << "Deutsch";
        QTest::newRow("unknown service") << "myspace" << 0 << "en"
                                         << "English";
    }
    void shows() {
        QFETCH(QString, soc);
        QFETCH(int, frame);
        QFETCH(QString, lang);
        QFETCH(QString, language);
        open(soc, lang);
        ArtPart* art = page()->drawing();
        // The client was started with word ids in place of texts, so labels read "w393" and the
        // like and the checks do not depend on a translation. The language's own name is real
        // text: the row for German gives "w396: Deutsch".
        QCOMPARE(_main->headerTitle(), QStringLiteral("w393"));
        QCOMPARE(art->text("block_user/txt")->toPlainText(), QStringLiteral("Анна Смирнова"));
        QCOMPARE(art->text("block_soc/txt")->toPlainText(), QStringLiteral("w394"));
        QCOMPARE(art->text("block_soc/btn/txt")->toPlainText(), QStringLiteral("w395"));
        QCOMPARE(art->text("block_lang/txt")->toPlainText(), "w396: " + language);
        QCOMPARE(art->text("block_lang/btn/txt")->toPlainText(), QStringLiteral("w187"));
        ArtPart* icon = art->part("block_soc/soc_icon");
        // The frame is compared only for a known service; with frame 0 the hidden icon is the
        // whole expectation.
        QCOMPARE(icon->isVisible(), frame > 0);
        if (frame > 0)
            QCOMPARE(icon->currentFrame(), frame);
        // The list reads the same in every row, whatever language is current. Its order is what
        // languageList() relies on when it turns a line number into a language.
        QCOMPARE(page()->list()->toPlainText(),
                 QStringLiteral("Русский\nУкраїнська\nEnglish\nEspañol\nDeutsch"));
        QVERIFY(!page()->isListOpen());
        QVERIFY(!page()->progress()->isVisible());
        // The member's picture is asked for, into the avatar's frame.
        QTRY_VERIFY(std::any_of(
            _client.service()->requests().cbegin(), _client.service()->requests().cend(),
            [](const FakeService::Request& r) { return r.path == "/img/ava/1.png"; }));
    }

    void layout_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("portrait") << QSize(360, 640);
        QTest::newRow("landscape") << QSize(640, 360);
    }
    void layout() {
        QFETCH(QSize, window);
        open("vk", "ru", window);
        ArtPart* art = page()->drawing();
        // The drawing is laid out in design points and the scene in screen points; `s` converts.
        // At a scale of 1.5 the gap of 10 between blocks is 15 on the screen. Half a point of
        // tolerance absorbs rounding.
        const double s = DeviceInfo::scaleFactor;
        const double top = AppInfo::hdrHeight();
        const double w = window.width();
        const QRectF user = sceneRectOf(art->part("block_user"));
        const QRectF soc = sceneRectOf(art->part("block_soc"));
        const QRectF lang = sceneRectOf(art->part("block_lang"));
        QVERIFY(qAbs(user.top() - (top + 10 * s)) < 0.5);
        QVERIFY(qAbs(soc.top() - (user.bottom() + 10 * s)) < 0.5);
        QVERIFY(qAbs(lang.top() - (soc.bottom() + 10 * s)) < 0.5);
        // The left margin is read from the drawing and expected again on the right. With a margin
        // of 10 in a window 360 wide, the lines must run from 10 to 350, and the button and the
        // icon must end at 350.
        const double left = art->part("block_user")->x() * s;
        for (const char* line : {"block_user/line", "block_soc/line"}) {
            const QRectF r = sceneRectOf(art->part(line));
            QVERIFY(qAbs(r.left() - left) < 0.5 && qAbs(r.right() - (w - left)) < 0.5);
        }
        QVERIFY(qAbs(sceneRectOf(art->part("block_lang/btn")).right() - (w - left)) < 0.5);
        QVERIFY(qAbs(sceneRectOf(art->part("block_soc/soc_icon")).right() - (w - left)) < 0.5);
        // The list, centred at the panel's top, over the whole page below the header.
        tap("block_lang/btn");
        QVERIFY(page()->isListOpen());
        const QRectF list = sceneRectOf(page()->list());
        QVERIFY(qAbs(list.center().x() - w / 2) < 0.5);
        QVERIFY(qAbs(list.top() - (top + 10 * s)) < 0.5);
        const QRectF panel = sceneRectOf(art->part("cont_lang/bg"));
        QVERIFY(qAbs(panel.width() - w) < 0.5);
        // The panel may reach past the window's lower edge but must not stop short of it, or the
        // page beneath would show under the list.
        QVERIFY(panel.bottom() >= window.height());
        // A picture of the open list is saved only when this variable names a folder; an ordinary
        // run writes nothing.
        const QString dir = qEnvironmentVariable("VOPRAMO_SHOTS");
        const QString o = window.width() < window.height() ? "portrait" : "landscape";
        if (!dir.isEmpty())
            _main->view()->grab().save(dir + "/account-config-list-" + o + ".png");
    }

    // Quick taps on the lines; what lies above or below them picks nothing.
    void languageList_data() {
        // An empty `picked` means that the tap must choose nothing. The rows sit close to both
        // edges: 0.01 is just inside the first line and -0.05 just above it, while 5.05 is just
        // past the end of the fifth line.
        QTest::addColumn<double>("line"); // in lines from the list's top
        QTest::addColumn<QString>("picked");
        QTest::newRow("first line") << 0.5 << "ru";
        QTest::newRow("second line") << 1.5 << "ua";
        QTest::newRow("third line") << 2.5 << "en";
        QTest::newRow("fourth line") << 3.5 << "es";
        QTest::newRow("last line") << 4.5 << "de";
        QTest::newRow("top edge of the first") << 0.01 << "ru";
        QTest::newRow("above the first") << -0.05 << "";
        QTest::newRow("below the last") << 5.05 << "";
        QTest::newRow("far below the last") << 6.5 << "";
    }
    void languageList() {
        QFETCH(double, line);
        QFETCH(QString, picked);
        open();
        // value(0) gives null on an empty history instead of asserting. The pointer is kept to
        // show afterwards that the feed is a new page and not this one shown again.
        SimplePage* feed = _main->pages()->historyPages().value(0);
        QVERIFY(feed);
        tap("block_lang/btn");
        viewTap(_main->view(), lineAt(line));
        // A tap outside the lines leaves the list open, the queue empty and the language as it
        // was, so there is no request to follow and the row ends here.
        if (picked.isEmpty()) {
            QVERIFY(page()->isListOpen());
            QCOMPARE(Api::instance()->queueLength(), 0);
            QVERIFY(!Api::instance()->inFlight());
            QCOMPARE(AppInfo::lang(), QStringLiteral("ru"));
            return;
        }
        QVERIFY(!page()->isListOpen());
        QVERIFY(page()->progress()->isVisible());
        // The language changes at the tap, before the request has been sent. That is why the
        // request's own envelope can already carry it.
        QCOMPARE(AppInfo::lang(), picked);
        QVERIFY(pumpQueue([&] { return !requests("change_lang").isEmpty(); }));
        const FakeService::Request r = requests("change_lang").first();
        QCOMPARE(r.value("lang"), picked);
        // The envelope already speaks the new language.
        QCOMPARE(r.query.queryItemValue("lang"), picked);
        QTRY_COMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        // The history holds just the new feed: the settings page and the old feed are gone, so the
        // back key cannot return to a page in the former language.
        QCOMPARE(_main->pages()->historySize(), 1);
        QVERIFY(_main->pages()->historyPages().first() != feed);
        QCOMPARE(_main->menu() != nullptr, true);
    }

    // Only a quick, still tap picks: a press held too long or a finger that moved does not.
    void notTaps_data() {
        // Each row breaks one condition of a tap and keeps the other: 200 ms without movement, or
        // 10 points without delay.
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<double>("moved"); // screen points
        QTest::newRow("held 200 ms") << 200 << 0.0;
        QTest::newRow("moved 10 points") << 0 << 10.0;
    }
    void notTaps() {
        QFETCH(int, heldMs);
        QFETCH(double, moved);
        open();
        tap("block_lang/btn");
        const QPointF at = lineAt(2.5);
        viewPress(_main->view(), at);
        Clock::advance(heldMs);
        // The finger moves sideways, so it is released on the same line it pressed. What rejects
        // the tap is thus the movement and not a change of line.
        viewRelease(_main->view(), at + QPointF(moved, 0));
        QVERIFY(page()->isListOpen());
        QCOMPARE(AppInfo::lang(), QStringLiteral("ru"));
        // A quick tap still works afterwards.
        viewTap(_main->view(), at);
        QCOMPARE(AppInfo::lang(), QStringLiteral("en"));
    }

    void unlink() {
        open();
        // The site answers with fresh login addresses: the start-up reply's may be used up.
        const QJsonObject fresh{{"vk", "http://127.0.0.1:1/login/vk?token=fresh"}};
        _client.setScript([&](const FakeService::Request& r) {
            // Other methods get the plain echo. The unlink reply is built on the echo too, with
            // the outcome and the new login addresses added.
            if (r.method() != "reset_connect_to_device")
                return FakeService::json(FakeService::echo(r));
            QJsonObject reply = QJsonDocument::fromJson(FakeService::echo(r)).object();
            reply.insert("ok", 1);
            reply.insert("soc", fresh);
            return FakeService::json(QJsonDocument(reply).toJson());
        });
        tap("block_soc/btn");
        QVERIFY(page()->progress()->isVisible());
        QVERIFY(pumpQueue([&] { return !requests("reset_connect_to_device").isEmpty(); }));
        QCOMPARE(requests("reset_connect_to_device").first().value("fake"), QStringLiteral("fake"));
        QTRY_COMPARE(_main->pages()->currentName(), Const::PAGE_AUTH_SOC);
        QCOMPARE(AppInfo::myId(), 0);
        QVERIFY(!AppInfo::hasUser());
        QVERIFY(!AppInfo::hdrShow());
        // These are the addresses from the unlink reply, which shows that they replaced those from
        // the start-up.
        QCOMPARE(AppInfo::soc(), fresh);
        // The unread poll has nobody to ask for.
        QVERIFY(pumpQueue(
            [] { return Api::instance()->queueLength() == 0 && !Api::instance()->inFlight(); }));
        // Calls the poll's timer handler directly instead of waiting for it. The queue was drained
        // just before, so anything found in it now would come from this call.
        _main->tmrComplete();
        QCOMPARE(Api::instance()->queueLength(), 0);
    }

    // Back leaves the settings (also with the list open) for the page before them.
    void backLeaves() {
        // With the list open, one press of the key must leave the page altogether and not merely
        // close the list.
        open();
        SimplePage* feed = _main->pages()->historyPages().value(0);
        tap("block_lang/btn");
        QTest::keyClick(_main->view(), Qt::Key_Escape);
        QCOMPARE(_main->pages()->currentPage(), feed);
    }
};

QTEST_MAIN(TestConfig)
#include "tst_config.moc"
