#include "FakeService.h"
#include "Fixtures.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "TestPictures.h"
#include "api/Api.h"
#include "feed/FeedReply.h"
#include "feed/MainPage.h"
#include "ui/ArtPart.h"
#include "ui/Layer.h"
#include "ui/LoaderCircle.h"
#include "ui/TextBox.h"

#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "feed/QuestionItem.h"
#include "feed/QuestionItemWA.h"
#include "feed/QuestionRow.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"
#include "ui/PictureCache.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"
#include "ui/ScrollThumb.h"
#include "ui/SimpleText.h"
#include "ui/SmileRegistry.h"
#include "ui/Stage.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

namespace {

// A question record in the shape the site sends (the first of a recorded feed), with the
// scenario's id, author, title and time, and no picture unless a test gives one.
QJsonObject rec(int id, int user = 5, int aid = 0) {
    QJsonObject r = Fixtures::reply("get_q_new").value("questions")[0].toObject();
    r.insert("id", id);
    r.insert("user", user);
    r.insert("title", QStringLiteral("Question %1").arg(id));
    r.insert("sql_dt", QStringLiteral("2024-02-01 10:%1:00").arg(id % 60, 2, 10, QChar('0')));
    r.insert("ava", "");
    if (aid)
        r.insert("aid", aid);
    return r;
}

QJsonArray recs(int first, int count) {
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(rec(first + i));
    return a;
}

QByteArray body(const QString& method, const QJsonObject& fields = {}) {
    QJsonObject o = fields;
    o.insert("method", method);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Records whose authors have pictures (the avatars the fake service serves or holds).
QJsonArray withAvatars(QJsonArray records) {
    for (int i = 0; i < records.size(); ++i) {
        QJsonObject r = records[i].toObject();
        r.insert("ava", QStringLiteral("ava/%1.png").arg(i));
        r.insert("answer", QStringLiteral("An answer of a few words"));
        records[i] = r;
    }
    return records;
}

QByteArray page(const QJsonValue& questions) {
    return body("get_q", {{"questions", questions}});
}

} // namespace

// The feed page inside a signed-in client against a scripted service: what it asks for, how
// it shows the replies, its pulls and taps. Feed replies are queued per method; a request
// without a queued reply gets the bare answer (no `questions`).
class TestMainPage : public QObject {
    Q_OBJECT

    SignedInClient _client;
    Main* _main = nullptr;
    FakeService* _fake = nullptr;
    QHash<QString, QList<QByteArray>> _replies;
    QList<QVariantMap> _navigations;
    bool _holdPictures = false;

    MainPage* feed() { return qobject_cast<MainPage*>(_main->pages()->currentPage()); }
    ScrollController* ctrl() { return feed()->scrollController(); }
    QList<FakeService::Request> sent(const QString& method) { return _fake->requestsFor(method); }

