/*
 * Opens the member list inside a running client and checks it from both ends: the requests the
 * fake service recorded, and the rows, scroll state and page changes the client shows. A test puts
 * reply bodies into `_replies`, opens the page with a CHANGE_PAGE event, and `flush` moves virtual
 * time on until the queue has sent its requests and taken the answers. The script set in `init`
 * hands those bodies out in order and echoes a request it has no body for. CHANGE_PAGE events are
 * gathered in `_navigations`, which `open` empties at its end, so what is found there afterwards
 * comes from the test's own taps.
 */
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestInput.h"
#include "TestPictures.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "people/UserItem.h"
#include "people/UserListPage.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"
#include "ui/LoaderCircle.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// Compared unscaled with the rows' positions: a row's x is exactly this even where the scale
// factor is 0.5.
constexpr double SAFE = AppInfo::SAFE_ZONE;
constexpr int OWNER = 7;

// `method` goes in last, so it replaces a field of that name given by the caller.
QByteArray body(const QJsonObject& fields = {}) {
    QJsonObject o = fields;
    o.insert("method", "users_list");
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Name and avatar address are built from the id, so a row can be traced to its record: id 103
// gives "Name103" and "ava/103.png".
QJsonObject person(int id, int sub = 0) {
    return QJsonObject{{"id", id},
                       {"name", QStringLiteral("Name%1").arg(id)},
                       {"surname", "Surname"},
                       {"ava", QStringLiteral("ava/%1.png").arg(id)},
                       {"sub", sub}};
}

// `sub` alternates by place in the reply, not by id: the first record is 0 and the second 1,
// whatever `first` is.
QByteArray people(int first, int count) {
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(person(first + i, i % 2));
    return body({{"users", a}});
}

} // namespace

// The member lists inside a signed-in client against a scripted service: paging, the toggle,
// the own row and replies of every shape, with taps and drags through the window.
class TestUserList : public QObject {
    Q_OBJECT

    SignedInClient _client;
    Main* _main = nullptr;
    FakeService* _fake = nullptr;
    // Bodies for `users_list`, taken from the front. One left over from an earlier step would
    // answer the next request in place of the body meant for it.
    QList<QByteArray> _replies;
    // Holds the data of CHANGE_PAGE events, including those the tests dispatch themselves.
    QList<QVariantMap> _navigations;

    // Null while another kind of page is current, so QVERIFY(page()) also checks which page is
    // open.
    UserListPage* page() { return qobject_cast<UserListPage*>(_main->pages()->currentPage()); }
    QList<FakeService::Request> sent(const QString& method) { return _fake->requestsFor(method); }
    ScrollController* ctrl() { return page()->scrollController(); }

