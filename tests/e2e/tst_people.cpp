/*
 * Drives one signed-in client through a single long scenario and checks the steps against the page
 * objects, the requests the relay recorded and the site's database, read over the "site-read"
 * connection. The site and relay start once for the run, while a client is opened before the test
 * and destroyed after it. The steps build on one another: the follow made on the profile is what
 * puts the member into the author's followers and the author into the member's news. Whatever
 * depends on a reply from the site is polled with a timeout, because everything runs in real time.
 */
#include "FakeService.h"
#include "RelayedSite.h"
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "feed/FeedRow.h"
#include "feed/MainPage.h"
#include "people/NewsItem.h"
#include "people/NewsPage.h"
#include "people/UserItem.h"
#include "people/UserListPage.h"
#include "people/UserPage.h"
#include "platform/DeviceId.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/ItemRenderer.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// People and news of the real client, signed in as the demo device, against the real site
// through a recording relay, in real time, with a finger through the window: from a feed row
// to its author's profile, following the author, the author's followers with the member
// among them, and the member's news about the author.
class TestPeople : public QObject {
    Q_OBJECT

    RelayedSite _live;
    // Borrowed from _live, which hands it out once it has started.
    FakeService* _relay = nullptr;
    std::unique_ptr<Main> _main;

    // Null while a page of another kind is showing, which lets the waits below poll it until the
    // expected page has opened.
    template <class Page> Page* current() {
        return qobject_cast<Page*>(_main->pages()->currentPage());
    }
    // Binds the values to the ? marks in order. A query that fails is reported as a warning and
    // comes back without rows, so next() on it is false.
    QSqlQuery siteQuery(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("site-read")));
        query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!query.exec())
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return query;
    }
    // A failed query also reads as "does not follow", since next() then finds no row.
    bool follows(int follower, int followed) {
        QSqlQuery q = siteQuery(QStringLiteral("SELECT COUNT(*) FROM member_follows"
                                               " WHERE follower_id = ? AND followed_id = ?"),
                                {follower, followed});
        return q.next() && q.value(0).toInt() > 0;
    }
    // The centre of what the part shows, in scene coordinates as viewTap takes them. The path has
    // to name an existing part, as the result is used straight away.
    QPointF centreOf(UserPage* page, const QString& path) {
        QGraphicsObject* part = page->contentPart()->item(path);
        return part->mapRectToScene(ItemRenderer::visibleBounds(part)).center();
    }
    // Does nothing unless VOPRAMO_SHOTS names a directory; "profile" then becomes
    // people-e2e-profile.png there.
    void shoot(const QString& name) {
        const QString dir = qEnvironmentVariable("VOPRAMO_SHOTS");
        if (!dir.isEmpty())
            _main->view()->viewport()->grab().save(dir + QStringLiteral("/people-e2e-") + name +
                                                   QStringLiteral(".png"));
    }

