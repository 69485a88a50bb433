/*
 * Opens the news page in a signed-in client and checks what it shows, requests and opens, with the
 * service's replies scripted by each test. A test queues a reply in _replies, open() sends the
 * page change and flush() runs until the request is answered; further replies must be queued
 * before the pull that asks for them. Delays and movement run on a virtual clock that the tests
 * step by hand, while replies and pictures arrive through the real event loop, so waiting often
 * needs both. Requests are read back through sent(), page changes through _navigations.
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
#include "people/NewsItem.h"
#include "people/NewsPage.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LoaderCircle.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"
#include "ui/TextBox.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>
#include <QtTest>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

// The method is inserted last, so it replaces a "method" among the fields. Called without fields
// it gives a reply with no "news" key at all, which is how tests say that there is nothing new.
QByteArray body(const QJsonObject& fields = {}) {
    QJsonObject o = fields;
    o.insert("method", "news");
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A news line as the site sends one: about member `n`, who asked question 1000 + n.
QJsonObject line(int n, const QJsonValue& ava = QJsonValue::Null) {
    // The minute is n % 60 padded to two digits: line(1) is stamped 10:01 and line(103) 10:43.
    // Numbers 60 apart share a stamp, so a test that tells records apart by time must not mix such
    // a pair.
    return QJsonObject{
        {"txt", QStringLiteral("<b>Member %1</b> asked a question").arg(n)},
        {"dt", QStringLiteral("01.02.2024 10:%1").arg(n % 60, 2, 10, QChar('0'))},
        {"sql_dt", QStringLiteral("2024-02-01 10:%1:00").arg(n % 60, 2, 10, QChar('0'))},
        {"ava", ava},
        {"link1", n},
        {"link1_type", "u"},
        {"link2", 1000 + n},
        {"link2_type", "q"},
        {"l2_text", ""}};
}

// The numbers run upwards in the order of the reply: lines(1, 25) holds members 1 to 25, and the
// page shows member 1 on top.
QByteArray lines(int first, int count) {
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(line(first + i));
    return body({{"news", a}});
}

} // namespace

// The news inside a signed-in client against a scripted service: the first load and its
// batches, refreshes on top, taps on both parts of a row, replies of every shape, with drags
// and taps through the window.
class TestNewsPage : public QObject {
    Q_OBJECT

    SignedInClient _client;
    // Both pointers are borrowed from _client and taken anew by start(); they must not be used
    // once the client has been stopped.
    Main* _main = nullptr;
    FakeService* _fake = nullptr;
    // Taken from the front, one for each news request. When it is empty the script falls through
    // to its echo reply.
    QList<QByteArray> _replies;
    // The data of each page change since the last clear. The listener also hears the change that
    // opens the news, so open() clears the list before the test goes on.
    QList<QVariantMap> _navigations;
    // Read at the moment a picture is requested, so a test has to set it before open().
    bool _holdPictures = false;

    // Null when the current page is of another class, which is what makes QVERIFY(page()) a test
    // that the news is open.
    NewsPage* page() { return qobject_cast<NewsPage*>(_main->pages()->currentPage()); }
    ScrollController* ctrl() { return page()->scrollController(); }
    QList<FakeService::Request> sent() { return _fake->requestsFor("news"); }

    // Each turn steps the virtual clock by one TICK, then gives the real event loop 5 ms to carry
    // the reply. The limit counts virtual time and stays at half of WDT. A failure here returns
    // from flush() only: the calling test is marked as failed but runs on.
    void flush() {
        for (int waited = 0; Api::instance()->queueLength() > 0 || Api::instance()->inFlight();
             waited += Api::TICK) {
            QVERIFY2(waited < Api::WDT / 2, "the service's reply was not taken");
            Clock::advance(Api::TICK);
            QTest::qWait(5);
        }
    }
    // Stops the running client first, so a test may call it again for another window size after
    // init() has started one. The word ids replace the texts, which is why the tests expect titles
    // such as w1 and w419.
    void start(const QSize& window) {
        _client.stop();
        QVERIFY(_client.start(window, SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        _fake = _client.service();
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, this,
                                           [this](const AppEvent& e) { _navigations << e.data(); });
    }
    // The reply has to be queued before the page change that leads to the request. Clearing the
    // service's record first makes sent() count from this opening.
    void open(const QByteArray& first) {
        _replies << first;
        _fake->clear();
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_NEWS}}));
        QVERIFY(page());
        flush();
        _navigations.clear();
    }
    // The position a finger's pull reports: past the end or past the top.
    void pull(bool pastEnd) {
        ScrollController* c = ctrl();
        // The 5 on top of the scaled distance puts the position clearly past the threshold and not
        // right on it.
        const double reach = ScrollController::PULL_DISTANCE * DeviceInfo::scaleFactor + 5;
        // Past the end of the content, or of the range for content shorter than the window.
        const double bottom = page()->bottomHint()->y() + page()->bottomHint()->height();
        // If the bottom hint ended at 1500 in a viewport 600 high, the end would be 900. If it
        // ended at 300, the difference would be -300, and the top of the content range is used in
        // its place.
        const double end = std::max(bottom - c->viewportSize().height(), c->contentRect().top());
        const double y = pastEnd ? end + reach : -reach;
        c->scrollTo(QPointF(0, y));
        // Announced by hand with the position the controller really holds; the tests look at
        // isLoading() straight after the call.
        emit c->positionChanged(c->position());
    }
    // Reads the member number that line() put in link1, from the top row down. A link1 that is no
    // number counts as 0.
    QList<int> shownIds() {
        QList<int> ids;
        for (const NewsItem* row : page()->rows())
            ids << row->record().value("link1").toInt();
        return ids;
    }
    static QList<int> range(int first, int last) {
        QList<int> out;
        for (int i = first; i <= last; ++i)
            out << i;
        return out;
    }
    // Gives up without a failure after 400 virtual milliseconds, so the caller's own checks must
    // notice rows that never settled. It goes through page() and therefore works only while the
    // news is the current page.
    void settleRows() {
        for (int turn = 0; turn < 400 && !page()->keeper()->isSettled(); ++turn)
            Clock::advance(1);
    }

private slots:
    // Runs once before the first init(), so the client is started with the virtual clock and the
    // fonts already in place.
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        _replies.clear();
        _navigations.clear();
        _holdPictures = false;
        // The first match wins, so a held picture must be tested for before the one that is
        // answered. The script reads the members at each request, which lets a test change them
        // after the client has started.
        _client.setScript([this](const FakeService::Request& r) {
            if (r.path.contains("/ava/") && _holdPictures)
                return FakeService::hold();
            // One flat colour in a lossless format: the avatar tests can compare a single pixel
            // with 0x20C040 exactly.
            if (r.path.contains("/ava/"))
                return FakeService::Reaction{FakeService::Action::Respond,
                                             pngBytes(100, 100, QColor(0x20, 0xC0, 0x40)),
                                             "image/png"};
            if (r.method() == "news" && !_replies.isEmpty())
                return FakeService::json(_replies.takeFirst());
            return FakeService::json(FakeService::echo(r));
        });
        start(QSize(360, 640));
    }
    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    // 25 records: rows 1 to 10 at once, 11 to 21 half a second after a pull past the end,
    // then 22 to 25, then nothing more.
    void batches() {
        open(lines(1, 25));
        QCOMPARE(_main->header()->title(), QStringLiteral("w1"));
        QCOMPARE(sent().size(), 1);
        // The first load names no time. Only a refresh sends "dt", the stamp of the top record.
        QVERIFY(!sent()[0].has("dt"));
        QCOMPARE(page()->allNews().size(), 25);
        QCOMPARE(shownIds(), range(1, 10));
        QVERIFY(page()->topHint()->isVisible());
        QVERIFY(page()->bottomHint()->isVisible());
        QCOMPARE(page()->topHint()->text(), QStringLiteral("w419"));
        QCOMPARE(page()->bottomHint()->text(), QStringLiteral("w418"));

        pull(true);
        QVERIFY(page()->isLoading());
        QVERIFY(page()->progress()->isVisible());
        // Stopping one millisecond short and then adding the last one pins the delay from both
        // sides: still 10 rows before, 21 after.
        Clock::advance(NewsPage::BATCH_DELAY_MS - 1);
        QCOMPARE(page()->rows().size(), 10);
        // A second pull while the batch waits adds nothing of its own.
        pull(true);
        Clock::advance(1);
        QCOMPARE(shownIds(), range(1, 21));
        QVERIFY(!page()->progress()->isVisible());
        QVERIFY(!page()->isLoading());

        pull(true);
        Clock::advance(NewsPage::BATCH_DELAY_MS);
        QCOMPARE(shownIds(), range(1, 25));
        // All 25 records have a row by now, so this pull must start neither a batch nor a request.
        pull(true);
        QVERIFY(!page()->isLoading());
        Clock::advance(NewsPage::BATCH_DELAY_MS);
        QCOMPARE(page()->rows().size(), 25);
        // Everything came from the first reply.
        QCOMPARE(sent().size(), 1);
    }

    // The rows stack: SAFE_ZONE apart, the first three SAFE_ZONE and the top hint below the
    // top, each at its INDENT; the bottom hint under the last.
    void layout() {
        open(lines(1, 4));
        const double hint = page()->topHint()->height();
        double y = 3 * SAFE + hint;
        for (const NewsItem* row : page()->rows()) {
            QCOMPARE(row->x(), double(row->INDENT()));
            QCOMPARE(row->y(), y);
            y += row->height() + SAFE;
        }
        // After the loop y already includes the gap below the last row, which is just where the
        // bottom hint belongs.
        QCOMPARE(page()->bottomHint()->y(), y);
        // The hints lie outside the scroll range.
        QCOMPARE(ctrl()->contentRect().top(), hint + SAFE);
    }

    // A few records never page; a finger dragging the list down past its top refreshes.
    void fewRecordsStillRefresh() {
        open(lines(1, 5));
        pull(true);
        QVERIFY(!page()->isLoading());
        Clock::advance(NewsPage::BATCH_DELAY_MS);
        QCOMPARE(page()->rows().size(), 5);
        _fake->clear();
        _replies << body();
        const QPointF from(180, 200);
        // Back at rest, as after the spring-back of a finger's pull.
        ctrl()->scrollToTop();
        // The finger stays down here and is lifted by viewRelease() at the same point, so the
        // check between them shows that loading starts during the drag.
        viewDrag(_main->view(), from, from + QPointF(0, 380), 20, 16, false);
        QVERIFY(page()->isLoading());
        viewRelease(_main->view(), from + QPointF(0, 380));
        flush();
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent()[0].value("dt"), line(1).value("sql_dt").toString());
        // A reply without news changes nothing, and the next pull may refresh again.
        QCOMPARE(page()->rows().size(), 5);
        QVERIFY(!page()->isLoading());
        // Steps the clock a frame at a time until the list rests, so that the next pull starts
        // from a still list. The 3000 ms bound keeps a list that never rests from hanging the
        // test.
        for (int ms = 0; ctrl()->isMoving() && ms < 3000; ms += 16)
            Clock::advance(16);
        pull(false);
        QVERIFY(page()->isLoading());
    }

    // A finger dragging the list up past its end brings the next batch.
    void dragPastTheEnd() {
        open(lines(1, 25));
        ScrollController* c = ctrl();
        // One drag moves 410 pixels, which may not reach the end of ten rows, so up to six are
        // made. Both loops stop once loading begins, before the batch delay can run out unnoticed.
        for (int i = 0; i < 6 && !page()->isLoading(); ++i) {
            viewDrag(_main->view(), QPointF(180, 560), QPointF(180, 150), 12, 16);
            for (int ms = 0; c->isMoving() && !page()->isLoading() && ms < 3000; ms += 16)
                Clock::advance(16);
        }
        QVERIFY(page()->isLoading());
        for (int ms = 0; ms < NewsPage::BATCH_DELAY_MS + 16 * 100; ms += 16)
            Clock::advance(16);
        QCOMPARE(page()->rows().size(), 21);
    }

    // The news as the side menu opens it, and its rows take taps.
    void openedFromTheMenu() {
        // Queued by hand because the menu entry, not open(), makes the page change here.
        _replies << lines(1, 12);
        _main->showMenu(false);
        ArtPart* entry = _main->menu()->cont()->part("btn_news");
        QVERIFY(entry);
        viewTap(_main->view(), entry->mapToScene(entry->contentRect()).boundingRect().center());
        QVERIFY(page());
        QCOMPARE(_main->header()->title(), QStringLiteral("w1"));
        flush();
        QCOMPARE(page()->rows().size(), NewsPage::NEWS_ON_PAGE);
        settleRows();
        _navigations.clear();
        const NewsItem* row = page()->rows()[2];
        viewTap(_main->view(), row->mapToScene(QPointF(20, row->height() / 2)));
        QCOMPARE(_navigations.size(), 1);
        // The third row holds member 3, and a tap at x = 20 falls in the left part, which follows
        // link1.
        QCOMPARE(_navigations[0].value("id").toInt(), 3);
    }

    // A refresh puts the reply's records on top, its last first; the next refresh names it.
    void refreshOrder() {
        open(lines(1, 3));
        _replies << body({{"news", QJsonArray{line(101), line(102), line(103)}}});
        _fake->clear();
        pull(false);
        QVERIFY(page()->isLoading());
        QVERIFY(page()->progress()->isVisible());
        flush();
        // Each record of the reply goes above the one before it: 101, then 102, then 103 on top.
        // The next refresh must therefore send 103's stamp, 10:43, where this one sent 10:01.
        QCOMPARE(shownIds(), (QList<int>{103, 102, 101, 1, 2, 3}));
        QCOMPARE(page()->allNews().size(), 6);
        QCOMPARE(page()->allNews().at(0).toObject().value("link1").toInt(), 103);
        QVERIFY(!page()->isLoading());
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent()[0].value("dt"), line(1).value("sql_dt").toString());
        for (int ms = 0; ctrl()->isMoving() && ms < 3000; ms += 16)
            Clock::advance(16);
        _fake->clear();
        pull(false);
        flush();
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent()[0].value("dt"), line(103).value("sql_dt").toString());
    }

    // A refresh of more than MAX_REFRESH records takes the oldest of them, next to the rows
    // shown; the next refresh asks for what follows.
    void bigRefresh() {
        open(lines(1, 3));
        QJsonArray newer;
        for (int i = 0; i < NewsPage::MAX_REFRESH + 50; ++i)
            newer.append(line(500 + i));
        _replies << body({{"news", newer}});
        pull(false);
        flush();
        QCOMPARE(page()->rows().size(), NewsPage::MAX_REFRESH + 3);
        // Were MAX_REFRESH 100, the reply would hold 500 to 649 and the page would take 500 to
        // 599. Record 599 is then on top, old record 1 sits at index 100, and asking from 599's
        // time leaves 600 to 649 for the next refresh.
        const int top = 500 + NewsPage::MAX_REFRESH - 1;
        QCOMPARE(page()->rows().first()->record().value("link1").toInt(), top);
        QCOMPARE(page()->rows().at(NewsPage::MAX_REFRESH)->record().value("link1").toInt(), 1);
        for (int ms = 0; ctrl()->isMoving() && ms < 3000; ms += 16)
            Clock::advance(16);
        _fake->clear();
        pull(false);
        flush();
        QCOMPARE(sent().size(), 1);
        QCOMPARE(sent()[0].value("dt"), line(top).value("sql_dt").toString());
    }

    // Nothing at first: word 417 alone, no hints and no refresh, also after a turn.
    void emptyFirstReply_data() {
        // No key, no entries, a record where a list belongs, and a list without a single record:
        // all four must end in the same empty page.
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("no news") << body();
        QTest::newRow("empty list") << body({{"news", QJsonArray()}});
        QTest::newRow("news is a record") << body({{"news", QJsonObject{{"txt", "x"}}}});
        QTest::newRow("only broken records")
            << body({{"news", QJsonArray{1, "a", QJsonValue::Null}}});
    }
    void emptyFirstReply() {
        QFETCH(QByteArray, reply);
        open(reply);
        QVERIFY(page()->emptyNotice());
        QCOMPARE(page()->emptyNotice()->text(), QStringLiteral("w417"));
        QVERIFY(!page()->topHint()->isVisible());
        QVERIFY(!page()->bottomHint()->isVisible());
        QVERIFY(!page()->progress()->isVisible());
        _main->view()->resize(640, 360);
        // The resize takes effect through the event loop, so the new orientation is waited for.
        QTRY_VERIFY(!DeviceInfo::isPortrait());
        QVERIFY(page()->emptyNotice()->isVisible());
        QVERIFY(!page()->topHint()->isVisible());
        _fake->clear();
        viewDrag(_main->view(), QPointF(180, 100), QPointF(180, 340), 20, 16);
        QVERIFY(!page()->isLoading());
        QCOMPARE(Api::instance()->queueLength(), 0);
        viewTap(_main->view(), QPointF(30, 150));
        QVERIFY(_navigations.isEmpty());
    }

    // A tap left of 120 × scale follows link1, further right link2, by its kind.
    void taps_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("left");
        QTest::addColumn<QVariantMap>("opens");
        // An empty map means that the tap must open nothing and the news stays current.
        const QVariantMap none;
        QTest::newRow("left, member") << "u" << true << QVariantMap{{"page", "user"}, {"id", 5}};
        QTest::newRow("right, member") << "u" << false << QVariantMap{{"page", "user"}, {"id", 6}};
        QTest::newRow("left, question") << "q" << true << QVariantMap{{"page", "ques"}, {"id", 5}};
        QTest::newRow("right, question")
            << "q" << false << QVariantMap{{"page", "ques"}, {"id", 6}};
        QTest::newRow("left, tag")
            << "t" << true
            << QVariantMap{{"page", "main"}, {"type", 404}, {"id", 5}, {"text", "qt"}};
        QTest::newRow("right, tag")
            << "t" << false
            << QVariantMap{{"page", "main"}, {"type", 404}, {"id", 6}, {"text", "qt"}};
        QTest::newRow("unknown kind") << "x" << true << none;
        QTest::newRow("no kind") << "" << false << none;
        QTest::newRow("upper case") << "U" << true << none;
    }
    void taps() {
        QFETCH(QString, kind);
        QFETCH(bool, left);
        QFETCH(QVariantMap, opens);
        QJsonObject r = line(1);
        r.insert("link1", 5);
        // link1 is a number and link2 a string on purpose: either form has to give the id.
        r.insert("link2", "6");
        r.insert("link1_type", kind);
        r.insert("link2_type", kind);
        r.insert("l2_text", "qt");
        open(body({{"news", QJsonArray{r, line(2)}}}));
        const NewsItem* row = page()->rows()[0];
        const double s = DeviceInfo::scaleFactor;
        // Whole screen points, as a finger's touch arrives.
        const double x = left ? std::floor(119 * s) - 1 : std::ceil(120 * s) + 1;
        viewTap(_main->view(), row->mapToScene(QPointF(x - row->x(), row->height() / 2)));
        if (opens.isEmpty()) {
            QVERIFY(_navigations.isEmpty());
            QCOMPARE(_main->pages()->currentName(), Const::PAGE_NEWS);
            return;
        }
        QCOMPARE(_navigations.size(), 1);
        // Only the expected keys are compared, and as text, so an id of 5 and one of "5" are
        // equal.
        for (auto it = opens.begin(); it != opens.end(); ++it)
            QCOMPARE(_navigations[0].value(it.key()).toString(), it.value().toString());
        QCOMPARE(_main->pages()->currentName(), opens.value("page").toString());
    }

    // A tap between two rows, or after a batch and a refresh, lands where the finger is.
    void tapsAfterBatchAndRefresh() {
        open(lines(1, 25));
        pull(true);
        Clock::advance(NewsPage::BATCH_DELAY_MS);
        _replies << body({{"news", QJsonArray{line(90)}}});
        pull(false);
        flush();
        for (int ms = 0; ctrl()->isMoving() && ms < 3000; ms += 16)
            Clock::advance(16);
        settleRows();
        const NewsItem* row = page()->rows()[1];
        // Record 90 went on top of the 21 rows, which moves record 1 to index 1; its right part
        // leads to 1001.
        QCOMPARE(row->record().value("link1").toInt(), 1);
        viewTap(_main->view(), row->mapToScene(QPointF(200, row->height() / 2)));
        QCOMPARE(_navigations.size(), 1);
        QCOMPARE(_navigations[0].value("id").toInt(), 1001);
        // Between the first two rows: nothing.
        _main->pages()->pageManage(Const::PAGE_BACK);
        QVERIFY(page());
        _navigations.clear();
        const NewsItem* top = page()->rows()[0];
        viewTap(_main->view(), top->mapToScene(QPointF(200, top->height() + SAFE / 2)));
        QVERIFY(_navigations.isEmpty());
    }

    // A line without an avatar starts its text at the margin.
    void avatar_data() {
        QTest::addColumn<QJsonValue>("ava");
        QTest::addColumn<bool>("shown");
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("blank") << QJsonValue("  ") << false;
        QTest::newRow("an address") << QJsonValue("ava/3.png") << true;
    }
    void avatar() {
        QFETCH(QJsonValue, ava);
        QFETCH(bool, shown);
        QJsonObject r = line(3, ava);
        if (ava.isUndefined())
            r.remove("ava");
        open(body({{"news", QJsonArray{r}}}));
        NewsItem* row = page()->rows()[0];
        settleRows();
        QCOMPARE(row->hasAvatar(), shown);
        QVERIFY(row->titleBox());
        QCOMPARE(row->titleBox()->x(), shown ? NewsItem::TITLE_X : SAFE);
        if (shown) {
            // Tried again until the picture has arrived in real time; each try also steps the
            // virtual clock to let the row redraw. The mask drops the alpha byte.
            auto avatarShown = [&] {
                settleRows();
                const QImage copy = row->bitmap(DeviceInfo::aspectRatio).toImage();
                const double s = DeviceInfo::scaleFactor * copy.devicePixelRatio();
                return !copy.isNull() &&
                       (copy.pixel(QPointF(65 * s, 65 * s).toPoint()) & 0xFFFFFF) == 0x20C040;
            };
            QTRY_VERIFY_WITH_TIMEOUT(avatarShown(), 5000);
        }
    }

    // Avatars that arrive while the news is hidden behind a profile are there on the way back.
    void avatarsArriveWhileHidden() {
        _holdPictures = true;
        QJsonArray a;
        for (int i = 0; i < 4; ++i)
            a.append(line(i + 1, QStringLiteral("ava/%1.png").arg(i)));
        open(body({{"news", a}}));
        settleRows();
        NewsPage* news = page();
        NewsItem* row = news->rows()[1];
        QTRY_VERIFY(_fake->heldCount() >= 2);
        viewTap(_main->view(), row->mapToScene(QPointF(20, row->height() / 2)));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_USER);
        QVERIFY(!news->isVisible());
        while (_fake->heldCount() > 0)
            _fake->releaseHeld(pngBytes(100, 100, QColor(0x20, 0xC0, 0x40)), "image/png");
        QSignalSpy shown(row, &DrawnRow::avatarShown);
        QVERIFY(shown.wait(5000));
        // settleRows() cannot serve here: the profile is the current page, so page() is null. The
        // kept pointer reaches the hidden page's keeper.
        for (int turn = 0; turn < 400 && !news->keeper()->isSettled(); ++turn)
            Clock::advance(1);
        _main->pages()->pageManage(Const::PAGE_BACK);
        QCOMPARE(page(), news);
        auto avatarShown = [&] {
            settleRows();
            // Grabs the window and not the row's own bitmap, to prove that the avatar is really on
            // the screen after the return.
            const QImage shot = _main->view()->viewport()->grab().toImage();
            const double s = DeviceInfo::scaleFactor;
            const QPoint px =
                (row->mapToScene(QPointF(65 * s, 65 * s)) * shot.devicePixelRatio()).toPoint();
            return (shot.pixel(px) & 0xFFFFFF) == 0x20C040;
        };
        QTRY_VERIFY_WITH_TIMEOUT(avatarShown(), 5000);
    }

    // The site's text is cut to what a row can show; fields of the wrong type read as empty.
    void hostileRecords() {
        QJsonObject huge = line(1);
        huge.insert("txt", QString(200000, QChar('w')) + "<b>");
        QJsonObject deep = line(2);
        deep.insert("txt", QString("<div>").repeated(3000) + "deep");
        QJsonObject wrong{{"txt", 5},     {"dt", QJsonArray{}},          {"ava", 7},
                          {"link1", "x"}, {"link1_type", QJsonObject{}}, {"sql_dt", 3}};
        open(body({{"news", QJsonArray{huge, deep, wrong}}}));
        QCOMPARE(page()->rows().size(), 3);
        settleRows();
        for (NewsItem* row : page()->rows())
            QVERIFY(row->height() > 0);
        NewsItem* first = page()->rows()[0];
        QVERIFY(first->titleBox());
        // The two extra characters leave room for the ellipsis and for the paragraph end that a
        // QTextDocument always counts.
        QVERIFY(first->titleBox()->document()->characterCount() <= NewsItem::MAX_TEXT_CHARS + 2);
        QVERIFY(first->titleBox()->toPlainText().endsWith(QStringLiteral("…")));
        QVERIFY(first->height() < 4000);
        viewTap(_main->view(), page()->rows()[2]->mapToScene(QPointF(20, 20)));
        QVERIFY(_navigations.isEmpty());
    }

    // A reply of more records than any page holds keeps MAX_RECORDS of them, at once.
    void tooManyRecords() {
        QJsonArray a;
        QJsonObject r = line(1);
        // The same record over and over: equal records are not merged, so only the cap can bring
        // the number down.
        for (int i = 0; i < NewsPage::MAX_RECORDS + 500; ++i)
            a.append(r);
        open(body({{"news", a}}));
        QCOMPARE(page()->allNews().size(), NewsPage::MAX_RECORDS);
        QCOMPARE(page()->rows().size(), NewsPage::NEWS_ON_PAGE);
    }

    // The news as a member sees it (saved under $VOPRAMO_SHOTS when set).
    void looks_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("portrait") << QSize(360, 640);
        QTest::newRow("landscape") << QSize(640, 360);
    }
    void looks() {
        QFETCH(QSize, window);
        // Replaces the client that init() started in portrait with one of the row's window size.
        start(window);
        QJsonArray a;
        for (int i = 0; i < 12; ++i) {
            QJsonObject r =
                line(i + 1, i % 3 == 2 ? QJsonValue::Null
                                       : QJsonValue(QStringLiteral("ava/%1.png").arg(i)));
            // Rows 3, 6, 9 and 12 have no avatar and link to a tag, so one picture shows both
            // kinds of row.
            if (i % 3 == 2) {
                r.insert("txt", "New question in the tag <b>qt</b>: how to draw a scene?");
                r.insert("link1_type", "t");
            }
            a.append(r);
        }
        open(body({{"news", a}}));
        QTest::qWait(200);
        settleRows();
        const QString dir = qEnvironmentVariable("VOPRAMO_SHOTS");
        if (!dir.isEmpty())
            _main->view()->viewport()->grab().save(
                QStringLiteral("%1/people-news-%2.png")
                    .arg(dir, window.width() > window.height() ? "landscape" : "portrait"));
        // The picture is for people to look at; the test itself only asks that some rows are on
        // screen.
        QVERIFY(page()->keeper()->onScreenCount() > 0);
    }
};

QTEST_MAIN(TestNewsPage)
#include "tst_newspage.moc"
