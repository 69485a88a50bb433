/*
 * Works question pages by tapping points of the scene, then compares what the client shows with
 * the relay's request counts and the site's database. The site lives through the whole run while
 * each test gets a new client, so writes stay for the tests that follow, and the tests look for a
 * suitable question instead of assuming an id. A comment, a poll vote and a choice of the best
 * answer replace the page with a new object. Those tests therefore keep the old pointer to notice
 * the change, wait for the new page to settle, and fetch its rows anew.
 */
#include "FakeService.h"
#include "RelayedSite.h"
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "feed/FeedRow.h"
#include "feed/MainPage.h"
#include "images/ImgViewer.h"
#include "platform/DeviceId.h"
#include "question/AnswerInput.h"
#include "question/AnswerItem.h"
#include "question/AnswerItemOpros.h"
#include "question/QuestionHeader.h"
#include "question/QuestionPage.h"
#include "question/RemotePictures.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/ScrollController.h"
#include "ui/TextBox.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// A member working through question threads of the real site with a finger, in real time:
// opening a question from the feed, voting, answering, commenting, voting in a poll,
// choosing the best answer of an own question, paging through the photos and going back.
// Each write must reach the site exactly once: the site's own database says so.
class TestThread : public QObject {
    Q_OBJECT

    RelayedSite _live;
    FakeService* _relay = nullptr;
    // Declared after _live and so destroyed before it, as members go in reverse order.
    std::unique_ptr<Main> _main;

    QGraphicsView* view() const { return _main->view(); }
    // Null while another kind of page is showing. Ask again after a reload instead of keeping the
    // pointer, since the page object changes.
    QuestionPage* page() const {
        return qobject_cast<QuestionPage*>(_main->pages()->currentPage());
    }
    // The first column of the first row. A search that finds nothing gives -1 and the warning,
    // just as a failed query does, which is why callers looking for an id test for a value above
    // 0.
    qint64 scalar(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("site-read")));
        query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        if (!query.exec() || !query.next()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
            return -1;
        }
        return query.value(0).toLongLong();
    }
    // Polls until a question page is current, shown and no longer scrolling, for at most 20
    // seconds. page() is asked in each round, so the page may be replaced meanwhile, and qWait
    // keeps events running between rounds.
    bool waitShown() {
        QElapsedTimer t;
        t.start();
        while (!(page() && page()->isShown() && !page()->scrollController()->isMoving())) {
            if (t.elapsed() > 20000)
                return false;
            QTest::qWait(10);
        }
        QTest::qWait(300);
        return true;
    }
    // Opens a question straight from its id, without finding its row in the feed.
    void openById(qint64 id) {
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_QUESTION}, {"id", id}}));
        QVERIFY(waitShown());
    }
    // Looks among the areas of the present orientation. A negative id matches whatever id an area
    // has, while 0 is a real one: photosAndBack uses it for the first photo. Areas are kept in
    // unscaled units, so at a scale factor of 2 a centre of (100, 20) becomes (200, 40) before it
    // is mapped to the scene. (-1, -1) means not found.
    QPointF areaCentre(ThreadBlock* block, const QString& name, int id = -1) const {
        const QString o = DeviceInfo::isPortrait() ? Const::PORTRAIT : Const::LANDSCAPE;
        for (const TapArea& a : block->tapAreas()) {
            if (a.name == name && a.orient == o && (id < 0 || a.id == id))
                return block->mapToScene(a.rect.center() * DeviceInfo::scaleFactor);
        }
        return QPointF(-1, -1);
    }
    // An area that is not found fails here under its name, before a tap could land somewhere else.
    void tapArea(ThreadBlock* block, const QString& name, int id = -1) {
        const QPointF p = areaCentre(block, name, id);
        QVERIFY2(p.x() >= 0, qPrintable(name));
        viewTap(view(), p);
    }
    // Call it before tapArea: the tap point is worked out from where the row stands at that
    // moment, so the scroll must have been made first.
    void reveal(ThreadBlock* row) {
        page()->scrollController()->scrollTo(QPointF(0, row->y() - 20));
        QTest::qWait(200);
    }
    // Types into the bar as a member does and taps send.
    void typeAndSend(const QString& text) {
        AnswerInput* bar = page()->answerInput();
        // The tap on the box comes before the keys, which are sent to the view and reach whatever
        // has the focus there.
        ArtPart* box = bar->drawing()->part(QStringLiteral("txt_bg"));
        viewTap(view(), box->mapToScene(box->contentRect().center()));
        QTest::keyClicks(view(), text);
        // Lost keystrokes show up here, before a wrong text is sent to the site.
        QCOMPARE(bar->text(), text);
        ArtPart* send = bar->drawing()->part(QStringLiteral("btn"));
        viewTap(view(), send->mapToScene(send->contentRect().center()));
    }
    // Counts from the start of the relay's record. This class does not clear it between steps,
    // hence 1 and later 2 for new_answer in the same test.
    int count(const QString& method) const { return int(_relay->requestsFor(method).size()); }