    // Lets the queue send what is waiting and waits for the feed's reply to be handled.
    void settle() {
        // Well short of the watchdog, which would replace the feed and hide a lost reply.
        for (int waited = 0; (feed() && feed()->isLoading()) || Api::instance()->queueLength() > 0;
             waited += Api::TICK) {
            QVERIFY2(waited < Api::WDT / 2, "the service's reply was not taken");
            Clock::advance(Api::TICK);
            QTest::qWait(5);
        }
    }
    void open(const QVariantMap& params, const QByteArray& firstReply) {
        _replies["get_q"] << firstReply;
        QVariantMap data = params;
        data.insert("page", Const::PAGE_MAIN);
        _fake->clear();
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, data));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _navigations.clear();
        QVERIFY(feed());
        settle();
    }
    // A finger past an end, as the controller reports it.
    void pull(bool pastEnd) {
        ScrollController* c = ctrl();
        QVERIFY(c->isAttached());
        const double reach = ScrollController::PULL_DISTANCE * DeviceInfo::scaleFactor + 5;
        const double y =
            pastEnd ? c->contentBounds().height() - c->viewportSize().height() + reach : -reach;
        c->scrollTo(QPointF(0, y));
        emit c->positionChanged(c->position());
    }
    void tap(const QPointF& scenePos) { sendTap(_main->scene(), scenePos); }
    // A signed-in client in a window of `size`, on its first feed.
    void startClient(const QSize& size) {
        QVERIFY(_client.start(size, SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        _fake = _client.service();
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        QVERIFY(feed());
        settle();
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, this,
                                           [this](const AppEvent& e) { _navigations << e.data(); });
    }
    // Rows that reach into the window and show nothing there: off the screen, without the
    // copy of the current orientation, or, on the screen itself, the grey ground where their
    // white background should be.
    int blankRows() {
        ScrollController* c = ctrl();
        const double top = c->position().y();
        const double height = c->viewportSize().height();
        const QImage shot = _main->view()->viewport()->grab().toImage();
        const double dpr = shot.devicePixelRatio();
        int blank = 0;
        for (BasicUIElement* e : feed()->entries()) {
            auto* row = qobject_cast<FeedRow*>(e);
            if (!row || row->y() >= top + height || row->y() + row->height() <= top)
                continue;
            if (!row->scene() || row->bitmap(DeviceInfo::aspectRatio).isNull()) {
                ++blank;
                continue;
            }
            // Near the right edge, half way down the part of the row in the window.
            const double from = std::max(row->y(), top) - row->y();
            const double to = std::min(row->y() + row->height(), top + height) - row->y();
            const QPointF p =
                row->mapToScene(QPointF(row->boundingRect().width() - 3, (from + to) / 2));
            const QPoint px = (p * dpr).toPoint();
            // A sliver of a row at the window's edge is too thin to tell by its pixels.
            if (to - from >= 4 && shot.rect().contains(px) &&
                (shot.pixel(px) & 0xFFFFFF) == MainPage::GROUND)
                ++blank;
        }
        return blank;
    }
    // Settles the rows around the window: copies made ahead of time, one a turn.
    void settleRows() {
        for (int turn = 0; turn < 400 && !feed()->keeper()->isSettled(); ++turn)
            Clock::advance(1);
    }
    ScrollThumb* thumb() {
        for (QGraphicsItem* child : feed()->childItems())
            if (auto* t = dynamic_cast<ScrollThumb*>(child))
                return t;
        return nullptr;
    }
    // The colour in the middle of a row's avatar frame on screen.
    QRgb avatarColour(const BasicUIElement* row) {
        const QImage shot = _main->view()->viewport()->grab().toImage();
        const double s = DeviceInfo::scaleFactor;
        const QPointF p = row->mapToScene(QPointF(65 * s, 65 * s)) * shot.devicePixelRatio();
        return shot.pixel(p.toPoint()) & 0xFFFFFF;
    }

    QList<int> ids() {
        QList<int> out;
        for (BasicUIElement* e : feed()->entries())
            out << (qobject_cast<FeedRow*>(e) ? qobject_cast<FeedRow*>(e)->id() : -1);
        return out;
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        _replies.clear();
        _navigations.clear();
        _holdPictures = false;
        _client.setScript([this](const FakeService::Request& r) {
            if (r.path.contains("/ava/")) {
                if (_holdPictures)
                    return FakeService::hold();
                return FakeService::Reaction{FakeService::Action::Respond,
                                             pngBytes(100, 100, Qt::red), "image/png"};
            }
            if (!_replies.value(r.method()).isEmpty())
                return FakeService::json(_replies[r.method()].takeFirst());
            return FakeService::json(FakeService::echo(r));
        });
        startClient(QSize(360, 640));
    }
    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    // What the site sends for each kind, as recorded from it: every record becomes a row of
    // its kind, in order; the answer feed's sections stand under their headings.
    void recordedPages_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("kind");
        QTest::newRow("new questions") << "get_q_new" << int(MainPage::NEW);
        QTest::newRow("polls") << "get_q_polls" << int(MainPage::OPROS);
        QTest::newRow("my answers") << "get_q_my_answers" << int(MainPage::MY_A);
        QTest::newRow("unread comments") << "get_q_unread_comments" << int(MainPage::MY_A_UNREAD);
        QTest::newRow("search without hits") << "get_q_search_nothing" << int(MainPage::SEARCH);
    }
    void recordedPages() {
        QFETCH(QString, fixture);
        QFETCH(int, kind);
        const QJsonObject reply = Fixtures::reply(fixture);
        QList<int> expected;
        auto add = [&](const QString& field) {
            for (const QJsonValue& q : reply.value(field).toArray())
                expected << q.toObject().value("id").toInt();
        };
        if (kind == MainPage::MY_A_UNREAD) {
            for (const char* section : {"best", "comment", "vote"}) {
                if (reply.contains(section)) {
                    expected << -1; // the heading
                    add(section);
                }
            }
            QVERIFY2(!expected.isEmpty(), "the recorded feed has no sections");
            expected << -1;
        }
        add("questions");
        open({{"type", kind}, {"text", "x"}}, Fixtures::replyBody(fixture));
        QCOMPARE(ids(), expected);
        QCOMPARE(feed()->emptyNotice() != nullptr, expected.isEmpty());
        for (BasicUIElement* e : feed()->entries()) {
            if (qobject_cast<FeedRow*>(e))
                QCOMPARE(qobject_cast<QuestionItemWA*>(e) != nullptr, MainPage::isAnswerKind(kind));
        }
    }

    void navigationRecordToRequest_data() {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("search");
        QTest::newRow("no type") << QVariantMap{} << "28"
                                 << "none";
        QTest::newRow("tag") << QVariantMap{{"type", 404}, {"id", 7}, {"text", "qt"}} << "404"
                             << "7";
        QTest::newRow("search") << QVariantMap{{"type", 255}, {"text", "a b"}} << "255"
                                << "a b";
        QTest::newRow("member's questions")
            << QVariantMap{{"type", "user_q_on_id"}, {"id", 9}, {"name", "Bo"}} << "user_q_on_id"
            << "9";
        QTest::newRow("member's answers")
            << QVariantMap{{"type", "user_a_on_id"}, {"id", 9}, {"name", "Bo"}} << "user_a_on_id"
            << "9";
        QTest::newRow("menu kind") << QVariantMap{{"type", 29}} << "29"
                                   << "none";
        QTest::newRow("kind with text") << QVariantMap{{"type", 401}, {"text", "x"}} << "401"
                                        << "x";
    }
    void navigationRecordToRequest() {
        QFETCH(QVariantMap, params);
        QFETCH(QString, type);
        QFETCH(QString, search);
        open(params, page(recs(1, 3)));
        const auto r = sent("get_q");
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value("from"), QStringLiteral("0"));
        QCOMPARE(r[0].value("to"), QStringLiteral("9"));
        QCOMPARE(r[0].value("type"), type);
        QCOMPARE(r[0].value("search"), search);
    }

    // The follow-on page counts every entry shown, section headings included.
    void followOnRange_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("headings");
        QTest::newRow("new questions") << 28 << page(recs(1, 25)) << 0;
        QTest::newRow("unread answers, with sections")
            << 431
            << body("get_q", {{"best", recs(100, 3)},
                              {"comment", recs(200, 3)},
                              {"vote", recs(300, 5)},
                              {"questions", recs(1, 10)}})
            << 4;
    }
    void followOnRange() {
        QFETCH(int, kind);
        QFETCH(QByteArray, reply);
        QFETCH(int, headings);
        open({{"type", kind}}, reply);
        QCOMPARE(feed()->entries().size(), 25);
        int shownHeadings = 0;
        for (BasicUIElement* e : feed()->entries())
            shownHeadings += qobject_cast<SimpleText*>(e) ? 1 : 0;
        QCOMPARE(shownHeadings, headings);
        QVERIFY(feed()->bottomHint()->isVisible());
        pull(true);
        QVERIFY(feed()->isLoading());
        settle();
        const auto r = sent("get_q");
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[1].value("from"), QStringLiteral("25"));
        QCOMPARE(r[1].value("to"), QStringLiteral("9"));
        QCOMPARE(r[1].value("type"), QString::number(kind));
    }

    void sectionsInOrderWithTheirHeadings() {
        open({{"type", 431}},
             body("get_q",
                  {{"vote", recs(300, 1)}, {"best", recs(100, 2)}, {"questions", recs(1, 10)}}));
        QStringList shown;
        for (BasicUIElement* e : feed()->entries()) {
            if (auto* h = qobject_cast<SimpleText*>(e))
                shown << h->text();
            else
                shown << QString::number(qobject_cast<FeedRow*>(e)->id());
        }
        QCOMPARE(shown.mid(0, 7), (QStringList{"w90", "100", "101", "w433", "300", "w434", "1"}));
        for (BasicUIElement* e : feed()->entries()) {
            if (qobject_cast<FeedRow*>(e))
                QVERIFY(qobject_cast<QuestionItemWA*>(e));
        }
        // No refresh in this kind: its top hint shows blank and a pull past the top is ignored.
        QCOMPARE(feed()->topHint()->text(), QStringLiteral(" "));
        pull(false);
        QVERIFY(!feed()->isLoading());
        settle();
        QCOMPARE(sent("get_new_q").size(), 0);
    }

    // Newer questions come oldest first; each goes in front, so the newest ends up on top.
    void newerQuestionsOnTop_data() {
        QTest::addColumn<QVariant>("kind");
        QTest::addColumn<int>("firstAid");
        QTest::addColumn<bool>("answerRows");
        QTest::newRow("new questions") << QVariant(28) << 0 << false;
        QTest::newRow("member's answers") << QVariant("user_a_on_id") << 77 << true;
    }
    void newerQuestionsOnTop() {
        QFETCH(QVariant, kind);
        QFETCH(int, firstAid);
        QFETCH(bool, answerRows);
        QJsonArray first = recs(2, 9);
        first.prepend(rec(1, 5, firstAid));
        open({{"type", kind}, {"id", 9}}, page(first));
        const QString topDate = rec(1).value("sql_dt").toString();
        _replies["get_new_q"] << body("get_new_q",
                                      {{"questions", QJsonArray{rec(41), rec(42), rec(43)}}});
        pull(false);
        QVERIFY(feed()->isLoading());
        settle();
        const auto r = sent("get_new_q");
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value("type"), kind.toString());
        QCOMPARE(r[0].value("search"), answerRows ? QStringLiteral("9") : QStringLiteral("none"));
        QCOMPARE(r[0].value("sqldate"), topDate);
        QCOMPARE(r[0].value("first_answer_id"), QString::number(firstAid));
        QCOMPARE(ids().mid(0, 4), (QList<int>{43, 42, 41, 1}));
        QCOMPARE(bool(qobject_cast<QuestionItemWA*>(feed()->entries()[0])), answerRows);
        QCOMPARE(bool(qobject_cast<QuestionItem*>(feed()->entries()[0])), !answerRows);
        // They took their places: opaque, stacked from the top.
        QVERIFY(qFuzzyCompare(feed()->entries()[0]->opacity(), 1.0));
        QVERIFY(feed()->entries()[1]->y() > feed()->entries()[0]->y());
    }

    void firstReplyWithoutQuestions_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("notice");
        QTest::newRow("no questions field") << body("get_q") << true;
        QTest::newRow("empty list") << page(QJsonArray()) << false;
    }
    void firstReplyWithoutQuestions() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, notice);
        open({}, reply);
        QVERIFY(feed()->entries().isEmpty());
        QCOMPARE(feed()->emptyNotice() != nullptr, notice);
        if (notice) {
            QCOMPARE(feed()->emptyNotice()->text(), QStringLiteral("w390"));
            QCOMPARE(feed()->emptyNotice()->y(), 2.0 * AppInfo::SAFE_ZONE);
        }
        QVERIFY(!feed()->topHint()->isVisible());
        QVERIFY(!feed()->bottomHint()->isVisible());
        QVERIFY(!feed()->progress()->isVisible());
    }

    void shortListCannotBePulled() {
        open({}, page(recs(1, 3)));
        QCOMPARE(feed()->entries().size(), 3);
        QVERIFY(!ctrl()->isAttached());
        QVERIFY(!feed()->topHint()->isVisible());
        QVERIFY(!feed()->bottomHint()->isVisible());
        // The room of the hidden top hint is given back.
        const double shift = feed()->topHint()->height() - AppInfo::SAFE_ZONE;
        QCOMPARE(feed()->content()->y(), -shift);
    }

    void lastPageEndsPaging() {
        open({}, page(recs(1, 10)));
        pull(true);
        settle();
        QCOMPARE(sent("get_q").size(), 2);
        // That reply had no `questions`: no more pages, but the top still refreshes.
        QVERIFY(!feed()->canPage());
        QVERIFY(!feed()->bottomHint()->isVisible());
        QVERIFY(feed()->topHint()->isVisible());
        pull(true);
        QVERIFY(!feed()->isLoading());
        settle();
        QCOMPARE(sent("get_q").size(), 2);
        pull(false);
        settle();
        QCOMPARE(sent("get_new_q").size(), 1);
        QVERIFY(!feed()->bottomHint()->isVisible());
    }

    // A finger pulling the list past an end, through the window: far enough, the page asks
    // for older or newer questions and springs back to the end of its range.
    void fingerPullPastAnEnd_data() {
        QTest::addColumn<bool>("pastEnd");
        QTest::newRow("past the end") << true;
        QTest::newRow("past the top") << false;
    }
    void fingerPullPastAnEnd() {
        QFETCH(bool, pastEnd);
        open({}, page(recs(1, 10)));
        ScrollController* c = ctrl();
        if (pastEnd)
            c->scrollToBottom();
        const QPointF from(180, pastEnd ? 500 : 100);
        viewDrag(_main->view(), from, from + QPointF(0, pastEnd ? -330 : 330), 20, 16, false);
        QVERIFY(feed()->isLoading());
        viewRelease(_main->view(), from + QPointF(0, pastEnd ? -330 : 330));
        settle();
        QCOMPARE(sent("get_q").size(), pastEnd ? 2 : 1);
        QCOMPARE(sent("get_new_q").size(), pastEnd ? 0 : 1);
        for (int ms = 0; c->isMoving() && ms < 3000; ms += 16)
            Clock::advance(16);
        const QRectF range = c->contentRect();
        const double rest = pastEnd ? range.bottom() - c->viewportSize().height() : range.top();
        QVERIFY2(std::abs(c->position().y() - rest) < 0.5,
                 qPrintable(QString::number(c->position().y())));
    }

    void noSecondRequestWhileLoading() {
        open({}, page(recs(1, 10)));
        pull(true);
        pull(true);
        pull(false);
        settle();
        QCOMPARE(sent("get_q").size(), 2);
        QCOMPARE(sent("get_new_q").size(), 0);
    }

    // 120 design points from the left edge belong to the avatar column.
    void tapOpensProfileOrQuestion_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("id");
        QTest::newRow("avatar column") << 119.0 << "user" << 5;
        QTest::newRow("beside it") << 120.0 << "ques" << 2;
    }
    void tapOpensProfileOrQuestion() {
        QFETCH(double, x);
        QFETCH(QString, page);
        QFETCH(int, id);
        open({}, ::page(recs(1, 10)));
        // Scrolled a little, so that the tap must count the scroll position.
        ctrl()->scrollTo(ctrl()->position() + QPointF(0, 40));
        const BasicUIElement* row = feed()->entries()[1];
        const double y = row->mapToScene(QPointF(0, row->height() / 2)).y();
        tap(QPointF(x * DeviceInfo::scaleFactor, y));
        QCOMPARE(_navigations.size(), 1);
        QCOMPARE(_navigations[0].value("page").toString(), page);
        QCOMPARE(_navigations[0].value("id").toInt(), id);
        QCOMPARE(_main->pages()->currentName(), page);
    }

    void tapOnHeadingOrBelowTheListDoesNothing() {
        open({{"type", 431}}, body("get_q", {{"best", recs(100, 1)}, {"questions", recs(1, 3)}}));
        const BasicUIElement* heading = feed()->entries()[0];
        QVERIFY(qobject_cast<const SimpleText*>(heading));
        tap(heading->mapToScene(QPointF(200, heading->height() / 2)));
        const BasicUIElement* last = feed()->entries().last();
        tap(last->mapToScene(QPointF(200, last->height() + 30)));
        QCOMPARE(_navigations.size(), 0);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
    }

    // Only rows near the window are in the content layer, with their copies and drawings;
    // far rows keep their heights and nothing else, and come back as the window nears.
    void onlyRowsNearTheWindowAreOnScreen() {
        open({}, page(recs(1, 60)));
        const QList<BasicUIElement*> rows = feed()->entries();
        QList<double> heights;
        for (BasicUIElement* r : rows)
            heights << r->height();
        const double window = ctrl()->viewportSize().height();
        auto gapOf = [&](const BasicUIElement* r) {
            const double top = ctrl()->position().y();
            return std::max({0.0, top - (r->y() + r->height()), r->y() - (top + window)});
        };
        auto settleCopies = [&] {
            for (int turn = 0; turn < 4 * rows.size() && !feed()->keeper()->isSettled(); ++turn)
                Clock::advance(1);
            QVERIFY(feed()->keeper()->isSettled());
        };
        auto check = [&] {
            for (int i = 0; i < rows.size(); ++i) {
                const auto* row = static_cast<const QuestionRow*>(rows[i]);
                const QByteArray at = QByteArray::number(i);
                QCOMPARE(row->height(), heights[i]);
                const double gap = gapOf(row);
                if (gap < RowKeeper::PREFETCH_DISTANCE * window) {
                    QVERIFY2(row->hasBitmaps(), at);
                    QVERIFY2(row->scene(), at);
                }
                if (gap > RowKeeper::RELEASE_DISTANCE * window) {
                    QVERIFY2(!row->scene(), at);
                    QVERIFY2(!row->drawing(), at);
                    QVERIFY2(row->bitmap(Const::PORTRAIT).isNull(), at);
                    QVERIFY2(row->bitmap(Const::LANDSCAPE).isNull(), at);
                }
            }
        };
        settleCopies();
        check();
        QVERIFY(!rows.last()->scene());
        // The content's bounds still span every row.
        QCOMPARE(ctrl()->contentBounds().bottom(),
                 feed()->bottomHint()->y() + feed()->bottomHint()->height());

        ctrl()->scrollToBottom();
        settleCopies();
        check();
        QVERIFY(rows.last()->scene());
        QVERIFY(!rows.first()->scene());
        QVERIFY(feed()->keeper()->onScreenCount() < rows.size() / 2);
    }

    // Dragging the thumb jumps the list to the top, the middle and the end: every frame
    // shows every row in the window, in the states a member drags it in.
    void thumbJumpsShowNoBlankRow_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("just opened") << "opened";
        QTest::newRow("after the next page came") << "paged";
        QTest::newRow("back from a question") << "back";
    }
    void thumbJumpsShowNoBlankRow() {
        QFETCH(QString, state);
        open({}, page(recs(1, 150)));
        MainView* view = _main->view();
        if (state == "paged") {
            _replies["get_q"] << page(recs(151, 50));
            pull(true);
            settle();
            QCOMPARE(feed()->entries().size(), 200);
        } else if (state == "back") {
            const BasicUIElement* row = feed()->entries()[1];
            viewTap(view, row->mapToScene(QPointF(200, row->height() / 2)));
            QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
            _main->pages()->pageManage(Const::PAGE_BACK);
            QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        }
        ctrl()->scrollToTop();
        settleRows();
        // A little finger movement brings the thumb onto its track.
        viewDrag(view, QPointF(180, 400), QPointF(180, 370), 6, 16);
        Clock::advance(600);
        ScrollThumb* t = thumb();
        QVERIFY(t && t->isVisible());
        const double x = t->scenePos().x();
        const double middle = _main->view()->height() / 2.0;
        viewPress(view, t->scenePos());
        const QRectF range = ctrl()->contentRect();
        const double end = range.bottom() - ctrl()->viewportSize().height();
        double y = t->scenePos().y();
        for (const double target : {middle, 5000.0, 0.0, middle}) {
            // A quick drag: a few big moves, each a jump of the list.
            for (int step = 1; step <= 4; ++step) {
                Clock::advance(16);
                viewMove(view, QPointF(x, y + (target - y) * step / 4));
                QCOMPARE(blankRows(), 0);
            }
            y = target;
            if (qEnvironmentVariableIsSet("VOPRAMO_SHOTS") && state == "opened" && target == middle)
                _main->view()->grab().save(qEnvironmentVariable("VOPRAMO_SHOTS") +
                                           "/feed_thumb_middle.png");
            if (target == 5000.0)
                QCOMPARE(ctrl()->position().y(), end);
            if (target == 0.0)
                QCOMPARE(ctrl()->position().y(), range.top());
        }
        viewRelease(view, QPointF(x, y));
        QVERIFY(ctrl()->position().y() > range.top() && ctrl()->position().y() < end);
        QCOMPARE(blankRows(), 0);
    }

    // Flicks through the whole list with a finger: at every frame of the glides every row in
    // the window shows, down to the end and back up to the top.
    void flingThroughTheWholeList() {
        open({}, page(recs(1, 200)));
        settleRows();
        MainView* view = _main->view();
        ScrollController* c = ctrl();
        const QRectF range = c->contentRect();
        const double end = range.bottom() - c->viewportSize().height();
        int frames = 0;
        for (const bool down : {true, false}) {
            for (int flick = 0; flick < 40; ++flick) {
                const double at = c->position().y();
                if (down ? at >= end - 0.5 : at <= range.top() + 0.5)
                    break;
                const QPointF from(180, down ? 500 : 150);
                viewDrag(view, from, from + QPointF(0, down ? -300 : 300), 10, 10);
                for (int ms = 0; c->isMoving() && ms < 5000; ms += 16) {
                    Clock::advance(16);
                    ++frames;
                    QCOMPARE(blankRows(), 0);
                }
            }
            QVERIFY(std::abs(c->position().y() - (down ? end : range.top())) < 0.5);
        }
        QVERIFY(frames > 100);
        QVERIFY(feed()->keeper()->onScreenCount() < 40);
    }

    // The scroll range and the thumb follow every row, those off the screen included.
    void scrollRangeAndThumbFollowAllRows() {
        open({}, page(recs(1, 200)));
        const QList<BasicUIElement*> rows = feed()->entries();
        QVERIFY(!rows.first()->scene() || !rows.last()->scene());
        const double lastBottom = rows.last()->y() + rows.last()->height();
        const QRectF range = ctrl()->contentRect();
        QCOMPARE(range.top(), feed()->topHint()->height() + AppInfo::SAFE_ZONE);
        QCOMPARE(range.bottom(), lastBottom + AppInfo::SAFE_ZONE);
        // A finger drag shows the thumb; at the end of the range it stands at its track's end.
        MainView* view = _main->view();
        viewDrag(view, QPointF(180, 400), QPointF(180, 370), 6, 16);
        Clock::advance(600);
        ScrollThumb* t = thumb();
        const double trackTop = t->y();
        ctrl()->scrollTo(QPointF(0, range.bottom() - ctrl()->viewportSize().height()));
        emit ctrl()->positionChanged(ctrl()->position());
        const double trackEnd = t->y();
        QVERIFY(trackEnd > trackTop);
        // The thumb's track is the viewport less its margins: its end lies near the bottom.
        QVERIFY(t->mapToScene(QPointF()).y() > view->height() * 0.8);
        QVERIFY(rows.last()->scene());
        QCOMPARE(blankRows(), 0);
    }

    // Taps open the row under the finger, wherever the list has been.
    void tapsOpenTheRightRowAfterScrolling_data() {
        QTest::addColumn<double>("scrolledTo"); // fraction of the range
        QTest::addColumn<bool>("backToTop");
        QTest::newRow("far down") << 0.7 << false;
        QTest::newRow("back at the top, its rows made again") << 0.9 << true;
    }
    void tapsOpenTheRightRowAfterScrolling() {
        QFETCH(double, scrolledTo);
        QFETCH(bool, backToTop);
        open({}, page(recs(1, 200)));
        const QRectF range = ctrl()->contentRect();
        const double span = range.height() - ctrl()->viewportSize().height();
        ctrl()->scrollTo(QPointF(0, range.top() + scrolledTo * span));
        emit ctrl()->positionChanged(ctrl()->position());
        settleRows();
        QVERIFY(!feed()->entries().first()->scene());
        if (backToTop) {
            ctrl()->scrollTo(QPointF(0, range.top() + 40));
            emit ctrl()->positionChanged(ctrl()->position());
            settleRows();
        }
        // The row in the middle of the window.
        const double middle = ctrl()->position().y() + ctrl()->viewportSize().height() / 2;
        const auto* row =
            qobject_cast<const FeedRow*>(feed()->entries()[feed()->keeper()->rowAt(middle)]);
        QVERIFY(row && row->scene());
        viewTap(_main->view(), row->mapToScene(QPointF(300, middle - row->y())));
        QCOMPARE(_navigations.size(), 1);
        QCOMPARE(_navigations[0].value("page").toString(), Const::PAGE_QUESTION);
        QCOMPARE(_navigations[0].value("id").toInt(), row->id());
    }

    // Fifty rows of one author: the avatar is asked for and decoded once, while the list
    // makes and gives back its rows' drawings again and again.
    void avatarOfManyRowsFetchedOnce() {
        QJsonArray records = recs(1, 50);
        for (int i = 0; i < records.size(); ++i) {
            QJsonObject r = records[i].toObject();
            r.insert("ava", "ava/same.png");
            records[i] = r;
        }
        const int decodes = PictureCache::instance()->decodes();
        open({}, page(records));
        settleRows();
        const BasicUIElement* first = feed()->entries().first();
        QTRY_COMPARE(avatarColour(first), QRgb(0xFF0000));
        ctrl()->scrollToBottom();
        emit ctrl()->positionChanged(ctrl()->position());
        settleRows();
        QVERIFY(!first->scene());
        QCOMPARE(avatarColour(feed()->entries().last()), QRgb(0xFF0000));
        ctrl()->scrollToTop();
        emit ctrl()->positionChanged(ctrl()->position());
        settleRows();
        QCOMPARE(avatarColour(first), QRgb(0xFF0000));
        int asked = 0;
        for (const FakeService::Request& r : _fake->requests())
            asked += r.path.endsWith("/ava/same.png");
        QCOMPARE(asked, 1);
        QCOMPARE(PictureCache::instance()->decodes() - decodes, 1);
    }

    // A row taken off the screen while its avatar is still coming draws the avatar when it
    // comes back: from the cache when another row kept the download going, else fetched again.
    void avatarArrivingWhileAwayShownOnReturn_data() {
        QTest::addColumn<bool>("shared");
        QTest::newRow("another row waits for the same picture") << true;
        QTest::newRow("nobody else waits") << false;
    }
    void avatarArrivingWhileAwayShownOnReturn() {
        QFETCH(bool, shared);
        _holdPictures = true;
        QJsonArray records = recs(1, 60);
        for (int i : {0, 5}) {
            QJsonObject r = records[i].toObject();
            r.insert("ava", i == 0 || shared ? "ava/a.png" : "");
            records[i] = r;
        }
        open({}, page(records));
        QTRY_COMPARE(_fake->heldCount(), 1);
        const BasicUIElement* first = feed()->entries().first();
        const BasicUIElement* sixth = feed()->entries()[5];
        // Far enough for the first row to go, not the sixth.
        const double window = ctrl()->viewportSize().height();
        ctrl()->scrollTo(
            QPointF(0, first->y() + first->height() + RowKeeper::RELEASE_DISTANCE * window + 10));
        emit ctrl()->positionChanged(ctrl()->position());
        settleRows();
        QVERIFY(!first->scene());
        QCOMPARE(sixth->scene() != nullptr, true);
        if (!shared)
            QTRY_COMPARE(_fake->heldCount(), 0); // nobody waits: the download went
        _fake->releaseHeld(pngBytes(100, 100, Qt::blue), "image/png");
        QCoreApplication::processEvents();
        _holdPictures = false;
        ctrl()->scrollToTop();
        emit ctrl()->positionChanged(ctrl()->position());
        settleRows();
        QVERIFY(first->scene());
        // Shared: it was here already. Alone: the site serves red from now on.
        QTRY_COMPARE(avatarColour(first), shared ? QRgb(0x0000FF) : QRgb(0xFF0000));
        int asked = 0;
        for (const FakeService::Request& r : _fake->requests())
            asked += r.path.endsWith("/ava/a.png");
        QCOMPARE(asked, shared ? 1 : 2);
    }

    // Smile pictures that arrive after an answer feed was laid out: every answer row is laid
    // out again with them, those off the screen too, and the list is placed anew.
    void smilesArrivingLaterReachEveryRow() {
        QJsonArray records = recs(1, 60);
        for (int i = 0; i < records.size(); ++i) {
            QJsonObject r = records[i].toObject();
            r.insert("answer", QStringLiteral("Fine :) thanks, and you? Fine too."));
            records[i] = r;
        }
        open({{"type", MainPage::MY_A}}, page(records));
        settleRows();
        QVERIFY(!SmileRegistry::arrived());
        const QList<BasicUIElement*> rows = feed()->entries();
        const double firstBefore = rows.first()->height();
        const double lastBefore = rows.last()->height();
        QVERIFY(!rows.last()->scene());

        QList<QPixmap> pictures;
        for (int i = 0; i < AppInfo::allSmile().size(); ++i) {
            QPixmap p(40, 40);
            p.fill(Qt::green);
            pictures << p;
        }
        SmileRegistry::setPictures(pictures);
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::SMILES_READY));
        QCoreApplication::sendPostedEvents();
        settleRows();
        // The leading of a text with smiles: every row is taller, each stacked on the one
        // before it.
        QVERIFY(rows.first()->height() > firstBefore);
        QCOMPARE(rows.last()->height() - lastBefore, rows.first()->height() - firstBefore);
        for (int i = 1; i < rows.size(); ++i)
            QCOMPARE(rows[i]->y(), rows[i - 1]->y() + rows[i - 1]->height() + AppInfo::SAFE_ZONE);
        const QImage copy = rows.first()->bitmap(DeviceInfo::aspectRatio).toImage();
        int green = 0;
        for (int y = 0; y < copy.height(); ++y)
            for (int x = 0; x < copy.width(); ++x)
                green += (copy.pixel(x, y) & 0xFFFFFF) == 0x00FF00;
        QVERIFY(green > 50);
        QCOMPARE(blankRows(), 0);
    }

    // In the answer feeds every picture that arrives makes the rows raise ROTATE, and the page
    // lays itself out again: the finger keeps the content all the while, and a glide goes on
    // to where it was heading.
    void picturesArrivingKeepFingerAndGlide_data() {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<bool>("backFromQuestion");
        const QVariantMap mine{{"type", MainPage::MY_A}};
        QTest::newRow("my answers") << mine << false;
        QTest::newRow("unread comments") << QVariantMap{{"type", MainPage::MY_A_UNREAD}} << false;
        QTest::newRow("a member's answers")
            << QVariantMap{{"type", MainPage::USER_A}, {"id", 9}, {"name", "Bo"}} << false;
        QTest::newRow("my answers, back from a question") << mine << true;
    }
    void picturesArrivingKeepFingerAndGlide() {
        QFETCH(QVariantMap, params);
        QFETCH(bool, backFromQuestion);
        _holdPictures = true;
        open(params, page(withAvatars(recs(1, 30))));
        QTRY_VERIFY(_fake->heldCount() >= 4);
        MainView* view = _main->view();
        if (backFromQuestion) {
            const BasicUIElement* row = feed()->entries()[1];
            viewTap(view, row->mapToScene(QPointF(200, row->height() / 2)));
            QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
            _main->pages()->pageManage(Const::PAGE_BACK);
            QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        }
        ScrollController* c = ctrl();
        QVERIFY(c->isAttached());
        int layouts = 0;
        connect(feed(), &MainPage::laidOut, this, [&layouts] { ++layouts; });
        auto picturesArrive = [&](int count) {
            const int before = layouts;
            for (int i = 0; i < count; ++i)
                _fake->releaseHeld(pngBytes(100, 100, Qt::blue), "image/png");
            QTRY_VERIFY(layouts > before);
        };

        // A slow drag upwards, the pictures arriving half way.
        const QPointF press(180, 500);
        viewPress(view, press);
        QPointF finger = press;
        auto dragBy = [&](double dy, int steps) {
            for (int i = 0; i < steps; ++i) {
                Clock::advance(16);
                finger.ry() -= dy / steps;
                viewMove(view, finger);
            }
        };
        dragBy(60, 6);
        const double y0 = c->position().y();
        const double finger0 = finger.y();
        picturesArrive(2);
        dragBy(200, 20);
        QCOMPARE(c->position().y() - y0, finger0 - finger.y());
        // Held still, then lifted: no glide.
        Clock::advance(200);
        viewRelease(view, finger);
        QVERIFY(!c->isMoving());

        // A flick; the rest of the pictures arrive while the list glides.
        viewDrag(view, press, press - QPointF(0, 200), 10, 10);
        QVERIFY(c->isMoving());
        const double heading = c->scroller()->finalPosition().y();
        Clock::advance(300);
        QVERIFY(c->isMoving());
        picturesArrive(2);
        QVERIFY(c->isMoving());
        for (int ms = 0; c->isMoving() && ms < 5000; ms += 16)
            Clock::advance(16);
        QVERIFY(std::abs(c->position().y() - heading) < 1);
    }

    // A desktop window resized in the same orientation, or turned by a resize, lays its rows
    // out at the new width, as a phone does after a turn; the scale factor stays.
    void resizedWindowLaysRowsOutAtItsWidth_data() {
        QTest::addColumn<QSize>("resized");
        QTest::addColumn<int>("kind");
        QTest::newRow("720x1280 to 540x960") << QSize(540, 960) << MainPage::NEW;
        QTest::newRow("720x1280 to 1000x700") << QSize(1000, 700) << MainPage::NEW;
        QTest::newRow("720x1280 to 800x1280, answers") << QSize(800, 1280) << MainPage::MY_A;
    }
    void resizedWindowLaysRowsOutAtItsWidth() {
        QFETCH(QSize, resized);
        QFETCH(int, kind);
        startClient(QSize(720, 1280));
        open({{"type", kind}}, page(withAvatars(recs(1, 40))));
        const double scale = DeviceInfo::scaleFactor;
        // Scrolled some way down, so that rows above and below the window are released.
        ctrl()->scrollTo(QPointF(0, 3000));
        emit ctrl()->positionChanged(ctrl()->position());
        int released = 0;
        for (BasicUIElement* e : feed()->entries())
            released += e->bitmapsReleased();
        QVERIFY(released > 0);
        _main->view()->resize(resized);
        QTRY_COMPARE(DeviceInfo::screenWidth, double(resized.width()));
        QCOMPARE(DeviceInfo::scaleFactor, scale);
        const double rowWidth = resized.width() - 2 * FeedRow::INDENT();
        const QList<BasicUIElement*> rows = feed()->entries();
        for (int i = 0; i < rows.size(); ++i) {
            const auto* row = qobject_cast<FeedRow*>(rows[i]);
            QCOMPARE(row->boundingRect().width(), rowWidth);
            if (row->hasBitmaps())
                QCOMPARE(row->bitmap(DeviceInfo::aspectRatio).deviceIndependentSize().width(),
                         rowWidth);
            if (i > 0)
                QCOMPARE(row->y(), rows[i - 1]->y() + rows[i - 1]->height() + AppInfo::SAFE_ZONE);
        }
        // Rows that come into view render at the new width too. (Announced as a move, so that
        // a layout for a late avatar keeps the list there.)
        ctrl()->scrollToBottom();
        emit ctrl()->positionChanged(ctrl()->position());
        for (int turn = 0; turn < 2 * rows.size(); ++turn)
            Clock::advance(1);
        const auto* last = qobject_cast<FeedRow*>(rows.last());
        QVERIFY(last->hasBitmaps());
        QCOMPARE(last->bitmap(DeviceInfo::aspectRatio).deviceIndependentSize().width(), rowWidth);
    }

    // A fast flick glides on for two to three screens and comes to rest within 2.5 s, the
    // same in design points whatever the window's size.
    void flickGlidesTwoToThreeScreens_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<double>("speed"); // screen points per second
        QTest::newRow("720x1280, 4000 points/s") << QSize(720, 1280) << 4000.0;
        QTest::newRow("360x640, 2000 points/s") << QSize(360, 640) << 2000.0;
    }
    void flickGlidesTwoToThreeScreens() {
        QFETCH(QSize, window);
        QFETCH(double, speed);
        startClient(window);
        open({}, page(recs(1, 80)));
        ScrollController* c = ctrl();
        const double screen = c->viewportSize().height();
        // 100 ms of finger travel upwards at `speed`, let go without slowing down.
        const QPointF from(window.width() / 2.0, window.height() * 0.8);
        viewDrag(_main->view(), from, from - QPointF(0, speed / 10), 10, 10);
        const double releasedAt = c->position().y();
        QVERIFY(c->isMoving());
        int ms = 0;
        for (; c->isMoving() && ms < 10000; ms += 16)
            Clock::advance(16);
        const double screens = (c->position().y() - releasedAt) / screen;
        QVERIFY2(screens >= 2 && screens <= 3, qPrintable(QString::number(screens)));
        QVERIFY2(ms <= 2500, qPrintable(QString::number(ms)));
        // It came to rest by itself, well before the end of the list.
        QVERIFY(c->position().y() < c->contentRect().bottom() - 2 * screen);
    }

    // One reply brings at most FeedReply::MAX_RECORDS rows, on the first page as on a later
    // one; the rest are left out (the debug trace says how many), and the member's next pull
    // asks for the page after the rows shown.
    void oneReplyBringsAtMostTheCap_data() {
        QTest::addColumn<bool>("laterPage");
        QTest::addColumn<int>("count");
        const int cap = FeedReply::MAX_RECORDS;
        QTest::newRow("first page, just under") << false << cap;
        QTest::newRow("first page, just over") << false << cap + 1;
        QTest::newRow("later page, far over") << true << 10 * cap;
    }
    void oneReplyBringsAtMostTheCap() {
        QFETCH(bool, laterPage);
        QFETCH(int, count);
        const int cap = FeedReply::MAX_RECORDS;
        QLoggingCategory::setFilterRules(QStringLiteral("vopramo.debug=true"));
        const auto quiet = qScopeGuard(
            [] { QLoggingCategory::setFilterRules(QStringLiteral("vopramo.debug=false")); });
        if (count > cap)
            QTest::ignoreMessage(QtDebugMsg,
                                 qPrintable(QStringLiteral("get_q: %1 records past the %2 of one "
                                                           "reply left out")
                                                .arg(count - cap)
                                                .arg(cap)));
        const auto pullThroughTheWindow = [this] {
            ctrl()->scrollToBottom();
            const QPointF from(180, 500);
            viewDrag(_main->view(), from, from + QPointF(0, -330), 20, 16);
            settle();
        };
        int shown = qMin(count, cap);
        if (laterPage) {
            open({}, page(recs(1, 10)));
            _replies["get_q"] << page(recs(100, count));
            pullThroughTheWindow();
            shown += 10;
        } else {
            open({}, page(recs(1, count)));
        }
        QCOMPARE(feed()->entries().size(), shown);
        QVERIFY(feed()->canPage());
        pullThroughTheWindow();
        QCOMPARE(sent("get_q").last().value("from"), QString::number(shown));
    }

    // Whatever a reply holds, the page shows what it can and keeps paging.
    void badReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("added");
        QJsonObject wrongTypes{{"id", "abc"},    {"user", QJsonArray{1}},
                               {"title", 5},     {"sql_dt", QJsonObject{}},
                               {"view", "many"}, {"aid", true}};
        QTest::newRow("questions not a list") << page("junk") << 0;
        QTest::newRow("records of wrong types")
            << page(QJsonArray{1, "x", QJsonValue(), QJsonArray{}, wrongTypes}) << 1;
        QTest::newRow("huge title")
            << page(QJsonArray{QJsonObject{{"id", 99}, {"title", QString(10000, QChar(u'й'))}}})
            << 1;
    }
    void badReplies() {
        QFETCH(QByteArray, reply);
        QFETCH(int, added);
        open({}, page(recs(1, 10)));
        _replies["get_q"] << reply;
        pull(true);
        settle();
        QCOMPARE(feed()->entries().size(), 10 + added);
        QVERIFY(feed()->canPage());
        QVERIFY(feed()->bottomHint()->isVisible());
        pull(true);
        settle();
        const auto r = sent("get_q");
        QCOMPARE(r.size(), 3);
        QCOMPARE(r[2].value("from"), QString::number(10 + added));
    }
};

QTEST_MAIN(TestMainPage)
#include "tst_mainpage.moc"