    // Runs the queue dry. Advancing the clock lets the queue act, while the short real wait lets
    // the event loop carry the request and its reply; neither would do alone.
    void flush() {
        for (int waited = 0; Api::instance()->queueLength() > 0 || Api::instance()->inFlight();
             waited += Api::TICK) {
            // Half of WDT in virtual time is the budget, so a reply that does not come fails here
            // instead of looping for good. The failed check returns from this helper only, not
            // from the test that called it.
            QVERIFY2(waited < Api::WDT / 2, "the service's reply was not taken");
            Clock::advance(Api::TICK);
            QTest::qWait(5);
        }
    }
    // Replaces the client `init` started when a test needs another window size. `_main`, `_fake`
    // and the listener have to be set again, as they belong to the client that was stopped.
    void start(const QSize& window) {
        _client.stop();
        QVERIFY(_client.start(window, SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        _fake = _client.service();
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, this,
                                           [this](const AppEvent& e) { _navigations << e.data(); });
    }
    // The reply is queued before the event, so it is ready when the page asks. The service's
    // record is cleared in between, so `sent` afterwards counts from this opening.
    void open(const QByteArray& first, int id = OWNER, int type = UserListPage::SUB_ON_ME) {
        _replies << first;
        _fake->clear();
        AppInfo::stage()->dispatchEvent(AppEvent(
            AppEvent::CHANGE_PAGE,
            {{"page", Const::PAGE_USERS_LIST}, {"id", id}, {"type", type}, {"name", "Bo Li"}}));
        QVERIFY(page());
        flush();
        // The opening itself was recorded as a navigation; without this the tests that expect one
        // entry after a tap would find two.
        _navigations.clear();
    }
    // The list pulled to `y`, as the controller reports a finger's move.
    void scrollTo(double y) {
        ctrl()->scrollTo(QPointF(0, y));
        emit ctrl()->positionChanged(ctrl()->position());
    }
    // Bottom of the last row plus the margin under it. Needs at least one row, since last() on an
    // empty list is not allowed.
    double contentHeight() {
        const UserItem* last = page()->rows().last();
        return last->y() + last->height() + SAFE;
    }
    QPointF sceneOf(const UserItem* row, const QPointF& inRow) { return row->mapToScene(inRow); }
    // Gives the keeper up to 400 small steps to finish its work on the rows. It returns without a
    // word when they run out, so the tests check the heights or copies they rely on.
    void settleRows() {
        for (int turn = 0; turn < 400 && !page()->keeper()->isSettled(); ++turn)
            Clock::advance(1);
    }

private slots:
    // Virtual time is switched on before the first client starts, so that the waits of the client
    // can be stepped through with Clock::advance.
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        _replies.clear();
        _navigations.clear();
        // Runs for each request and reads `_replies` at that moment, so a test can add bodies
        // after the client has started. Pictures are answered first, with one flat green that
        // `looks` searches for in the row.
        _client.setScript([this](const FakeService::Request& r) {
            if (r.path.contains("/ava/"))
                return FakeService::Reaction{FakeService::Action::Respond,
                                             pngBytes(100, 100, QColor(0x20, 0xC0, 0x40)),
                                             "image/png"};
            // With no body left the request falls through to the echo, which carries no scripted
            // members.
            if (r.method() == "users_list" && !_replies.isEmpty())
                return FakeService::json(_replies.takeFirst());
            return FakeService::json(FakeService::echo(r));
        });
        start(QSize(360, 640));
    }
    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    void firstRequestAndRows() {
        open(people(100, 10));
        const auto asked = sent("users_list");
        QCOMPARE(asked.size(), 1);
        // The first request spans ten positions, 0 to 9 with both ends counted.
        QCOMPARE(asked[0].value("from"), QStringLiteral("0"));
        QCOMPARE(asked[0].value("to"), QStringLiteral("9"));
        QCOMPARE(asked[0].value("id"), QString::number(OWNER));
        QCOMPARE(asked[0].value("type"), QStringLiteral("105"));
        // Words are served as their own ids. The list type 105 is also the id of the title's word,
        // and the name is the one handed over in the CHANGE_PAGE event.
        QCOMPARE(_main->header()->title(), QStringLiteral("w105: Bo Li"));
        QVERIFY(!page()->progress()->isVisible());
        QCOMPARE(page()->rows().size(), 10);
        for (int i = 0; i < 10; ++i) {
            const UserItem* row = page()->rows()[i];
            QCOMPARE(row->userId(), 100 + i);
            QCOMPARE(row->name(), QStringLiteral("Name%1 Surname").arg(100 + i));
            // Odd places were sent with `sub` 1 by `people`, so the frames have to alternate
            // beginning with not following.
            QCOMPARE(row->frame(),
                     i % 2 ? UserItem::FRAME_FOLLOWING : UserItem::FRAME_NOT_FOLLOWING);
            QCOMPARE(row->x(), SAFE);
            // Twice SAFE_ZONE between rows, SAFE_ZONE above the first.
            const double top =
                i == 0 ? SAFE
                       : page()->rows()[i - 1]->y() + page()->rows()[i - 1]->height() + 2 * SAFE;
            // Followed through: row 0 stands at SAFE, row 1 at its height plus three times SAFE,
            // one above the first row and two between them.
            QCOMPARE(row->y(), top);
        }
    }

