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
#include "feed/QuestionItemWA.h"
#include "platform/DeviceId.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"
#include "ui/Stage.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// The feed of new questions of the real client, signed in as the demo device, against the
// real site through a recording relay: paging, refreshing and taps with a finger on the
// screen, in real time; and the feeds of one tag or one member as the page manager opens them.
class TestFeed : public QObject {
    Q_OBJECT

    RelayedSite _live;
    FakeService* _relay = nullptr;
    std::unique_ptr<Main> _main;

    MainPage* feed() { return qobject_cast<MainPage*>(_main->pages()->currentPage()); }
    ScrollController* ctrl() { return feed()->scrollController(); }

    void mouse(QEvent::Type type, const QPointF& p) { sendMouse(_main->scene(), type, p); }
    // The site's own database, read beside the running site, for what a feed must show.
    QSqlQuery siteQuery(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("site-read")));
        query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!query.exec())
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        return query;
    }
    // A finger drag of `dy` screen points from the middle of the list, held still before
    // the release so that it carries no speed.
    void drag(double dy) {
        const QPointF from(DeviceInfo::screenWidth / 2,
                           AppInfo::hdrHeight() +
                               (DeviceInfo::screenHeight - AppInfo::hdrHeight()) / 2 - dy / 2);
        mouse(QEvent::GraphicsSceneMousePress, from);
        for (int i = 1; i <= 20; ++i) {
            QTest::qWait(16);
            mouse(QEvent::GraphicsSceneMouseMove, from + QPointF(0, dy * i / 20));
        }
        QTest::qWait(200);
        mouse(QEvent::GraphicsSceneMouseRelease, from + QPointF(0, dy));
    }
    void waitLoaded() {
        QTRY_VERIFY_WITH_TIMEOUT(feed() && !feed()->isLoading(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!ctrl()->isMoving(), 5000);
    }
    void tapRow(int index, double designX) {
        const BasicUIElement* row = feed()->entries().at(index);
        const QPointF p(designX * DeviceInfo::scaleFactor,
                        row->mapToScene(QPointF(0, row->height() / 2)).y());
        mouse(QEvent::GraphicsSceneMousePress, p);
        mouse(QEvent::GraphicsSceneMouseRelease, p);
    }

private slots:
    void initTestCase() {
        Fonts::install();
        QVERIFY2(_live.start(), qPrintable(_live.error()));
        _relay = _live.relay();
    }
    void init() {
        _main = _live.openClient();
        QVERIFY(_main);
        waitLoaded();
    }
    void cleanup() { _main.reset(); }
    void cleanupTestCase() { _live.stop(); }

    void pagesAndRefreshes() {
        QCOMPARE(feed()->entries().size(), MainPage::Q_ON_PAGE);
        QVERIFY(ctrl()->isAttached());
        QVERIFY(feed()->bottomHint()->isVisible());
        const auto first = _relay->requestsFor(QStringLiteral("get_q"));
        QCOMPARE(first.size(), 1);
        QCOMPARE(first[0].value("type"), QStringLiteral("28"));

        // Up past the end: the next ten.
        ctrl()->scrollToBottom();
        drag(-400);
        QTRY_COMPARE_WITH_TIMEOUT(_relay->requestsFor(QStringLiteral("get_q")).size(), 2, 10000);
        const auto next = _relay->requestsFor(QStringLiteral("get_q")).at(1);
        QCOMPARE(next.value("from"), QStringLiteral("10"));
        QCOMPARE(next.value("to"), QStringLiteral("9"));
        waitLoaded();
        QCOMPARE(feed()->entries().size(), 2 * MainPage::Q_ON_PAGE);
        // The new rows are distinct questions, below the old ones.
        QSet<int> ids;
        for (BasicUIElement* e : feed()->entries())
            ids.insert(qobject_cast<FeedRow*>(e)->id());
        QCOMPARE(ids.size(), 2 * MainPage::Q_ON_PAGE);

        // Down past the top: newer than the top row.
        const QString topDate = qobject_cast<FeedRow*>(feed()->entries().first())->sql_date();
        ctrl()->scrollToTop();
        drag(400);
        QTRY_COMPARE_WITH_TIMEOUT(_relay->requestsFor(QStringLiteral("get_new_q")).size(), 1,
                                  10000);
        const auto newer = _relay->requestsFor(QStringLiteral("get_new_q")).at(0);
        QCOMPARE(newer.value("type"), QStringLiteral("28"));
        QCOMPARE(newer.value("search"), QStringLiteral("none"));
        QCOMPARE(newer.value("sqldate"), topDate);
        waitLoaded();
        QCOMPARE(feed()->entries().size(), 2 * MainPage::Q_ON_PAGE);
    }

    // The feeds about one tag or one member, opened the way the tag browser, the news and a
    // profile open them: their rows are that tag's or that member's, newest first, and a tap
    // on a row opens its question.
    void idFeedsShowTheirRows_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("picker"); // SQL: the id and name of the feed's subject
        QTest::addColumn<QString>("rows");   // SQL with the id bound: question id, answer id
        QTest::addColumn<int>("titleWord");
        QTest::addColumn<QString>("nameField");
        QTest::newRow("tag")
            << "404"
            << "SELECT t.tag_id, g.name FROM question_tags t JOIN tags g ON g.id = t.tag_id"
               " GROUP BY t.tag_id ORDER BY COUNT(*) DESC, t.tag_id LIMIT 1"
            << "SELECT q.id, 0 FROM questions q JOIN question_tags t ON t.question_id = q.id"
               " WHERE t.tag_id = ? ORDER BY q.created DESC, q.id DESC LIMIT 10"
            << 404 << "text";
        QTest::newRow("member's questions")
            << "user_q_on_id"
            << "SELECT m.id, m.name FROM members m JOIN questions q ON q.member_id = m.id"
               " WHERE m.id <> 1 GROUP BY m.id ORDER BY COUNT(*) DESC, m.id LIMIT 1"
            << "SELECT q.id, 0 FROM questions q WHERE q.member_id = ?"
               " ORDER BY q.created DESC, q.id DESC LIMIT 10"
            << 107 << "name";
        QTest::newRow("member's answers")
            << "user_a_on_id"
            << "SELECT m.id, m.name FROM members m JOIN answers a ON a.member_id = m.id"
               " WHERE m.id <> 1 AND a.parent_id IS NULL GROUP BY m.id"
               " ORDER BY COUNT(*) DESC, m.id LIMIT 1"
            << "SELECT a.question_id, a.id FROM answers a WHERE a.member_id = ? AND"
               " a.parent_id IS NULL ORDER BY a.created DESC, a.id DESC LIMIT 10"
            << 11 << "name";
    }
    void idFeedsShowTheirRows() {
        QFETCH(QString, type);
        QFETCH(QString, picker);
        QFETCH(QString, rows);
        QFETCH(int, titleWord);
        QFETCH(QString, nameField);
        QSqlQuery subject = siteQuery(picker);
        QVERIFY(subject.next());
        const qint64 id = subject.value(0).toLongLong();
        const QString name = subject.value(1).toString();
        QList<QPair<qint64, qint64>> want;
        for (QSqlQuery q = siteQuery(rows, {id}); q.next();)
            want << qMakePair(q.value(0).toLongLong(), q.value(1).toLongLong());
        QCOMPARE(want.size(), MainPage::Q_ON_PAGE);

        _relay->clear();
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_MAIN},
                                             {QStringLiteral("type"), type},
                                             {QStringLiteral("id"), id},
                                             {nameField, name}}));
        QCOMPARE(_main->headerTitle(), AppInfo::word(titleWord) + QStringLiteral(": ") + name);
        waitLoaded();
        const auto asked = _relay->requestsFor(QStringLiteral("get_q"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].value("type"), type);
        QCOMPARE(asked[0].value("search"), QString::number(id));

        QList<QPair<qint64, qint64>> shown;
        for (BasicUIElement* e : feed()->entries()) {
            auto* row = qobject_cast<FeedRow*>(e);
            QVERIFY(row);
            QCOMPARE(qobject_cast<QuestionItemWA*>(row) != nullptr, type == u"user_a_on_id");
            shown << qMakePair(qint64(row->id()), qint64(row->answer_id()));
        }
        QCOMPARE(shown, want);

        // A finger on the second row's title opens that question.
        const BasicUIElement* row = feed()->entries().at(1);
        viewTap(_main->view(), QPointF(400 * DeviceInfo::scaleFactor,
                                       row->mapToScene(QPointF(0, row->height() / 2)).y()));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
    }

    void tapsOpenQuestionAndProfile_data() {
        QTest::addColumn<double>("designX");
        QTest::addColumn<QString>("page");
        QTest::newRow("on the title") << 400.0 << Const::PAGE_QUESTION;
        QTest::newRow("on the avatar") << 60.0 << Const::PAGE_USER;
    }
    void tapsOpenQuestionAndProfile() {
        QFETCH(double, designX);
        QFETCH(QString, page);
        auto* row = qobject_cast<FeedRow*>(feed()->entries().at(1));
        const int id = page == Const::PAGE_USER ? row->user_id() : row->id();
        QVERIFY(id > 0);
        QVariantMap asked;
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, this,
                                           [&asked](const AppEvent& e) { asked = e.data(); });
        tapRow(1, designX);
        AppInfo::stage()->removeEventListeners(this);
        QCOMPARE(asked.value("id").toInt(), id);
        QCOMPARE(_main->pages()->currentName(), page);
        QCOMPARE(_main->headerTitle(), AppInfo::word(page == Const::PAGE_USER ? 238 : 179));
        // Back to the feed as it was left.
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_BACK}}));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        QCOMPARE(feed()->entries().size(), MainPage::Q_ON_PAGE);
    }
};

QTEST_MAIN(TestFeed)
#include "tst_feed.moc"
