/*
 * Drives a signed-in client through stage events, keys and real mouse input, and checks the page,
 * history, title, menu position and toast that result. init() starts a new client for each test
 * and data row, with texts replaced by word ids, so a title such as "w28" tells which word was
 * used. Tests change pages through go(), which also carries out pending deletions, so a QPointer
 * shows whether a page was kept. Holds, toasts and slides run on the virtual clock; resizing,
 * network traffic and QScroller need real event processing.
 */
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "feed/MainPage.h"
#include "shell/DragStrip.h"
#include "shell/EmptyPage.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/PageManager.h"
#include "shell/Toast.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LineInput.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"
#include "ui/SmilePage.h"
#include "ui/Stage.h"
#include "ui/TextBox.h"

#include <QClipboard>
#include <QJsonDocument>
#include <QPainter>
#include <QtTest>
#include <memory>

// Page manager, back key, timed-out requests, toasts and the header title, on a client
// that has had its start-up reply.
class TestPages : public QObject {
    Q_OBJECT

    SignedInClient _client;
    // Both pointers come from _client and are set by startSignedIn(). After restart() they refer
    // to the new client, so pages or menus fetched earlier must be fetched again.
    Main* _main = nullptr;
    FakeService* _fake = nullptr;

    // A client that has had its start-up reply, of the demo member's device or (`member`
    // false) of a device no member is linked to, in a window of `window` screen points. Its
    // texts read as their word ids.
    void startSignedIn(bool member = true, const QSize& window = QSize(360, 640)) {
        // The start-up reply is handed to start() below and does not go through this script, so
        // holding other requests does not stop the sign-in.
        _client.setScript([](const FakeService::Request& r) {
            // Feeds answer at once (an empty feed); everything else waits, so a test can
            // let it time out.
            if (r.method() == "get_q" || r.method() == "get_new_q" || !r.path.endsWith(".php"))
                return FakeService::json(FakeService::echo(r));
            return FakeService::hold();
        });
        const QJsonObject first =
            member ? SignedInClient::linkedFirst() : SignedInClient::newDeviceFirst();
        QVERIFY(_client.start(window, SignedInClient::withWordIds(first)));
        _main = _client.main();
        _fake = _client.service();
        QCOMPARE(_main->pages()->currentName(), member ? Const::PAGE_MAIN : Const::PAGE_AUTH_SOC);
    }
    // Replaces the client that init() has already opened, for tests that need another window size
    // or a device with no member.
    void restart(bool member, const QSize& window) {
        cleanup();
        startSignedIn(member, window);
    }
    // Takes the middle of the part's content as it lies in the scene, so scaling and moved parents
    // are already counted in.
    static QPointF centreOf(ArtPart* part) {
        return part->mapToScene(part->contentRect()).boundingRect().center();
    }
    // The result changes when the menu slides or scrolls, so it has to be asked for after those
    // movements.
    QPointF entryCentre(const QString& entry) {
        return centreOf(_main->menu()->cont()->part(entry));
    }
    // Opens the side menu the way a member does: "header" taps the header's menu button,
    // "strip" drags the strip at the left edge, "event" is the system notification's
    // OPEN_CLOSE_MENU. Returns once the menu has slid in.
    void openMenu(const QString& way) {
        if (way == "header") {
            viewTap(_main->view(), centreOf(_main->header()->art()->part("menu")));
        } else if (way == "strip") {
            // Starts 2 points from the left edge, inside the strip, and ends at 60 per cent of the
            // width, well past the 40 per cent that dragStripThresholds() shows to be enough. In a
            // 405 point window that is a drag from 2 to 243.
            const double y = _main->dragStrip()->sceneBoundingRect().top() + 20;
            viewDrag(_main->view(), {2, y}, {DeviceInfo::screenWidth * 0.6, y});
        } else {
            AppInfo::stage()->dispatchEvent(
                AppEvent(AppEvent::OPEN_CLOSE_MENU, {{"position", "open"}}));
        }
        // Long enough for the slide to finish, so that x() is read at rest.
        Clock::advance(600);
        QVERIFY(_main->menuOpen());
        QCOMPARE(_main->menu()->x(), 0.0);
    }
    // Drags the open menu's entries up by `distance` screen points and lets them come to rest
    // (QScroller times its glide with its own clock, so a little real time passes too).
    void scrollMenu(double distance) {
        // Starts in the middle of the menu, 20 points above the bottom edge, which leaves nearly
        // the whole height for dragging upwards.
        const QPointF from(_main->menu()->width() / 2, DeviceInfo::screenHeight - 20);
        viewDrag(_main->view(), from, from - QPointF(0, distance), 10, 40);
        ScrollController* scroll = _main->menu()->scrollController();
        QElapsedTimer t;
        t.start();
        // Each pass lets 5 ms go by on both clocks. The 5 s cap makes a scroller that does not
        // come to rest fail the check below instead of hanging the run.
        while (scroll->isMoving() && t.elapsed() < 5000) {
            QTest::qWait(5);
            Clock::advance(5);
        }
        QVERIFY(!scroll->isMoving());
    }
    void go(const QString& page, const QVariantMap& params = {}) {
        QVariantMap data = params;
        // Inserted last, so the page argument wins over a "page" key in the parameters.
        data.insert("page", page);
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, data));
        // A page released with deleteLater() would otherwise live until the event loop runs, and
        // the isNull() checks that follow a page change would see it too early.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Going back is an ordinary page change with a reserved page name, so it takes the same path
    // as opening a page.
    void back() { go(Const::PAGE_BACK); }
    SimplePage* current() { return _main->pages()->currentPage(); }
    Menu* menu() { return _main->menu(); }
    QString title() { return _main->headerTitle(); }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() { startSignedIn(); }
    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    // The history goes from feed to feed plus polls, and the second request for type 29 replaces
    // the polls page instead of adding a third entry. One step back therefore leads to the first
    // feed.
    void sameKindTwiceKeepsOneEntry() {
        QPointer<SimplePage> first = current();
        go("main", {{"type", 29}});
        QPointer<SimplePage> polls = current();
        go("main", {{"type", 29}});
        // The first polls page has been deleted: the repeat builds a new page and does not reuse
        // the old one.
        QVERIFY(polls.isNull());
        QCOMPARE(_main->pages()->historySize(), 2);
        QCOMPARE(title(), QStringLiteral("w29"));
        back();
        QCOMPARE(current(), first.data());
        QCOMPARE(title(), QStringLiteral("w28"));
    }

    // Same rule for a question opened from itself: the history stays at two entries, so a single
    // back leaves it.
    void pageReopeningItself() {
        SimplePage* feed = current();
        go("ques", {{"id", 7}});
        QPointer<SimplePage> q1 = current();
        go("ques", {{"id", 7}});
        QVERIFY(q1.isNull());
        QCOMPARE(_main->pages()->historySize(), 2);
        back();
        QCOMPARE(current(), feed);
    }

    // With one entry there is nowhere to go back to; the page must neither be rebuilt nor hidden.
    void backOnTheOnlyPageStays() {
        SimplePage* feed = current();
        back();
        QCOMPARE(current(), feed);
        QVERIFY(feed->isVisible());
        QCOMPARE(_main->pages()->historySize(), 1);
    }

    void backWithEmptyHistoryOpensFreshFeed() {
        // Empties the history first, so that back finds no earlier page and has to create a feed.
        // The sign-in page hides the header, which must come back with the feed.
        _main->pages()->clearHistoryOfPages();
        go("auth_soc");
        QVERIFY(!AppInfo::hdrShow());
        back();
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        QCOMPARE(title(), QStringLiteral("w28"));
        QVERIFY(AppInfo::hdrShow());
    }

    void settingsThenBack() {
        SimplePage* feed = current();
        go("config");
        QPointer<SimplePage> config = current();
        QCOMPARE(title(), QStringLiteral("w393"));
        // Settings do not count as a history entry: the size stays 1 while they are open, yet back
        // still returns to the kept feed and deletes the settings page.
        QCOMPARE(_main->pages()->historySize(), 1);
        back();
        QCOMPARE(current(), feed);
        QVERIFY(config.isNull());
    }

    void feedQuestionProfileQuestionsAndThreeBacks() {
        SimplePage* feed = current();
        go("ques", {{"id", 1}});
        SimplePage* question = current();
        go("user", {{"id", 9}});
        SimplePage* profile = current();
        // A feed of another type is an entry of its own, so it does not fold into the feed at the
        // bottom of the history. Feed, question, profile and this list make four.
        go("main", {{"type", "user_q_on_id"}, {"id", 9}, {"name", "Bo"}});
        QCOMPARE(title(), QStringLiteral("w107: Bo"));
        QCOMPARE(_main->pages()->historySize(), 4);
        back();
        // Pointers are compared, not names: back must show the very page that was left, together
        // with its title.
        QCOMPARE(current(), profile);
        QCOMPARE(title(), QStringLiteral("w238"));
        back();
        QCOMPARE(current(), question);
        back();
        QCOMPARE(current(), feed);
        QVERIFY(feed->isVisible());
    }

    // Pressing the language button and then opening the feed must leave a history of one, so no
    // page built before the change can be reached again.
    void languageChangeLeavesOnlyTheNewFeed() {
        go("ques", {{"id", 1}});
        go("config");
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::PRESS_BTN, {{"btn", Const::BTN_CHANGE_LANGUE}}));
        go("main");
        SimplePage* feed = current();
        QCOMPARE(_main->pages()->historySize(), 1);
        back();
        QCOMPARE(current(), feed);
    }

    // Expected titles consist of the word id, and where a name or text belongs to it, a colon, a
    // space and that text.
    void titles_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("title");
        QTest::newRow("tag feed") << "main" << QVariantMap{{"type", 404}, {"id", 2}, {"text", "qt"}}
                                  << "w404: qt";
        // The search text goes into the title unchanged: one space belongs to the separator, the
        // next one was typed.
        QTest::newRow("search") << "main" << QVariantMap{{"type", 255}, {"text", " a b "}}
                                << "w255:  a b ";
        QTest::newRow("answers of")
            << "main" << QVariantMap{{"type", "user_a_on_id"}, {"name", "Al"}} << "w11: Al";
        QTest::newRow("other kind") << "main" << QVariantMap{{"type", 401}} << "w401";
        // The list belongs to the signed-in member, so the name "Me" is left out; the next row has
        // a different id and keeps its name.
        QTest::newRow("own list") << "users_list"
                                  << QVariantMap{{"id", SignedInClient::memberId()},
                                                 {"type", 104},
                                                 {"name", "Me"}}
                                  << "w104";
        QTest::newRow("other list")
            << "users_list" << QVariantMap{{"id", 8}, {"type", 105}, {"name", "Bo"}} << "w105: Bo";
        QTest::newRow("a member's list, marked-up name")
            << "users_list" << QVariantMap{{"id", 8}, {"type", 104}, {"name", "<b>Bo</b> &amp;"}}
            << "w104: <b>Bo</b> &amp;";
        QTest::newRow("tags") << "tag" << QVariantMap{} << "w346";
        QTest::newRow("tag on id")
            << "tag" << QVariantMap{{"type", "tag_on_id"}, {"name", "Bo"}} << "w346: Bo";
        QTest::newRow("fav tags") << "tag" << QVariantMap{{"type", 406}} << "w406";
        QTest::newRow("news") << "news" << QVariantMap{} << "w1";
        QTest::newRow("new question") << "nques" << QVariantMap{} << "w261";
        // "w28" is the title of the feed that init() opened. Pages that set no title leave it
        // standing.
        QTest::newRow("code sign-in keeps") << "auth" << QVariantMap{} << "w28";
        QTest::newRow("unknown page keeps") << "nowhere" << QVariantMap{} << "w28";
    }
    void titles() {
        QFETCH(QString, page);
        QFETCH(QVariantMap, params);
        QFETCH(QString, title);
        go(page, params);
        // The fetched variable hides the method of the same name, hence the explicit this.
        QCOMPARE(this->title(), title);
        QCOMPARE(_main->pages()->currentName(), page);
    }

    // A page this build does not have yet shows its title, as the feed shows its notices, on
    // the feed's grey ground; never its internal name, and names from members as text.
    void pagesNotYetBuilt_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("shown");
        QTest::newRow("unknown page sets no title") << "nowhere" << QVariantMap{} << "";
    }
    void pagesNotYetBuilt() {
        QFETCH(QString, page);
        QFETCH(QVariantMap, params);
        QFETCH(QString, shown);
        go(page, params);
        // The cast gives null for a page of any other class, so this also proves that the
        // placeholder was opened.
        auto* empty = qobject_cast<EmptyPage*>(current());
        QVERIFY(empty);
        QCOMPARE(empty->title(), shown);
        // Paints the scene one to one into an image of the view's size, so a pixel position equals
        // a screen point and the header height can be used directly as a row number.
        QImage shot(_main->view()->size(), QImage::Format_RGB32);
        shot.fill(Qt::black);
        QPainter painter(&shot);
        _main->scene()->render(&painter, QRectF(shot.rect()), QRectF(shot.rect()));
        painter.end();
        // Pictures are written only when this variable names a directory; a normal run leaves no
        // files behind.
        const QString dir = qEnvironmentVariable("VOPRAMO_SHOTS");
        if (!dir.isEmpty())
            shot.save(dir + "/empty_page_" + page + ".png");
        // Below the header: the title's line at the top, the feed's ground everywhere else.
        const int top = int(AppInfo::hdrHeight());
        // Counts the pixels that differ from the ground colour. Any of them must lie within 70
        // rows below the header, which is the room for the title line.
        int text = 0;
        for (int y = top; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                if (shot.pixel(x, y) == QColor::fromRgb(MainPage::GROUND).rgb())
                    continue;
                ++text;
                QVERIFY2(y < top + 70, qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
        // Ties paint to title in both directions: a page with no title must show bare ground, and
        // a title must leave at least one pixel.
        QCOMPARE(text > 0, !shown.isEmpty());
        // What the member reads is the title as typed, not the page's name nor markup.
        QStringList read;
        for (QGraphicsItem* item : empty->childItems()) {
            if (auto* label = qobject_cast<SimpleText*>(item->toGraphicsObject()))
                read << label->textBox()->toPlainText();
        }
        // Expects exactly one label, even for an empty title; a second label would fail here
        // although it might be invisible in the picture.
        QCOMPARE(read, QStringList{shown});
    }

    // The events are given straight to keyManage(), whose result says whether the key was
    // consumed. A consumed key may still do nothing, as on the profile completion page.
    void backKeyRules() {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QKeyEvent altLeft(QEvent::KeyPress, Qt::Key_Left, Qt::AltModifier);
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        // Menu open: the back key closes it and does nothing else.
        SimplePage* feed = current();
        go("ques", {{"id", 1}});
        // The argument does not mean closed: this call opens the menu, and the tests that use it
        // need no clock step before they go on.
        _main->showMenu(false);
        QVERIFY(_main->keyManage(&esc));
        QVERIFY(!_main->menuOpen());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
        // Alt+Left is a back key too.
        QVERIFY(_main->keyManage(&altLeft));
        // keyManage() is called directly here, not through go(), so pending deletions have to be
        // carried out by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(current(), feed);
        // Profile completion: consumed, nothing else.
        go("add_data");
        QVERIFY(_main->keyManage(&esc));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_ADD_DATA);
        // Other keys: consumed in portrait with no soft keyboard, left alone in landscape.
        QVERIFY(_main->keyManage(&letter));
        // The same letter event is tried in both orientations, since the answer depends on the
        // screen's shape and not on the key.
        _main->view()->resize(640, 360);
        QTRY_COMPARE(DeviceInfo::aspectRatio, Const::LANDSCAPE);
        QVERIFY(!_main->keyManage(&letter));
    }

    void smilePickerAndBackKey() {
        SimplePage* feed = current();
        TextBox target;
        // The event carries the text field as a plain QObject pointer, and the picker must end up
        // with this same field as its target.
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::SHOW_SMILE, {{"tf", QVariant::fromValue<QObject*>(&target)}}));
        QPointer<SmilePage> picker = _main->smilePicker();
        QVERIFY(picker);
        QCOMPARE(picker->parentItem(), _main->contentLayer());
        QCOMPARE(picker->tf(), &target);
        // The back key closes only the picker.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QVERIFY(_main->keyManage(&esc));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The picker has to be deleted, not just hidden, while the page underneath stays the same
        // object.
        QVERIFY(picker.isNull());
        QCOMPARE(current(), feed);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
    }

    // Each row names the page that is open, the request that gets no answer, the toast word
    // expected, and where the client must end up: on a new feed, one page back, or on the same
    // page.
    void timedOutRequests_data() {
        QTest::addColumn<QString>("onPage");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("after");
        QTest::newRow("feed") << "main"
                              << "get_rating"
                              << "w421"
                              << "fresh main";
        QTest::newRow("profile") << "user"
                                 << "user_info"
                                 << "w421"
                                 << "back";
        // On a page that waits for no reply of its own.
        QTest::newRow("unread") << "config"
                                << "unread_notice"
                                << ""
                                << "stay";
    }
    void timedOutRequests() {
        QFETCH(QString, onPage);
        QFETCH(QString, method);
        QFETCH(QString, toast);
        QFETCH(QString, after);
        SimplePage* feed = current();
        // init() has already opened the feed, so only the other rows need a page change.
        if (onPage != "main")
            go(onPage, {{"id", 4}});
        SimplePage* page = current();
        Api::send(method);
        // The feed's own request may still be ahead of it in the queue.
        for (int i = 0; i < 50 && _fake->requestsFor(method).isEmpty(); ++i) {
            Clock::advance(Api::TICK);
            QTest::qWait(10);
        }
        QCOMPARE(_fake->requestsFor(method).size(), 1);
        // Runs out the time limit of the request that is now being held.
        Clock::advance(Api::WDT);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(_main->toast()->isShowing(), !toast.isEmpty());
        if (!toast.isEmpty())
            QCOMPARE(_main->toast()->text(), toast);
        if (after == "fresh main") {
            QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
            // The feed must have been replaced, and the history size of 1 shows that the failed
            // one did not stay behind as an entry.
            QVERIFY(current() != feed);
            QCOMPARE(_main->pages()->historySize(), 1);
        } else if (after == "back") {
            QCOMPARE(current(), feed);
        } else {
            QCOMPARE(current(), page);
        }
    }

    void toastTimes() {
        // Checks a toast just before and just after its end. With 0.5 s delay, two 1 s fades and 3
        // s in between it lasts 5.5 s, so it must show at 5.4 s and be gone at 5.6 s.
        auto toastFor = [this](const QVariantMap& data) {
            AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::TOAST, data));
            Clock::advance(5400);
            const bool shownBefore = _main->toast()->isShowing();
            Clock::advance(200);
            return shownBefore && !_main->toast()->isShowing();
        };
        QVERIFY(toastFor({{"text", "hi"}}));
        // The same bounds hold with an explicit 3 and with no time at all, which pins the default
        // to three seconds.
        QVERIFY(toastFor({{"text", "hi"}, {"time", 3}}));
        // A new toast starts over with its own text.
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::TOAST, {{"text", "one"}}));
        // At 4 s the first toast is still fully shown, since its fade out begins at 4.5 s. The
        // opacity of 0 below therefore proves that the second toast restarted the whole sequence.
        Clock::advance(4000);
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::TOAST, {{"text", "two"}, {"time", 1}}));
        QCOMPARE(_main->toast()->text(), QStringLiteral("two"));
        QCOMPARE(_main->toast()->opacity(), 0.0);
        // With a time of 1 the toast lasts 0.5 + 1 + 1 + 1 = 3.5 s, so it is checked at 3.4 s and
        // 3.6 s.
        Clock::advance(3400);
        QVERIFY(_main->toast()->isShowing());
        Clock::advance(200);
        QVERIFY(!_main->toast()->isShowing());
    }

    void toastFollowsResize() {
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::TOAST, {{"text", "hi"}}));
        _main->view()->resize(640, 360);
        QTRY_COMPARE(DeviceInfo::screenWidth, 640.0);
        Toast* t = _main->toast();
        const double w = t->mapRectToScene(t->boundingRect() | t->childrenBoundingRect()).width();
        // Equal margins left and right mean 2x + w is the screen width: a toast 100 points wide
        // would stand at x = 270, and 540 + 100 = 640. Rounding absorbs fractions of a point.
        QCOMPARE(qRound(t->x() * 2 + w), 640);
        // The top edge lies at two thirds of the new height, here 240.
        QCOMPARE(t->y(), 360 / 1.5);
    }

    // The rows bracket the points at which a released drag changes the menu's state: between 30
    // and 40 per cent when it is closed, between 60 and 70 when it is open in portrait. In
    // landscape an open menu closes even when released at 90 per cent.
    void dragStripThresholds_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("open");
        QTest::addColumn<double>("releaseAt"); // share of the screen's width
        QTest::addColumn<bool>("openAfter");
        QTest::newRow("closed, 40%") << QSize(360, 640) << false << 0.40 << true;
        QTest::newRow("closed, 30%") << QSize(360, 640) << false << 0.30 << false;
        QTest::newRow("open, 60%") << QSize(360, 640) << true << 0.60 << false;
        QTest::newRow("open, 70%") << QSize(360, 640) << true << 0.70 << true;
        QTest::newRow("landscape open, 90%") << QSize(640, 360) << true << 0.90 << false;
        QTest::newRow("landscape closed, 40%") << QSize(640, 360) << false << 0.40 << true;
    }
    void dragStripThresholds() {
        QFETCH(QSize, screen);
        QFETCH(bool, open);
        QFETCH(double, releaseAt);
        QFETCH(bool, openAfter);
        _main->view()->resize(screen);
        QTRY_COMPARE(DeviceInfo::screenWidth, double(screen.width()));
        if (open)
            _main->showMenu(false);
        QWidget* vp = _main->view()->viewport();
        const int y = int(AppInfo::hdrHeight()) + 20;
        // The strip sits at the left edge when the menu is closed and at the menu's right edge
        // when it is open, so its own position gives the place to press in both cases.
        const int startX = int(_main->dragStrip()->x()) + 2;
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(startX, y));
        const int endX = int(screen.width() * releaseAt);
        // Moves in five steps, because a drag needs movement between press and release. For
        // "closed, 40%" the finger goes from 2 to 144 by way of 30, 58, 87 and 115.
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(vp, QPoint(startX + (endX - startX) * i / 5, y));
        Clock::advance(100);
        // While the finger moves, the page follows it (up to the menu's width).
        const double w = _main->menu()->width();
        // For "closed, 40%" the page stands at 144. For "landscape open, 90%" the finger is at
        // 576, but the menu is 320 wide, so the page stops there.
        QCOMPARE(_main->contentLayer()->x(), qMin(double(endX), w));
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(endX, y));
        Clock::advance(500);
        QCOMPARE(_main->menuOpen(), openAfter);
        QCOMPARE(_main->menu()->x(), openAfter ? 0.0 : -w);
        // After the slide the strip must again lie along the menu's edge, or the next drag could
        // not take hold of it.
        QCOMPARE(_main->dragStrip()->x(), openAfter ? w : 0.0);
    }

    // Unread answers or comments change the feed that an entry opens: "btn_my_q" gives type 401
    // with none and 412 with some. An empty type means the page change carries none.
    void menuEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("type");
        QTest::newRow("new") << "btn_new" << 0 << "main"
                             << "28";
        QTest::newRow("archive") << "btn_closed" << 0 << "main"
                                 << "32";
        QTest::newRow("my questions") << "btn_my_q" << 0 << "main"
                                      << "401";
        QTest::newRow("my questions, unread") << "btn_my_q" << 2 << "main"
                                              << "412";
        QTest::newRow("my answers, unread") << "btn_my_a" << 2 << "main"
                                            << "431";
        QTest::newRow("news") << "btn_news" << 0 << "news"
                              << "";
        QTest::newRow("fav tags") << "btn_tag_fav" << 0 << "tag"
                                  << "406";
        QTest::newRow("followers") << "btn_sub_on_me" << 0 << "users_list"
                                   << "105";
        QTest::newRow("settings") << "btn_config" << 0 << "config"
                                  << "";
        QTest::newRow("own profile") << "ava" << 0 << "user"
                                     << "";
    }
    void menuEntries() {
        QFETCH(QString, entry);
        QFETCH(int, unread);
        QFETCH(QString, page);
        QFETCH(QString, type);
        Menu* menu = _main->menu();
        // Both counters get the same number, so the row does not have to say which of them its
        // entry looks at.
        menu->setUnreadAnswer(unread);
        menu->setUnreadComment(unread);
        _main->showMenu(false);
        QList<QVariantMap> opened;
        // Registered after the menu is open, so what it collects comes from the tap.
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, nullptr,
                                           [&](const AppEvent& e) { opened << e.data(); });
        // A real tap on the entry, through the menu's touch layer.
        ArtPart* part = menu->cont()->part(entry);
        QVERIFY(part);
        const QPoint at = _main->view()->mapFromScene(
            part->mapToScene(part->contentRect()).boundingRect().center());
        QTest::mouseClick(_main->view()->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(opened.size(), 1); // one page per tap
        QCOMPARE(opened.first().value("page").toString(), page);
        // A missing "type" converts to an empty string, which is what the rows without a type
        // expect.
        QCOMPARE(opened.first().value("type").toString(), type);
        QCOMPARE(_main->pages()->currentName(), page);
        QVERIFY(!_main->menuOpen());
    }

    // Whatever happened before, a tap on the menu's touch layer opens the entry under the
    // finger: on a fresh start, signed out, after a page change, after ROTATEs raised by rows
    // while the menu is open, in a scrolled menu, and with a ROTATE between press and release.
    void menuTapOpensTheEntryUnderTheFinger_data() {
        QTest::addColumn<QSize>("window");
        // Used only as zero or not zero: it decides whether restart() signs in a member, and the 3
        // has no further meaning here.
        QTest::addColumn<int>("user");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("type");
        const QSize tall(405, 720); // the entries are longer than the menu
        const QSize wide(640, 360);
        QTest::newRow("fresh, header button") << tall << 3 << "header"
                                              << ""
                                              << "btn_opros" << 29;
        QTest::newRow("fresh, notification") << tall << 3 << "event"
                                             << ""
                                             << "btn_popular" << 30;
        QTest::newRow("fresh, drag strip") << tall << 3 << "strip"
                                           << ""
                                           << "btn_wo" << 31;
        // The wide window is only 360 points high, so only entries near the top can be tapped
        // without scrolling; the later wide rows scroll first.
        QTest::newRow("fresh, landscape") << wide << 3 << "header"
                                          << ""
                                          << "btn_closed" << 32;
        QTest::newRow("signed out, strip") << tall << 0 << "strip"
                                           << ""
                                           << "btn_new" << 28;
        QTest::newRow("signed out, notification") << tall << 0 << "event"
                                                  << ""
                                                  << "btn_closed" << 32;
        QTest::newRow("page change, header") << tall << 3 << "header"
                                             << "page change"
                                             << "btn_view_q" << 290;
        QTest::newRow("page change, strip") << tall << 3 << "strip"
                                            << "page change"
                                            << "btn_q_fav" << 407;
        QTest::newRow("rotate while open") << tall << 3 << "header"
                                           << "rotate"
                                           << "btn_my_q" << 401;
        QTest::newRow("scrolled, rotate") << wide << 3 << "header"
                                          << "scrolled rotate"
                                          << "btn_q_fav" << 407;
        QTest::newRow("rotate between press and release") << wide << 3 << "event"
                                                          << "scrolled rotate mid-tap"
                                                          << "btn_view_q" << 290;
    }
    // Order matters here: restart, listen, open, change the state as the row asks, and only then
    // look up the entry's position, because scrolling moves it.
    void menuTapOpensTheEntryUnderTheFinger() {
        QFETCH(QSize, window);
        QFETCH(int, user);
        QFETCH(QString, way);
        QFETCH(QString, before);
        QFETCH(QString, entry);
        QFETCH(int, type);
        // Comes before the listener is added, so the page opened at start-up is not counted as a
        // result of the tap.
        restart(user != 0, window);
        QList<QVariantMap> opened;
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, nullptr,
                                           [&](const AppEvent& e) { opened << e.data(); });
        openMenu(way);
        if (before == "page change") {
            // Leaves through a menu entry and opens the menu again in the same way. The record is
            // cleared in between, so the final count covers just the tap under test.
            viewTap(_main->view(), entryCentre("btn_closed"));
            QCOMPARE(opened.size(), 1);
            QVERIFY(!_main->menuOpen());
            opened.clear();
            openMenu(way);
        }
        if (before.startsWith("scrolled"))
            scrollMenu(DeviceInfo::screenHeight / 2);
        // The area from below the search row to the bottom of the screen. An entry outside it
        // would not receive the tap at all, so its position is checked first to give a clear
        // failure.
        const QRectF touchLayer(0, _main->menu()->searchRowBottom(), _main->menu()->width(),
                                DeviceInfo::screenHeight - _main->menu()->searchRowBottom());
        const QPointF at = entryCentre(entry);
        QVERIFY2(touchLayer.contains(at), qPrintable(entry));
        const AppEvent rotate(AppEvent::ROTATE); // as a row raises it: no data
        // Tested before plain "rotate", because "scrolled rotate mid-tap" contains both words.
        if (before.contains("mid-tap")) {
            viewPress(_main->view(), at);
            AppInfo::stage()->dispatchEvent(rotate);
            viewRelease(_main->view(), at);
        } else {
            if (before.contains("rotate")) {
                // Raised twice, so that a shift which adds up with each event, or a second one
                // undoing the first, has a chance to show.
                AppInfo::stage()->dispatchEvent(rotate);
                AppInfo::stage()->dispatchEvent(rotate);
                QCOMPARE(entryCentre(entry), at); // the entries stay where the member left them
            }
            viewTap(_main->view(), at);
        }
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().value("page").toString(), QStringLiteral("main"));
        QCOMPARE(opened.first().value("type").toInt(), type);
        QVERIFY(!_main->menuOpen());
    }

    // Which rule each control follows, with real presses through the window. The buttons
    // (the header's menu and "+" buttons, the search button) act when the finger that pressed
    // them is lifted over them, held or not; the entries lie on the menu's scrolling touch
    // layer and follow the tap rule: released within 200 ms and 10 screen points.
    void controlRules_data() {
        // The rows for the entries sit right at the limits: 199 ms and 9 points still act, 200 ms
        // and 10 points no longer do, so both limits are exclusive.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<QPointF>("slide"); // from the press to the release
        QTest::addColumn<bool>("acts");
        const QPointF still(0, 0);
        QTest::newRow("menu button, tap") << "menu" << 0 << still << true;
        QTest::newRow("menu button, 300 ms hold") << "menu" << 300 << still << true;
        QTest::newRow("menu button, released off it") << "menu" << 100 << QPointF(0, 120) << false;
        QTest::newRow("+, 300 ms hold") << "btn" << 300 << still << true;
        // A shift of 6 and 4 points is about 7.2 in all and leaves the finger over the button, so
        // even after two seconds it acts.
        QTest::newRow("+, 2 s hold, finger shifted") << "btn" << 2000 << QPointF(6, 4) << true;
        QTest::newRow("+, released off it") << "btn" << 50 << QPointF(-150, 0) << false;
        QTest::newRow("search button, 300 ms hold") << "btn_search" << 300 << still << true;
        QTest::newRow("search button, released off it")
            << "btn_search" << 50 << QPointF(0, 80) << false;
        QTest::newRow("entry, 199 ms") << "btn_opros" << 199 << still << true;
        QTest::newRow("entry, 9 points") << "btn_opros" << 0 << QPointF(9, 0) << true;
        QTest::newRow("entry, 200 ms") << "btn_opros" << 200 << still << false;
        QTest::newRow("entry, 300 ms hold") << "btn_opros" << 300 << still << false;
        QTest::newRow("entry, 10 points") << "btn_opros" << 0 << QPointF(10, 0) << false;
    }
    void controlRules() {
        QFETCH(QString, control);
        QFETCH(int, holdMs);
        QFETCH(QPointF, slide);
        QFETCH(bool, acts);
        const bool inHeader = control == "menu" || control == "btn";
        // The search button and the entries lie in the menu and need it open; the header buttons
        // are pressed with the menu closed.
        if (!inHeader)
            openMenu("event");
        // A blank field sends no search, as menuSearch() shows, so the search button needs a text
        // before it can act.
        menu()->searchField()->setPlainText("qt");
        QList<AppEvent> sent;
        // Both kinds go into one list, so one press must give exactly one event in total, and a
        // refused press none of either kind.
        for (const QString& kind : {AppEvent::PRESS_BTN, AppEvent::CHANGE_PAGE})
            AppInfo::stage()->addEventListener(kind, nullptr,
                                               [&](const AppEvent& e) { sent << e; });
        ArtPart* part =
            inHeader ? _main->header()->art()->part(control) : menu()->cont()->part(control);
        const QPointF at = centreOf(part);
        viewPress(_main->view(), at);
        Clock::advance(holdMs);
        // A press that stays still gets no move event at all, as with a finger held in place; the
        // clock alone makes the difference.
        if (!slide.isNull())
            viewMove(_main->view(), at + slide);
        viewRelease(_main->view(), at + slide);
        QCOMPARE(sent.size(), acts ? 1 : 0);
        if (!acts)
            return;
        const QVariantMap data = sent.first().data();
        // An event alone does not prove the effect, so three of the branches also look for what
        // the control promises: an open menu, the new question page, or a search title.
        if (control == "menu") {
            QCOMPARE(data.value("btn").toString(), Const::BTN_MENU);
            Clock::advance(600);
            QVERIFY(_main->menuOpen());
        } else if (control == "btn") {
            QCOMPARE(_main->pages()->currentName(), Const::PAGE_NEW_QUESTION);
        } else if (control == "btn_search") {
            QCOMPARE(data.value("btn").toString(), Const::BTN_SEARCH_IN_MENU);
            QCOMPARE(title(), QStringLiteral("w255: qt"));
        } else {
            QCOMPARE(data.value("type").toInt(), 29);
        }
    }

    void menuSearch() {
        Menu* menu = _main->menu();
        _main->showMenu(false);
        QStringList searched;
        AppInfo::stage()->addEventListener(AppEvent::PRESS_BTN, nullptr, [&](const AppEvent& e) {
            if (e.data().value("btn") == Const::BTN_SEARCH_IN_MENU)
                searched << e.data().value("text").toString();
        });
        ArtPart* btn = menu->cont()->part("btn_search");
        // Found once and used for both clicks: the blank search must leave the menu open, or the
        // second click would miss the button.
        const QPoint at = _main->view()->mapFromScene(
            btn->mapToScene(btn->contentRect()).boundingRect().center());
        menu->searchField()->setPlainText("   ");
        QTest::mouseClick(_main->view()->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(searched.isEmpty());
        menu->searchField()->setPlainText("  qt ");
        QTest::mouseClick(_main->view()->viewport(), Qt::LeftButton, {}, at);
        // Blank text is refused, but accepted text is passed on untrimmed. The title below
        // therefore has three spaces: one after the colon and two that were typed.
        QCOMPARE(searched, QStringList{"  qt "});
        QCOMPARE(title(), QStringLiteral("w255:   qt "));
        QVERIFY(!_main->menuOpen());
    }

    // The search field keeps its text on one line inside the white field, whatever is typed,
    // with the caret in view; empty, it shows the search word.
    void searchFieldStaysInside_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("then"); // keys after typing
        QTest::addColumn<QString>("text"); // the field's text in the end
        QTest::addColumn<bool>("slid");    // the text has slid left to keep the caret in view
        const QString longText = "what is the longest word in the dictionary of every language";
        QTest::newRow("short") << "qt"
                               << ""
                               << "qt" << false;
        QTest::newRow("long") << longText << "" << longText << true;
        QTest::newRow("long, Home") << longText << "home" << longText << false;
        QTest::newRow("long, Home, End") << longText << "home end" << longText << true;
        QTest::newRow("long, erased") << longText << "erase"
                                      << "" << false;
        // Each line break becomes one space, with the pair \r\n counted as one break. The space
        // already in front of "three" stays, which makes two there.
        QTest::newRow("pasted lines") << ""
                                      << "paste"
                                      << "one two  three" << false;
    }
    void searchFieldStaysInside() {
        QFETCH(QString, typed);
        QFETCH(QString, then);
        QFETCH(QString, text);
        QFETCH(bool, slid);
        // Keys and the caret depend on keyboard focus, which a field gets only in an active
        // window.
        _main->view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_main->view()));
        openMenu("header");
        LineInput* input = menu()->searchInput();
        // Before the tap the field is empty and without focus, so it must show the search word and
        // no caret; the tap on the white field changes that.
        QVERIFY(input->isPlaceholderShown());
        QCOMPARE(input->placeholder(), AppInfo::word(255));
        QVERIFY(!input->isCaretShown());
        ArtPart* pill = menu()->cont()->part("txt_bg");
        viewTap(_main->view(), centreOf(pill));
        QVERIFY(menu()->searchField()->hasFocus());
        QVERIFY(input->isCaretShown());
        QTest::keyClicks(_main->view(), typed);
        // The keys are found by substring and sent in this order, so "home end" presses both and
        // finishes at the end of the text.
        if (then.contains("home"))
            QTest::keyClick(_main->view(), Qt::Key_Home);
        if (then.contains("end"))
            QTest::keyClick(_main->view(), Qt::Key_End);
        // Selects everything first, so one backspace clears the field and the text has to slide
        // back to the start.
        if (then == "erase") {
            QTest::keyClick(_main->view(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(_main->view(), Qt::Key_Backspace);
        }
        if (then == "paste") {
            QGuiApplication::clipboard()->setText("one\ntwo\r\n three");
            QTest::keyClick(_main->view(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(input->text(), text);
        QCOMPARE(input->isPlaceholderShown(), text.isEmpty());
        // A positive offset means that the text has moved left. Home brings it back to zero even
        // though the text is still too long for the field.
        QCOMPARE(input->scrollX() > 0, slid);
        // The caret is on, within the field, at the end of the text unless Home moved it.
        QVERIFY(input->isCaretShown());
        const QRectF pillRect = pill->mapRectToScene(pill->contentRect());
        const QRectF caret = input->mapRectToScene(input->caretRect());
        QVERIFY2(pillRect.contains(caret),
                 qPrintable(QString("%1,%2").arg(caret.x()).arg(caret.y())));
        // A caret thinner than this on screen would be hard to see after scaling.
        QVERIFY(caret.width() >= 1.5);
        const double window = input->mapRectToScene(input->boundingRect()).left();
        // The caret stands at the field's left edge in exactly two cases: Home was the last key,
        // or there is no text. "home end" does not end with "home", so it belongs to the others.
        QCOMPARE(qRound(caret.left() - window) == 0, then.endsWith("home") || text.isEmpty());
        // No letter outside the white field: letters are dark grey (the placeholder lighter),
        // the card around the field blue.
        QImage shot(_main->view()->size(), QImage::Format_RGB32);
        shot.fill(Qt::white);
        QPainter painter(&shot);
        _main->scene()->render(&painter, QRectF(shot.rect()), QRectF(shot.rect()));
        painter.end();
        // Covers the menu's whole width, from 8 points above the white field to 40 below it, so
        // text that spills sideways or wraps to a second line is caught.
        const QRect around(0, int(pillRect.top()) - 8, int(menu()->width()),
                           int(pillRect.height()) + 48);
        int inside = 0;
        int outside = 0;
        for (int y = around.top(); y <= around.bottom(); ++y) {
            for (int x = around.left(); x <= around.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // Nearly equal channels mean grey, which leaves out the blue card, and the
                // lightness limit leaves out the white field and the paler placeholder. What
                // remains are the typed letters and the caret.
                const bool grey = qAbs(c.red() - c.green()) < 24 && qAbs(c.green() - c.blue()) < 24;
                if (!grey || c.lightness() > 100)
                    continue;
                // The field is narrowed by one point and pixel centres are tested, so a dark pixel
                // on its very edge already counts as outside.
                if (pillRect.adjusted(1, 1, -1, -1).contains(QPointF(x + 0.5, y + 0.5)))
                    ++inside;
                else
                    ++outside;
            }
        }
        QCOMPARE(outside, 0);
        // With nothing typed no dark pixel may remain inside, so the placeholder must stay lighter
        // than the limit of 100.
        QCOMPARE(inside > 0, !text.isEmpty());
    }

    // The caret blinks while the field has the keyboard, and the field lets go of it when the
    // menu closes, so that keys typed on the next page do not fill a hidden field.
    void searchFieldFocus() {
        _main->view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_main->view()));
        openMenu("header");
        LineInput* input = menu()->searchInput();
        viewTap(_main->view(), centreOf(menu()->cont()->part("txt_bg")));
        QTest::keyClicks(_main->view(), "qt");
        QVERIFY(input->isCaretShown());
        // One blink period turns the caret off and a second turns it on again; the clock is
        // virtual, so it cannot blink between two checks.
        Clock::advance(LineInput::BLINK_MS);
        QVERIFY(!input->isCaretShown());
        Clock::advance(LineInput::BLINK_MS);
        QVERIFY(input->isCaretShown());
        // Return starts the search just as the button does, and the menu closes with it. From then
        // on the field must have neither focus nor caret.
        QTest::keyClick(_main->view(), Qt::Key_Return);
        QCOMPARE(title(), QStringLiteral("w255: qt"));
        QVERIFY(!_main->menuOpen());
        QVERIFY(!menu()->searchField()->hasFocus());
        QVERIFY(!input->isCaretShown());
        // Typed with the menu closed: the field's text must stay as it was.
        QTest::keyClicks(_main->view(), "x");
        QCOMPARE(input->text(), QStringLiteral("qt"));
    }

    void menuScrolls() {
        // In landscape the entries do not fit, so they scroll.
        _main->view()->resize(640, 360);
        QTRY_COMPARE(DeviceInfo::screenWidth, 640.0);
        Menu* menu = _main->menu();
        _main->showMenu(false);
        QGraphicsItem* cont = menu->cont();
        const double before = cont->sceneBoundingRect().top();
        QWidget* vp = _main->view()->viewport();
        const int x = 100;
        QTest::mousePress(vp, Qt::LeftButton, {}, QPoint(x, 330));
        for (int i = 1; i <= 10; ++i) {
            // Time passes before each move, so the scroller sees a drag with a speed and not one
            // jump. Ten moves of 25 points lead from 330 to 80, where the finger is lifted.
            Clock::advance(16);
            QTest::mouseMove(vp, QPoint(x, 330 - 25 * i));
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, QPoint(x, 80));
        // More than 100 of the 250 points dragged is enough: part of the way goes into recognising
        // the drag, and the content may meet its end.
        QVERIFY2(cont->sceneBoundingRect().top() < before - 100,
                 qPrintable(QString::number(cont->sceneBoundingRect().top())));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN); // a drag is no tap
    }

    void menuWidths() {
        QCOMPARE(_main->menu()->width(), 260.0); // portrait: all but 100 points
        // Opened before the turn, so that the checks below meet a menu that had been open; no
        // clock step follows, which rules out a slide.
        _main->showMenu(false);
        _main->view()->resize(640, 360);
        QTRY_COMPARE(DeviceInfo::screenWidth, 640.0);
        QVERIFY(!_main->menuOpen());             // a turn closes the menu at once
        QCOMPARE(_main->menu()->width(), 320.0); // landscape: half the screen
        QCOMPARE(_main->menu()->x(), -320.0);
    }

    // A title from the service's words and names shows at most MAX_TITLE_CHARS characters.
    void headerTitleCut_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("shown");
        const int max = Header::MAX_TITLE_CHARS;
        // Exactly at the limit the title stays whole. One character more gives the first
        // MAX_TITLE_CHARS characters and an ellipsis, so the result is one longer than the limit.
        QTest::newRow("just under") << max << QString(max, 'T');
        QTest::newRow("just over") << max + 1 << QString(max, 'T') + QChar(0x2026);
        // 1 << 20 is 1048576 characters, and the result must equal that of a title one character
        // too long.
        QTest::newRow("a megabyte") << (1 << 20) << QString(max, 'T') + QChar(0x2026);
    }
    void headerTitleCut() {
        QFETCH(int, length);
        QFETCH(QString, shown);
        Header* h = _main->header();
        h->setTitle(QString(length, 'T'));
        QCOMPARE(h->title(), shown);
    }

    void headerTitleScrolling() {
        Header* h = _main->header();
        const QString longTitle = QString(60, QLatin1Char('W'));
        // Fits: never moves.
        h->setTitle("Short");
        // Far longer than the one second after which a long title would start, so a slide would
        // have shown.
        Clock::advance(10000);
        QVERIFY(!h->isTitleScrolling());
        QCOMPARE(h->titleX(), h->titleRoomLeft());
        // Long: starts 1 s later and slides to and fro.
        h->setTitle(longTitle);
        Clock::advance(999);
        QCOMPARE(h->titleX(), h->titleRoomLeft());
        // 999 + 501 ms puts the clock 0.5 s into the slide, about halfway, where the title must
        // have left its starting place.
        Clock::advance(501);
        QVERIFY(h->isTitleScrolling());
        QVERIFY(h->titleX() < h->titleRoomLeft());
        Clock::advance(500 + 3000 + 1000); // end, wait, back
        QCOMPARE(h->titleX(), h->titleRoomLeft());
        // Long replaced within the second by a short one: stays still.
        h->setTitle(longTitle);
        // The long title's start is still pending at 600 ms. Setting the short one must cancel it,
        // and the 5 s that follow would reveal a start left over from the first.
        Clock::advance(600);
        h->setTitle("Short");
        Clock::advance(5000);
        QVERIFY(!h->isTitleScrolling());
        QCOMPARE(h->titleX(), h->titleRoomLeft());
    }
};

QTEST_MAIN(TestPages)
#include "tst_pages.moc"