    // 9 records may be followed by more; the reply after them without `users` ends the list
    // without a word.
    void nineThenNone() {
        open(people(1, 9));
        QVERIFY(page()->canLoadMore());
        _replies << body();
        _fake->clear();
        // One pixel beyond the content's end is past the paging threshold at this scale.
        scrollTo(contentHeight() + 1);
        // Checked before any time has passed: the page counts as loading from the moment of the
        // pull, not from when the request leaves the queue.
        QVERIFY(page()->isLoading());
        flush();
        const auto asked = sent("users_list");
        QCOMPARE(asked.size(), 1);
        // `from` is the number of rows already held, and `to` lies nine further: 9 and 18, ten
        // positions again.
        QCOMPARE(asked[0].value("from"), QStringLiteral("9"));
        QCOMPARE(asked[0].value("to"), QStringLiteral("18"));
        QCOMPARE(page()->rows().size(), 9);
        QVERIFY(!page()->emptyNotice());
        QVERIFY(!page()->canLoadMore());
        QVERIFY(!page()->progress()->isVisible());
        // Ended: a further pull asks for nothing.
        scrollTo(contentHeight() + 1);
        // Looked at without a flush, as a request would be waiting in the queue right after the
        // pull.
        QCOMPARE(Api::instance()->queueLength(), 0);
    }