private slots:
    void initTestCase() {
        Fonts::install();
        QVERIFY2(_live.start(), qPrintable(_live.error()));
        // Reached only when start() succeeded, as QVERIFY2 leaves the function otherwise.
        _relay = _live.relay();
    }
    void init() {
        // When a check in init() fails, Qt Test does not run the test function, which may
        // therefore use _main without looking.
        _main = _live.openClient();
        QVERIFY(_main);
    }
    // The client goes before cleanupTestCase stops the site it talks to.
    void cleanup() { _main.reset(); }
    void cleanupTestCase() { _live.stop(); }

    void fromFeedToFollowersAndNews() {
        const int me = AppInfo::myId();
        QVERIFY(me > 0);
        MainView* view = _main->view();
        // A question of someone the member does not follow yet.
        MainPage* feed = current<MainPage>();
        // The row must also end above the bottom of the screen, so that it can be tapped without
        // scrolling: with a screen height of 640, a row ending at 650 is passed over. A followed
        // author would not do, as the toggle has to start at "not following".
        FeedRow* row = nullptr;
        for (BasicUIElement* e : feed->entries()) {
            auto* r = qobject_cast<FeedRow*>(e);
            if (r && r->user_id() != me && !follows(me, r->user_id()) &&
                r->mapToScene(QPointF(0, r->height())).y() < DeviceInfo::screenHeight) {
                row = r;
                break;
            }
        }
        QVERIFY2(row, "no question on the first screen of a member not followed");
        const int author = row->user_id();
        QSqlQuery who =
            siteQuery(QStringLiteral("SELECT name, surname FROM members WHERE id = ?"), {author});
        QVERIFY(who.next());
        const QString name = who.value(0).toString();
        const QString surname = who.value(1).toString();
        // An open statement would hold its snapshot of the site's database.
        who.finish();

        // The avatar column opens the author's profile.
        viewTap(view, row->mapToScene(QPointF(60 * DeviceInfo::scaleFactor, row->height() / 2)));
        // The page being current is not enough: the name and toggle checked below need the site's
        // reply.
        QTRY_VERIFY_WITH_TIMEOUT(current<UserPage>() && current<UserPage>()->hasReply(), 20000);
        UserPage* profile = current<UserPage>();
        QCOMPARE(profile->id(), author);
        QVERIFY(!profile->isOwn());
        auto* nameBox = profile->contentPart()->text(QStringLiteral("block_user/txt"));
        // The box holds the name and the surname on separate lines.
        QCOMPARE(nameBox->toPlainText(), name + QLatin1Char('\n') + surname);
        QCOMPARE(profile->toggleFrame(), int(UserPage::FRAME_NOT_FOLLOWING));
        shoot(QStringLiteral("profile"));

        // Follow: the site records it.
        viewTap(view, centreOf(profile, QStringLiteral("btn_sub")));
        // Compared without a wait, so the toggle has to turn with the tap itself; the row in the
        // database is polled, since the request is still on its way.
        QCOMPARE(profile->toggleFrame(), int(UserPage::FRAME_FOLLOWING));
        QTRY_VERIFY_WITH_TIMEOUT(follows(me, author), 10000);

        // The author's followers: the member is among them, on a row without a toggle.
        const QPointF followers = centreOf(profile, QStringLiteral("block_btn/btn_sub_on_me"));
        QVERIFY2(followers.y() < DeviceInfo::screenHeight, "the followers button is off screen");
        viewTap(view, followers);
        // An open but still empty list does not end the wait, because the rows are searched below.
        QTRY_VERIFY_WITH_TIMEOUT(
            current<UserListPage>() && !current<UserListPage>()->rows().isEmpty(), 20000);
        UserListPage* list = current<UserListPage>();
        // The list must belong to the author, not to the signed-in member, and the request on the
        // wire must carry the matching type.
        QCOMPARE(list->kind(), int(UserListPage::SUB_ON_ME));
        QCOMPARE(list->memberId(), author);
        const auto asked = _relay->requestsFor(QStringLiteral("users_list"));
        QCOMPARE(asked.last().value("type"), QStringLiteral("105"));
        UserItem* own = nullptr;
        for (UserItem* item : list->rows()) {
            if (item->userId() == me)
                own = item;
        }
        QVERIFY2(own, "the member is not among the author's followers");
        QVERIFY(own->isOwn());
        QTRY_VERIFY_WITH_TIMEOUT(list->keeper()->isSettled(), 5000);
        shoot(QStringLiteral("followers"));

        // The news: the author's questions are news to the member now.
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_NEWS}}));
        // This page is asked for by an event on the stage rather than by a tap.
        QTRY_VERIFY_WITH_TIMEOUT(current<NewsPage>() && !current<NewsPage>()->rows().isEmpty(),
                                 20000);
        NewsPage* news = current<NewsPage>();
        QVERIFY(news->rows().size() <= NewsPage::NEWS_ON_PAGE);
        // Stays -1 when no record fits. The number in link1 is compared with a member's id only
        // where link1_type is "u".
        int about = -1;
        for (int i = 0; i < news->rows().size(); ++i) {
            const QJsonObject r = news->rows()[i]->record();
            if (r.value("link1_type").toString() == "u" && r.value("link1").toInt() == author) {
                about = i;
                break;
            }
        }
        QVERIFY2(about >= 0, "no news about the member just followed");
        QTRY_VERIFY_WITH_TIMEOUT(news->keeper()->isSettled(), 5000);
        shoot(QStringLiteral("news"));

        // Its left part leads back to the author, its right part to the question.
        ScrollController* c = news->scrollController();
        NewsItem* line = news->rows()[about];
        // Aims 20 above the row but not above the start of the content: if that starts at 0, a row
        // at 300 gives 280 and a row at 10 gives 0.
        c->scrollTo(QPointF(0, std::max(c->contentRect().top(), line->y() - 20)));
        QTRY_VERIFY_WITH_TIMEOUT(news->keeper()->isOnScreen(line), 5000);
        viewTap(view, line->mapToScene(QPointF(200, line->height() / 2)));
        QTRY_COMPARE_WITH_TIMEOUT(_main->pages()->currentName(), Const::PAGE_QUESTION, 5000);
        _main->pages()->pageManage(Const::PAGE_BACK);
        // Going back must show the very same page object, because `line` is one of its rows and is
        // tapped again below.
        QCOMPARE(current<NewsPage>(), news);
        viewTap(view, line->mapToScene(QPointF(20, line->height() / 2)));
        QTRY_VERIFY_WITH_TIMEOUT(current<UserPage>() && current<UserPage>()->hasReply(), 20000);
        QCOMPARE(current<UserPage>()->id(), author);
        // The site says the member follows the author now.
        QCOMPARE(current<UserPage>()->toggleFrame(), int(UserPage::FRAME_FOLLOWING));
    }
};

// The include after this is needed because the Q_OBJECT class is defined in a .cpp file and not in
// a header.
QTEST_MAIN(TestPeople)
#include "tst_people.moc"