private slots:
    void initTestCase() {
        Fonts::install();
        QVERIFY2(_live.start(), qPrintable(_live.error()));
        _relay = _live.relay();
    }
    void init() {
        _main = _live.openClient();
        QVERIFY(_main);
        // Typed keys need an active window for the text box to hold the focus.
        view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view()));
        auto* feed = qobject_cast<MainPage*>(_main->pages()->currentPage());
        // If the client opened on another page, feed is null and the wait runs out instead of
        // reading through it.
        QTRY_VERIFY_WITH_TIMEOUT(feed && !feed->isLoading() && !feed->entries().isEmpty(), 20000);
        QTest::qWait(300);
    }
    void cleanup() { _main.reset(); }
    void cleanupTestCase() { _live.stop(); }

    // From the feed into the latest question: a vote, an answer and a comment, each once.
    void voteAnswerAndComment() {
        auto* feed = qobject_cast<MainPage*>(_main->pages()->currentPage());
        auto* first = qobject_cast<FeedRow*>(feed->entries().first());
        const int qid = first->id();
        // 300 lies to the right of the avatar column, so the tap opens the question and not its
        // author's profile.
        viewTap(view(),
                first->mapToScene(QPointF(300 * DeviceInfo::scaleFactor, first->height() / 2)));
        QVERIFY(waitShown());
        QCOMPARE(page()->id(), qid);
        QVERIFY(!page()->rows().isEmpty());
        const int me = AppInfo::myId();

        // The first answer the member may vote on.
        AnswerItem* target = nullptr;
        for (ThreadBlock* b : page()->rows()) {
            auto* a = qobject_cast<AnswerItem*>(b);
            if (a && a->isOpen() && a->voteStatus() == 0) {
                target = a;
                break;
            }
        }
        QVERIFY(target);
        reveal(target);
        const int before = target->vote();
        tapArea(target, "votePlus");
        // The number must rise with the tap itself; the request and the stored vote are waited for
        // afterwards.
        QCOMPARE(target->vote(), before + 1);
        QTRY_COMPARE_WITH_TIMEOUT(count("vote"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar("SELECT COUNT(*) FROM answer_votes WHERE answer_id = ? AND member_id = ?",
                   {target->id(), me}),
            1, 10000);

        // An answer: appended, scrolled to, in the site once.
        const int rows = int(page()->rows().size());
        // The question's id is part of the text, so that counting by text and member finds this
        // answer: for question 7 it ends in "glass 7".
        const QString words = QStringLiteral("An answer typed on the glass %1").arg(qid);
        typeAndSend(words);
        QTRY_COMPARE_WITH_TIMEOUT(int(page()->rows().size()), rows + 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(
            scalar("SELECT COUNT(*) FROM answers WHERE text = ? AND member_id = ?", {words, me}), 1,
            10000);
        // No wait is needed here: the row found in the database shows that the request has already
        // passed the relay.
        QCOMPARE(count("new_answer"), 1);

        // A comment on the first row: the page loads again and shows it right under it.
        auto* row0 = qobject_cast<AnswerItem*>(page()->rows().first());
        // Read now, because row0 belongs to the page that the comment will replace.
        const int parent = row0->id();
        reveal(row0);
        tapArea(row0, "comment");
        // Typing waits for this mode, as the same bar and button also send plain answers.
        QTRY_COMPARE_WITH_TIMEOUT(page()->commentMode(), 0, 5000);
        // Kept for comparison alone and not read through once the page has changed.
        QuestionPage* old = page();
        const QString comment = QStringLiteral("A comment typed on the glass");
        typeAndSend(comment);
        QTRY_VERIFY_WITH_TIMEOUT(page() && page() != old, 20000);
        QVERIFY(waitShown());
        QCOMPARE(scalar("SELECT COUNT(*) FROM answers WHERE text = ? AND parent_id = ?",
                        {comment, parent}),
                 1);
        // The answer and the comment go through the same method, one request apiece.
        QCOMPARE(count("new_answer"), 2);
        auto* under = qobject_cast<AnswerItem*>(page()->rows().at(1));
        QVERIFY(under && under->isComment());

        // Back to the feed.
        QTest::keyClick(view(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(_main->pages()->currentName(), Const::PAGE_MAIN, 5000);
    }

    void pollVote() {
        const int me = AppInfo::myId();
        // A poll vote is stored as a row in answers with its variant_id, so a poll without a row
        // of this member is one still open to their vote.
        const qint64 poll = scalar(
            "SELECT q.id FROM questions q WHERE q.is_poll = 1 AND q.is_open = 1 AND NOT EXISTS "
            "(SELECT 1 FROM answers a WHERE a.question_id = q.id AND a.member_id = ?) LIMIT 1",
            {me});
        QVERIFY(poll > 0);
        openById(poll);
        // A poll is answered by tapping an option, so the answer bar must be hidden.
        QVERIFY(!page()->answerInput()->isVisible());
        auto* option = qobject_cast<AnswerItemOpros*>(page()->rows().first());
        QVERIFY(option && !option->isResult());
        // Taken before the vote, since the options belong to the page that is about to be
        // replaced.
        const int variant = option->id();
        QuestionPage* old = page();
        viewTap(view(), option->mapToScene(QPointF(100, option->height() / 2)));
        QTRY_VERIFY_WITH_TIMEOUT(page() && page() != old, 20000);
        QVERIFY(waitShown());
        QCOMPARE(scalar("SELECT COUNT(*) FROM answers WHERE question_id = ? AND member_id = ? AND "
                        "variant_id = ?",
                        {poll, me, variant}),
                 1);
        // The same first row, fetched from the new page, must now show a result instead of a
        // choice.
        QVERIFY(qobject_cast<AnswerItemOpros*>(page()->rows().first())->isResult());
    }

    void bestAnswerOfAnOwnQuestion() {
        const int me = AppInfo::myId();
        // Looks for an open question of the member's own that is no poll, has a top-level answer
        // by someone else and has no best answer yet. The member's id is bound twice, once for
        // each ? in the text.
        const qint64 q = scalar(
            "SELECT q.id FROM questions q WHERE q.member_id = ? AND q.is_open = 1 AND q.is_poll = "
            "0 "
            "AND EXISTS (SELECT 1 FROM answers a WHERE a.question_id = q.id AND a.member_id <> ? "
            "AND a.parent_id IS NULL) AND NOT EXISTS (SELECT 1 FROM answers b WHERE "
            "b.question_id = q.id AND b.is_best = 1) LIMIT 1",
            {me, me});
        // Skipped, not failed: whether such a question exists depends on the site's data.
        if (q <= 0)
            QSKIP("the demo member has no open question with another member's answer");
        openById(q);
        AnswerItem* candidate = nullptr;
        for (ThreadBlock* b : page()->rows()) {
            auto* a = qobject_cast<AnswerItem*>(b);
            if (a && a->canChooseBest() && !a->isComment()) {
                candidate = a;
                break;
            }
        }
        QVERIFY(candidate);
        // Remembered for the database check, which runs after the candidate's page has been
        // replaced.
        const int cid = candidate->id();
        reveal(candidate);
        QuestionPage* old = page();
        tapArea(candidate, "best");
        QTRY_VERIFY_WITH_TIMEOUT(page() && page() != old, 20000);
        QVERIFY(waitShown());
        QCOMPARE(count("chose_best_answer"), 1);
        // The count shows that exactly one answer was marked, the next check that it is the one
        // tapped; neither would be enough alone.
        QCOMPARE(scalar("SELECT COUNT(*) FROM answers WHERE question_id = ? AND is_best = 1", {q}),
                 1);
        QCOMPARE(scalar("SELECT is_best FROM answers WHERE id = ?", {cid}), 1);
    }

    // The question's photos in the viewer: the one tapped first, the next by a drag, and the
    // back key closes the viewer before it leaves the page.
    void photosAndBack() {
        // At least two photos are needed, as the drag below moves from index 0 to index 1.
        const qint64 q =
            scalar("SELECT q.id FROM questions q WHERE (SELECT COUNT(*) FROM photos p WHERE "
                   "p.question_id = q.id) >= 2 LIMIT 1");
        QVERIFY(q > 0);
        openById(q);
        // The page can be shown before its photos have come, so they are waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(page()->header()->photos()->arrived().size() >= 2, 10000);
        QTest::qWait(200);
        tapArea(page()->header(), "img", 0);
        QTRY_VERIFY_WITH_TIMEOUT(page()->viewer(), 3000);
        ImgViewer* viewer = page()->viewer();
        QCOMPARE(viewer->currentIndex(), 0);
        QTest::qWait(600);
        // The drag runs leftwards from 90% to 5% of the width: on a screen 360 wide, from x = 324
        // to x = 18. The finger is lifted at the point where the drag ended, and the viewer must
        // then settle on index 1.
        const double w = DeviceInfo::screenWidth;
        const double y = DeviceInfo::screenHeight / 2;
        viewDrag(view(), QPointF(w * 0.9, y), QPointF(w * 0.05, y), 12, 16);
        viewRelease(view(), QPointF(w * 0.05, y));
        QTRY_COMPARE_WITH_TIMEOUT(viewer->currentIndex(), 1, 3000);
        QTest::keyClick(view(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->viewer(), 3000);
        // The first press may close just the viewer; the question must still be the current page
        // before the key is pressed again.
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
        QTest::keyClick(view(), Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(_main->pages()->currentName(), Const::PAGE_MAIN, 5000);
    }
};

QTEST_MAIN(TestThread)
#include "tst_thread.moc"