    // The border lies between 8 and 9, although a request spans ten positions: nine records still
    // leave the list open.
    void shortPageEndsTheList_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("more");
        QTest::newRow("8") << 8 << false;
        QTest::newRow("9") << 9 << true;
        QTest::newRow("10") << 10 << true;
        QTest::newRow("1") << 1 << false;
    }
    void shortPageEndsTheList() {
        QFETCH(int, count);
        QFETCH(bool, more);
        open(people(1, count));
        QCOMPARE(page()->canLoadMore(), more);
        _fake->clear();
        scrollTo(contentHeight() + 1);
        QCOMPARE(page()->isLoading(), more);
        // The request may be waiting or already on its way, so both are added up: exactly one when
        // the list goes on, none when it has ended.
        QCOMPARE(Api::instance()->queueLength() + int(Api::instance()->inFlight()), more ? 1 : 0);
    }

    // A missing `users`, an empty one and one that is not an array must all end in the same
    // notice.
    void emptyFirstReply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no users") << body();
        QTest::newRow("empty list") << body({{"users", QJsonArray()}});
        QTest::newRow("users is text") << body({{"users", "none"}});
    }
    void emptyFirstReply() {
        QFETCH(QByteArray, reply);
        open(reply);
        QVERIFY(page()->emptyNotice());
        QCOMPARE(page()->emptyNotice()->text(), QStringLiteral("w415"));
        QVERIFY(page()->rows().isEmpty());
        QVERIFY(!page()->progress()->isVisible());
        // Near the middle of the 360 by 640 window, with no row there to open a profile.
        viewTap(_main->view(), QPointF(180, 300));
        QVERIFY(_navigations.isEmpty());
    }

    // A reply that comes before the page is on screen is shown when it gets there.
    void replyBeforeTheScreen() {
        // The page is made by hand instead of by the page manager, because the manager would put
        // it on screen before the reply could arrive.
        _replies << people(100, 4);
        auto* list = new UserListPage;
        list->id(OWNER, UserListPage::SUB_I_AM);
        // The reply is handled here while the page is in no scene yet, so the rows exist before
        // anything can be shown.
        flush();
        QCOMPARE(list->rows().size(), 4);
        list->setPos(0, AppInfo::hdrHeight());
        _main->scene()->addItem(list);
        QVERIFY(list->content()->isVisible());
        QVERIFY(!list->progress()->isVisible());
        QCOMPARE(list->rows()[1]->y(), list->rows()[0]->y() + list->rows()[0]->height() + 2 * SAFE);
        QVERIFY(list->keeper()->onScreenCount() > 0);
        // The test made this page and has to delete it while the client is still running; deleting
        // an item also takes it out of its scene.
        delete list;
    }

    // Broken records are skipped or read as empty, never a crash.
    void brokenRecords() {
        // Eight entries: one good record, three that are no objects (text, number, null) and four
        // objects with missing, mistyped or oversized fields.
        QJsonArray a{person(100),
                     "text",
                     5,
                     QJsonValue::Null,
                     QJsonObject{},
                     QJsonObject{{"id", "12"}, {"name", 3}, {"sub", "1"}},
                     QJsonObject{{"id", 1e30}, {"name", QString(5000, QChar('n'))}},
                     QJsonObject{{"id", 4}, {"ava", QJsonObject{}}}};
        open(body({{"users", a}}));
        // Only the three entries that are no objects are dropped. The rows left are ids 100, the
        // empty object, "12", 1e30 and 4, in that order.
        QCOMPARE(page()->rows().size(), 5);
        // Numbers sent as text are read as numbers: "12" gives the id 12, and `sub` "1" the
        // following frame.
        QCOMPARE(page()->rows()[2]->userId(), 12);
        QCOMPARE(page()->rows()[2]->frame(), int(UserItem::FRAME_FOLLOWING));
        // 1e30 does not fit an int and is read as 0 rather than as some arbitrary id.
        QCOMPARE(page()->rows()[3]->userId(), 0);
        // A list of eight (broken ones included) is the last.
        QVERIFY(!page()->canLoadMore());
        settleRows();
        for (const UserItem* row : page()->rows())
            QVERIFY(row->height() > 0);
    }

    // A reply of more records than a list takes from one reply keeps MAX_RECORDS of them, and
    // names and addresses are cut as every text from the site is.
    void tooManyRecordsAndLongFields() {
        QJsonArray a;
        // Fifty more than the limit, so the count below can only come from the cut.
        for (int i = 0; i < UserListPage::MAX_RECORDS + 50; ++i)
            a.append(QJsonObject{{"id", 200 + i},
                                 {"name", QString(5000, QChar('n'))},
                                 {"surname", "S"},
                                 {"ava", "ava/" + QString(5000, QChar('a')) + ".png"}});
        open(body({{"users", a}}));
        QCOMPARE(page()->rows().size(), UserListPage::MAX_RECORDS);
        // A row's name is name and surname joined, so the bound leaves room for the surname beside
        // the cut name.
        QVERIFY(page()->rows()[0]->name().size() < 300);
        // An address too long to be true is none at all.
        QVERIFY(page()->rows()[0]->avatarAddress().isEmpty());
        settleRows();
        QVERIFY(page()->rows()[0]->height() > 0);
    }

    // Two taps bring the row back to its first frame, yet both must reach the service: flips are
    // not merged or dropped while they wait in the queue.
    void toggleTapFlipsAndTells() {
        open(people(40, 3));
        UserItem* row = page()->rows()[0];
        QCOMPARE(row->frame(), int(UserItem::FRAME_NOT_FOLLOWING));
        const QRectF area = row->area(UserItem::AREA_SUB, DeviceInfo::aspectRatio);
        QVERIFY(!area.isEmpty());
        // `area` is given in unscaled units and has to be multiplied by this before it is a point
        // in the row. At the factor 0.5 of a 360 wide window, x 600 becomes 300.
        const double s = DeviceInfo::scaleFactor;
        // Kept to show that the row is drawn anew, not merely marked: a pixmap with other contents
        // has another cache key.
        const QPixmap before = row->bitmap(DeviceInfo::aspectRatio);
        _fake->clear();
        viewTap(_main->view(), sceneOf(row, area.center() * s));
        QCOMPARE(row->frame(), int(UserItem::FRAME_FOLLOWING));
        QVERIFY(row->bitmap(DeviceInfo::aspectRatio).cacheKey() != before.cacheKey());
        QVERIFY(_navigations.isEmpty());
        viewTap(_main->view(), sceneOf(row, area.center() * s));
        QCOMPARE(row->frame(), int(UserItem::FRAME_NOT_FOLLOWING));
        // Time moves on only now, so both frame changes above took place without waiting for an
        // answer.
        flush();
        const auto flips = sent("subscribe_to_user");
        QCOMPARE(flips.size(), 2);
        QCOMPARE(flips[0].value("id"), QStringLiteral("40"));
        // Beside the toggle the row opens the member's profile.
        viewTap(_main->view(), sceneOf(row, QPointF(area.left() * s - 15, area.center().y() * s)));
        QCOMPARE(_navigations.size(), 1);
        QCOMPARE(_navigations[0].value("page").toString(), Const::PAGE_USER);
        QCOMPARE(_navigations[0].value("id").toInt(), 40);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_USER);
    }

    // The own row has no toggle: a tap anywhere on it, where the toggle would be included,
    // opens the own profile.
    void ownRow_data() {
        QTest::addColumn<double>("xFromRight");
        QTest::newRow("where the toggle would be") << 30.0;
        QTest::newRow("on the name") << 200.0;
    }
    void ownRow() {
        QFETCH(double, xFromRight);
        const int me = SignedInClient::memberId();
        open(body({{"users", QJsonArray{person(me, 0), person(3)}}}));
        UserItem* own = page()->rows()[0];
        QVERIFY(own->isOwn());
        // The areas are asked for per orientation, so the missing toggle is checked in both.
        QVERIFY(own->area(UserItem::AREA_SUB, Const::PORTRAIT).isEmpty());
        QVERIFY(own->area(UserItem::AREA_SUB, Const::LANDSCAPE).isEmpty());
        // The distance from the right edge is scaled like the drawing: 30 units are 15 pixels at
        // the factor 0.5, which is where other rows have their toggle.
        const QPointF p(own->boundingRect().width() - xFromRight * DeviceInfo::scaleFactor,
                        own->height() / 2);
        viewTap(_main->view(), sceneOf(own, p));
        // A subscribe request, if one had been queued, is sent here and so would be seen by the
        // next check.
        flush();
        QVERIFY(sent("subscribe_to_user").isEmpty());
        QCOMPARE(_navigations.size(), 1);
        QCOMPARE(_navigations[0].value("id").toInt(), me);
    }

    // The next rows come once the position passes the content's height less the viewport's
    // height times the scale factor.
    void threshold_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("scale");
        // Below 1 the end itself: a finger could not pull the list any further.
        QTest::newRow("scale 0.5") << QSize(360, 640) << 0.5;
        QTest::newRow("scale 1") << QSize(720, 1280) << 1.0;
        QTest::newRow("scale 1.5") << QSize(1080, 1920) << 1.5;
    }
    // The first reply brings 40 records to a request for ten positions. All are taken, which makes
    // a tall list from one request, and the next one starts at 40.
    void threshold() {
        QFETCH(QSize, window);
        QFETCH(double, scale);
        start(window);
        QCOMPARE(DeviceInfo::scaleFactor, scale);
        open(people(1, 40));
        const double V = ctrl()->viewportSize().height();
        const double H = contentHeight();
        // Keeps the threshold below the first screen: at scale 1.5 it lies at H less 1.5 V, still
        // more than half a viewport down.
        QVERIFY(H > 2 * V);
        // With H 5000 and V 1800, scale 1.5 gives 5000 - 2700 = 2300. Scale 0.5 is raised to 1,
        // giving 3200, the furthest the list can rest.
        const double at = H - V * std::max(1.0, scale);
        _fake->clear();
        // One pixel short of the threshold must do nothing, and one pixel past it must ask, which
        // pins the border from both sides.
        scrollTo(at - 1);
        QVERIFY(!page()->isLoading());
        QCOMPARE(Api::instance()->queueLength(), 0);
        scrollTo(at + 1);
        QVERIFY(page()->isLoading());
        QVERIFY(page()->progress()->isVisible());
        flush();
        QCOMPARE(sent("users_list").size(), 1);
        QCOMPARE(sent("users_list")[0].value("from"), QStringLiteral("40"));
    }

    // A member's drag past the end asks for the next rows; the list stays where it was, the
    // new rows below.
    void dragPastTheEndPages_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("scale 0.5") << QSize(360, 640);
        QTest::newRow("scale 1") << QSize(720, 1280);
    }
    void dragPastTheEndPages() {
        QFETCH(QSize, window);
        start(window);
        open(people(1, 10));
        // The content has to be taller than the viewport, or this would test the same case as
        // `shortFullPagePages`.
        QVERIFY(contentHeight() > ctrl()->viewportSize().height());
        _replies << people(11, 10);
        _fake->clear();
        // A drag covers 70% of the window's height, 448 of 640 pixels. The loop ends as soon as
        // the page loads, so that no further drag disturbs the count of one request.
        for (int i = 0; i < 4 && !page()->isLoading(); ++i)
            viewDrag(_main->view(), QPointF(window.width() / 2, window.height() * 0.85),
                     QPointF(window.width() / 2, window.height() * 0.15), 12, 16);
        QVERIFY(page()->isLoading());
        // Lets the motion left over from the drag run out before the reply is taken, with a limit
        // of 300 steps.
        for (int t = 0; t < 300 && ctrl()->isMoving(); ++t)
            Clock::advance(16);
        flush();
        QCOMPARE(page()->rows().size(), 20);
        QCOMPARE(sent("users_list").size(), 1);
        // Row 10 holds the first id of the second reply, so the new rows were appended and the
        // first ten kept their places.
        QCOMPARE(page()->rows()[10]->userId(), 11);
    }

    // Back from a profile opened by a row, the list is as it was and takes taps.
    void tapsAfterBackFromProfile() {
        open(people(100, 12));
        UserItem* first = page()->rows()[0];
        // A point near the row's left edge, away from the toggle at the right, so the tap opens
        // the profile.
        viewTap(_main->view(), sceneOf(first, QPointF(60, first->height() / 2)));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_USER);
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_BACK}}));
        QVERIFY(page());
        // No flush comes before this check: the rows are there at once, not loaded again.
        QCOMPARE(page()->rows().size(), 12);
        UserItem* second = page()->rows()[1];
        const int frame = second->frame();
        const QRectF area = second->area(UserItem::AREA_SUB, DeviceInfo::aspectRatio);
        viewTap(_main->view(), sceneOf(second, area.center() * DeviceInfo::scaleFactor));
        QVERIFY(second->frame() != frame);
    }

    // Nine rows that fit the screen still page when pulled up.
    void shortFullPagePages() {
        start(QSize(720, 1600));
        open(people(100, 9));
        // Confirms that there is nothing to scroll at this size, so paging has to come from the
        // pull alone.
        QVERIFY(contentHeight() < ctrl()->viewportSize().height());
        _replies << people(109, 3);
        _fake->clear();
        // The finger stays down until viewRelease, so loading is seen to start during the pull and
        // not at its end.
        viewDrag(_main->view(), QPointF(360, 900), QPointF(360, 500), 12, 16, false);
        QVERIFY(page()->isLoading());
        viewRelease(_main->view(), QPointF(360, 500));
        flush();
        QCOMPARE(page()->rows().size(), 12);
        // Three more records are fewer than nine, which ends the list at 12.
        QVERIFY(!page()->canLoadMore());
    }

    // A landscape row is laid out for its width cut to whole hundreds.
    void landscapeWidth_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("laidOut");
        QTest::newRow("1279") << 1279.0 << 1200.0;
        QTest::newRow("1200") << 1200.0 << 1200.0;
        QTest::newRow("1301") << 1301.0 << 1300.0;
    }
    void landscapeWidth() {
        QFETCH(double, width);
        QFETCH(double, laidOut);
        QCOMPARE(UserItem::layoutWidth(width, Const::LANDSCAPE), laidOut);
        // Portrait widths are not cut: 1279 stays 1279.
        QCOMPARE(UserItem::layoutWidth(width, Const::PORTRAIT), width);
        start(QSize(int(width), 720));
        QVERIFY(!DeviceInfo::isPortrait());
        open(people(100, 2));
        settleRows();
        const UserItem* row = page()->rows()[0];
        const double s = DeviceInfo::scaleFactor;
        // The toggle stands at the right end of the width laid out, inside the card, which
        // leaves SAFE_ZONE on each side of that width.
        const QRectF sub = row->area(UserItem::AREA_SUB, Const::LANDSCAPE);
        QVERIFY(sub.right() <= laidOut / s - 2 * SAFE + 0.01);
        // The margin may be taken off before or after dividing by the scale, so the lower of the
        // two results is allowed. At a factor of 1 both agree and the toggle's right edge is fixed
        // to within 0.01.
        QVERIFY(sub.right() >= std::min(laidOut / s - 2 * SAFE, (laidOut - 2 * SAFE) / s) - 0.01);
        // Measured in device independent pixels, so the check also holds on a screen with a pixel
        // ratio above 1.
        QCOMPARE(qRound(row->bitmap(Const::LANDSCAPE).deviceIndependentSize().width()),
                 qRound(laidOut - 2 * SAFE));
    }

    // A long list keeps only the rows near the window; a turn lays every row out for it.
    void longListKeepsRowsNearTheWindow() {
        open(people(1, 10));
        // Five more replies of ten follow the first: page 1 starts at id 11 and page 5 at 51,
        // which gives 60 rows with the ids 1 to 60.
        for (int page_ = 1; page_ < 6; ++page_) {
            _replies << people(1 + 10 * page_, 10);
            // Twice the content's height is well past the threshold however tall the list has
            // grown.
            scrollTo(contentHeight() * 2);
            flush();
        }
        QCOMPARE(page()->rows().size(), 60);
        settleRows();
        // Under half of the 60 rows may be on screen, while `rows` still lists them all.
        QVERIFY(page()->keeper()->onScreenCount() < 30);
        _main->view()->resize(640, 360);
        // The resize takes effect through the event loop, so the orientation is waited for instead
        // of checked once.
        QTRY_VERIFY(!DeviceInfo::isPortrait());
        settleRows();
        // Asked of every row and not just those near the window: a row left with its portrait
        // layout would put all rows below it in the wrong place.
        for (const UserItem* row : page()->rows())
            QVERIFY(!row->copySize(Const::LANDSCAPE).isEmpty());
        // Taps still land on the row under the finger.
        ctrl()->scrollTo(QPointF(0, 0));
        const UserItem* first = page()->rows()[0];
        viewTap(_main->view(), sceneOf(first, QPointF(60, first->height() / 2)));
        QCOMPARE(_navigations.size(), 1);
        QCOMPARE(_navigations[0].value("id").toInt(), 1);
    }

    // The list as a member sees it (saved under $VOPRAMO_SHOTS when set).
    void looks_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("portrait") << QSize(360, 640);
        QTest::newRow("landscape") << QSize(640, 360);
    }
    void looks() {
        QFETCH(QSize, window);
        start(window);
        QJsonArray a;
        // The third row is the own one, so the pictures show a row without a toggle between rows
        // that have it.
        for (int i = 0; i < 9; ++i)
            a.append(person(i == 2 ? SignedInClient::memberId() : 60 + i, i % 2));
        open(body({{"users", a}}), OWNER, UserListPage::SUB_I_AM);
        const UserItem* row = page()->rows()[0];
        // The avatar is in the row's copy, in the middle of its frame.
        auto avatarShown = [&] {
            settleRows();
            const QImage copy = row->bitmap(DeviceInfo::aspectRatio).toImage();
            // Converts layout units into pixels of the copy: at factor 0.5 and pixel ratio 1, the
            // point 60, 60 is read at 30, 30.
            const double s = DeviceInfo::scaleFactor * copy.devicePixelRatio();
            // The null check has to come first, as a null image has no pixels to read. The mask
            // drops alpha, leaving the script's green 0x20C040.
            return !copy.isNull() &&
                   (copy.pixel(QPointF(60 * s, 60 * s).toPoint()) & 0xFFFFFF) == 0x20C040;
        };
        // The picture arrives through the real event loop, so this waits in real time, and each
        // try settles the rows again.
        QTRY_VERIFY_WITH_TIMEOUT(avatarShown(), 5000);
        const QString dir = qEnvironmentVariable("VOPRAMO_SHOTS");
        // Nothing is saved when the variable is unset or empty. The folder must exist already,
        // since saving does not create it.
        if (!dir.isEmpty())
            _main->view()->viewport()->grab().save(
                QStringLiteral("%1/people-list-%2.png")
                    .arg(dir, window.width() > window.height() ? "landscape" : "portrait"));
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its generated .moc included there, after the
// class; without it the test would not link.
QTEST_MAIN(TestUserList)
#include "tst_userlist.moc"
