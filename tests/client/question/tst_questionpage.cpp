#include "SignedInClient.h"
#include "TestInput.h"
#include "TestPictures.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/InputLimits.h"
#include "images/ImgViewer.h"
#include "question/AnswerDrafts.h"
#include "question/AnswerInput.h"
#include "question/AnswerItem.h"
#include "question/AnswerItemOpros.h"
#include "question/QuestionHeader.h"
#include "question/QuestionPage.h"
#include "question/RemotePictures.h"
#include "question/ThreadReader.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LoaderCircle.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"
#include "ui/SmileRegistry.h"
#include "ui/TextArea.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

namespace {

constexpr int Q = 77;

QJsonObject answer(int id, int user, const QJsonObject& extra = {}) {
    QJsonObject r{{"id", id},
                  {"text", QString("answer %1").arg(id)},
                  {"dt", "01.02.2026 10:00"},
                  {"name", "Ann"},
                  {"surname", "Lee"},
                  {"ava", ""},
                  {"question", Q},
                  {"user", user},
                  {"user_q", 5},
                  {"vote", 3},
                  {"vote_status", 0},
                  {"best", 0},
                  {"comment", "0"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

QJsonObject question(int open = 1, int author = 5) {
    return {{"id", Q},
            {"title", "Tea or coffee?"},
            {"text", "Which one, mornings?"},
            {"dt", "01.02.2026"},
            {"view", 12},
            {"cnt_answer", 2},
            {"name", "Bo"},
            {"surname", "Kim"},
            {"ava", ""},
            {"user", author},
            {"open", open}};
}

QByteArray reply(const QJsonObject& fields) {
    QJsonObject r = fields;
    r.insert("method", "get_one_q");
    return QJsonDocument(r).toJson(QJsonDocument::Compact);
}

} // namespace

// The question page of a signed-in client against a scripted service, driven with a finger
// through the window: building from the thread, votes, the best answer, polls, comment mode,
// the pull to the tags, posting, the viewer and the back key, and the draft a lost post
// leaves.
class TestQuestionPage : public QObject {
    Q_OBJECT

    SignedInClient _client;
    Main* _main = nullptr;
    QByteArray _thread;
    // A reply per method, taken in turn; a method without one gets the echo.
    QHash<QString, QList<QByteArray>> _replies;
    QSet<QString> _hold;
    // Pictures the service holds back until the test releases them.
    QSet<QString> _holdPictures;
    bool _holdSmiles = false;
    QList<QVariantMap> _toasts;

    QGraphicsView* view() const { return _main->view(); }
    QuestionPage* page() const {
        return qobject_cast<QuestionPage*>(_main->pages()->currentPage());
    }
    QList<FakeService::Request> sent(const QString& method) const {
        return _client.service()->requestsFor(method);
    }
    void settle() {
        for (int waited = 0; Api::instance()->queueLength() > 0; waited += Api::TICK) {
            QVERIFY2(waited < Api::WDT / 2, "the service's reply was not taken");
            Clock::advance(Api::TICK);
            QTest::qWait(5);
        }
        for (int turn = 0; turn < 200 && page() && !page()->keeper()->isSettled(); ++turn)
            Clock::advance(1);
        QTest::qWait(5);
    }
    void open(const QByteArray& thread) {
        _thread = thread;
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_QUESTION}, {"id", Q}}));
        settle();
        QVERIFY(page());
        QTRY_VERIFY(page()->isShown());
    }
    AnswerItem* row(int i) const { return qobject_cast<AnswerItem*>(page()->rows().at(i)); }
    // The centre of a block's tap area on screen, in the current orientation.
    QPointF areaCentre(ThreadBlock* block, const QString& name, int id = -1) const {
        const QString o = DeviceInfo::isPortrait() ? Const::PORTRAIT : Const::LANDSCAPE;
        for (const TapArea& a : block->tapAreas()) {
            if (a.name == name && a.orient == o && (id < 0 || a.id == id))
                return block->mapToScene(a.rect.center() * DeviceInfo::scaleFactor);
        }
        return QPointF(-1, -1);
    }
    bool hasArea(ThreadBlock* block, const QString& name) const {
        return areaCentre(block, name).x() >= 0;
    }
    // A tap at the middle of an area, with the list at rest first.
    void tapArea(ThreadBlock* block, const QString& name, int id = -1) {
        const QPointF p = areaCentre(block, name, id);
        QVERIFY2(p.x() >= 0, qPrintable(name));
        viewTap(view(), p);
        Clock::advance(50);
    }
    // Brings row `i` into the window, as a member's scrolling would.
    void reveal(int i) {
        ThreadBlock* r = page()->rows().at(i);
        page()->scrollController()->scrollTo(QPointF(0, r->y() - 20));
        settle();
    }
    // A finger pulling the list down by `dy` and holding it there, then letting go.
    void pullDown(double dy) {
        const QPointF from(DeviceInfo::screenWidth / 2, AppInfo::hdrHeight() + 60);
        viewDrag(view(), from, from + QPointF(0, dy), 20, 16, false);
        Clock::advance(200);
        viewRelease(view(), from + QPointF(0, dy));
        for (int i = 0; i < 100; ++i)
            Clock::advance(16);
    }
    QJsonObject twoAnswers(int open = 1) {
        return {{"question", question(open)},
                {"url", "http://site.example/q/77"},
                {"answers", QJsonArray{answer(1, 9), answer(2, SignedInClient::memberId())}}};
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        AnswerDrafts::clear();
        _replies.clear();
        _hold.clear();
        _holdPictures.clear();
        _toasts.clear();
        _holdSmiles = QByteArray(QTest::currentTestFunction()) == "smilesArrivingLater";
        _client.setScript([this](const FakeService::Request& r) {
            if (_holdPictures.contains(r.path) ||
                (_holdSmiles && r.path.startsWith("/img/smiles/")))
                return FakeService::hold();
            if (r.path.startsWith("/img/"))
                return FakeService::Reaction(FakeService::Action::Respond,
                                             pngBytes(120, 90, Qt::darkCyan), "image/png");
            const QString m = r.method();
            if (_hold.contains(m))
                return FakeService::hold();
            if (m == "get_one_q")
                return FakeService::json(_thread);
            if (!_replies.value(m).isEmpty())
                return FakeService::json(_replies[m].takeFirst());
            return FakeService::json(FakeService::echo(r));
        });
        QVERIFY(_client.start(QSize(360, 640),
                              SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        AppInfo::stage()->addEventListener(AppEvent::TOAST, _main,
                                           [this](const AppEvent& e) { _toasts << e.data(); });
        view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view()));
    }
    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    // Comments follow their parent depth first; an answer's comments take the question's
    // flag, a comment's comments that comment's own `open`.
    void depthFirstWithOpenFlags() {
        const QJsonObject c1a{
            {"id", 4}, {"open", 0}, {"comments", QJsonArray{QJsonObject{{"id", 5}}}}};
        const QJsonObject c1{{"id", 3}, {"open", "1"}, {"comments", QJsonArray{c1a}}};
        const QJsonObject c2{{"id", 6}, {"comments", QJsonArray{QJsonObject{{"id", 7}}}}};
        const QJsonArray answers{QJsonObject{{"id", 1}, {"comments", QJsonArray{c1, "junk", c2}}},
                                 QJsonObject{{"id", 2}, {"comments", "not a list"}}};
        const auto rows = ThreadReader::rows(answers, true);
        QList<int> ids;
        QList<bool> open, comment;
        for (const auto& e : rows) {
            ids << e.record.value("id").toInt();
            open << e.open;
            comment << e.comment;
        }
        QCOMPARE(ids, (QList<int>{1, 3, 4, 5, 6, 7, 2}));
        QCOMPARE(open, (QList<bool>{true, true, true, false, true, false, true}));
        QCOMPARE(comment, (QList<bool>{false, true, true, true, true, true, false}));
        // A closed question closes its answers and their first comments.
        QCOMPARE(ThreadReader::rows(answers, false).at(1).open, false);
    }

    // A chain far deeper than any reply can bring costs the walk no call-stack room.
    void deepChainIsFlat() {
        constexpr int DEPTH = 3000;
        QJsonObject node{{"id", DEPTH}};
        for (int i = DEPTH - 1; i >= 1; --i)
            node = QJsonObject{{"id", i}, {"open", 1}, {"comments", QJsonArray{node}}};
        const auto rows = ThreadReader::rows(QJsonArray{node}, true);
        QCOMPARE(rows.size(), DEPTH);
        QCOMPARE(rows.last().record.value("id").toInt(), DEPTH);
    }

    // A reply of empty comments by the million, or a poll of thousands of options, gives
    // the page no more rows than it can keep: the first ones, in order.
    void rowsOfOneReplyAreCapped() {
        QJsonArray comments;
        for (int i = 0; i < 2 * ThreadReader::MAX_ROWS; ++i)
            comments << QJsonObject{{"id", i + 2}};
        const auto rows =
            ThreadReader::rows(QJsonArray{QJsonObject{{"id", 1}, {"comments", comments}}}, true);
        QCOMPARE(rows.size(), ThreadReader::MAX_ROWS);
        QCOMPARE(rows.last().record.value("id").toInt(), ThreadReader::MAX_ROWS);
        QJsonArray options{"junk"};
        for (int i = 0; i < 2 * ThreadReader::MAX_OPTIONS; ++i)
            options << QJsonObject{{"id", i}};
        const auto read = ThreadReader::options(options);
        QCOMPARE(read.size(), ThreadReader::MAX_OPTIONS);
        QCOMPARE(read.first().value("id").toInt(), 0);
        QVERIFY(ThreadReader::options(QJsonValue("not a list")).isEmpty());
    }

    // A `photo` member as addresses on the site: only texts of a list, each joined to the
    // site's address (never another host, never a file), at most MAX_PICTURES of them.
    void photoAddresses_data() {
        QTest::addColumn<QJsonValue>("photo");
        QTest::addColumn<QStringList>("paths");
        QJsonArray many;
        for (int i = 0; i < 30; ++i)
            many << QString("/p/%1.jpg").arg(i);
        QStringList first20;
        for (int i = 0; i < RemotePictures::MAX_PICTURES; ++i)
            first20 << QString("/p/%1.jpg").arg(i);
        QTest::newRow("none") << QJsonValue() << QStringList();
        QTest::newRow("not a list") << QJsonValue("/p/1.jpg") << QStringList();
        QTest::newRow("mixed") << QJsonValue(
                                      QJsonArray{"/p/1.jpg", 5, QJsonObject{}, "", "p/2.jpg"})
                               << QStringList{"/p/1.jpg", "/p/2.jpg"};
        QTest::newRow("another host") << QJsonValue(QJsonArray{"//evil.example/x.jpg"})
                                      << QStringList{"//evil.example/x.jpg"};
        QTest::newRow("a file") << QJsonValue(QJsonArray{"file:///etc/passwd"})
                                << QStringList{"/file:///etc/passwd"};
        QTest::newRow("too many") << QJsonValue(many) << first20;
    }
    void photoAddresses() {
        QFETCH(QJsonValue, photo);
        QFETCH(QStringList, paths);
        const QStringList got = RemotePictures::photoAddresses(photo);
        QCOMPARE(got.size(), paths.size());
        QString base = AppInfo::SITE_URL;
        base.chop(1);
        for (int i = 0; i < got.size(); ++i) {
            QCOMPARE(got.at(i), base + paths.at(i));
            QCOMPARE(QUrl(got.at(i)).host(), QUrl(AppInfo::SITE_URL).host());
        }
    }

    void answersAndTheBar() {
        open(reply(twoAnswers()));
        QVERIFY(page()->header());
        QCOMPARE(page()->rows().size(), 2);
        QVERIFY(page()->answerInput()->isVisible());
        QCOMPARE(page()->answerInput()->opacity(), 1.0);
        const double barTop = page()->answerInput()->scenePos().y();
        QCOMPARE(barTop + page()->answerInput()->height(), DeviceInfo::screenHeight);
        // The list ends where the bar begins, and follows it as it grows with its text.
        QCOMPARE(page()->scrollController()->viewportSize().height(),
                 barTop - AppInfo::hdrHeight());
        page()->answerInput()->setDraft("one\ntwo\nthree");
        settle();
        QVERIFY(page()->answerInput()->scenePos().y() < barTop);
        QCOMPARE(page()->scrollController()->viewportSize().height(),
                 page()->answerInput()->scenePos().y() - AppInfo::hdrHeight());
        QVERIFY(!page()->answerInput()->isClosed());
        // Rows stack under the block.
        QCOMPARE(row(0)->y(), page()->header()->y() + page()->header()->height());
        QCOMPARE(row(1)->y(), row(0)->y() + row(0)->height());
        QCOMPARE(sent("get_one_q").first().value("id"), QString::number(Q));
    }

    void questionWithoutAnswers() {
        open(reply({{"question", question()}}));
        QVERIFY(page()->header());
        QVERIFY(page()->rows().isEmpty());
    }

    void closedQuestion() {
        open(reply(twoAnswers(0)));
        QVERIFY(page()->answerInput()->isClosed());
        QVERIFY(!hasArea(row(0), "comment"));
        QVERIFY(!row(0)->isOpen());
        tapArea(row(0), "votePlus");
        settle();
        QCOMPARE(sent("vote").size(), 0);
        QCOMPARE(row(0)->vote(), 3);
    }

    // Only the options show under a poll, answers in the same reply are passed over, and the
    // list reaches the bottom of the screen.
    void poll() {
        QJsonObject r = twoAnswers();
        r.insert("variant", QJsonArray{QJsonObject{{"id", 31}, {"text", "Tea"}},
                                       QJsonObject{{"id", 32}, {"text", "Coffee"}}});
        open(reply(r));
        QCOMPARE(page()->rows().size(), 2);
        QVERIFY(qobject_cast<AnswerItemOpros*>(page()->rows().at(0)));
        QVERIFY(!page()->answerInput()->isVisible());
        QCOMPARE(page()->scrollController()->viewportSize().height(),
                 DeviceInfo::screenHeight - AppInfo::hdrHeight());
        // A vote: the option's id goes as a poll answer, and the page loads again.
        QuestionPage* before = page();
        viewTap(view(), page()->rows().at(1)->mapToScene(QPointF(100, 20)));
        settle();
        const auto votes = sent("new_answer");
        QCOMPARE(votes.size(), 1);
        QCOMPARE(votes[0].value("text"), QStringLiteral("32"));
        QCOMPARE(votes[0].value("opros"), QStringLiteral("1"));
        QCOMPARE(votes[0].value("comment_id"), QStringLiteral("0"));
        QCOMPARE(sent("get_one_q").size(), 2);
        QVERIFY(page() && page() != before);
    }

    // The result rows: a null count is 0; from 50 % the count shows inside the bar.
    void pollResults_data() {
        QTest::addColumn<QJsonValue>("count");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("shownCount");
        QTest::addColumn<bool>("inside");
        QTest::newRow("null count") << QJsonValue(QJsonValue::Null) << 0 << 0 << false;
        QTest::newRow("49 %") << QJsonValue(4) << 49 << 4 << false;
        QTest::newRow("50 %") << QJsonValue("5") << 50 << 5 << true;
    }
    void pollResults() {
        QFETCH(QJsonValue, count);
        QFETCH(int, percent);
        QFETCH(int, shownCount);
        QFETCH(bool, inside);
        open(reply({{"question", question()},
                    {"variant",
                     QJsonArray{QJsonObject{
                         {"id", 1}, {"text", "Tea"}, {"count", count}, {"percent", percent}}}}}));
        auto* option = qobject_cast<AnswerItemOpros*>(page()->rows().at(0));
        QVERIFY(option->isResult());
        QCOMPARE(option->count(), shownCount);
        QCOMPARE(option->countInsideBar(), inside);
        QVERIFY(option->drawing()->text("txt_cnt2"));
        QCOMPARE(option->drawing()->text("txt_cnt")->isVisible(), inside);
        QCOMPARE(option->drawing()->text("txt_cnt2")->isVisible(), !inside);
        // A result takes no vote.
        viewTap(view(), option->mapToScene(QPointF(100, 20)));
        settle();
        QCOMPARE(sent("new_answer").size(), 0);
    }

    // The vote rules, with a finger on plus or minus.
    void votes_data() {
        QTest::addColumn<int>("author");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("open");
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("total");
        QTest::newRow("plus") << 9 << 0 << 1 << "votePlus" << 4;
        QTest::newRow("minus") << 9 << 0 << 1 << "voteMinus" << 2;
        QTest::newRow("own row") << -1 << 0 << 1 << "votePlus" << 3;
        QTest::newRow("voted before") << 9 << 1 << 1 << "voteMinus" << 3;
        QTest::newRow("closed question") << 9 << 0 << 0 << "votePlus" << 3;
    }
    void votes() {
        QFETCH(int, author);
        QFETCH(int, status);
        QFETCH(int, open);
        QFETCH(QString, area);
        QFETCH(int, total);
        const int user = author < 0 ? SignedInClient::memberId() : author;
        this->open(reply({{"question", question(open)},
                          {"answers", QJsonArray{answer(1, user, {{"vote_status", status}})}}}));
        tapArea(row(0), area);
        settle();
        QCOMPARE(row(0)->vote(), total);
        const auto sentVotes = sent("vote");
        QCOMPARE(sentVotes.size(), total == 3 ? 0 : 1);
        if (total != 3) {
            QCOMPARE(sentVotes[0].value("cid"), QStringLiteral("1"));
            QCOMPARE(sentVotes[0].value("qid"), QString::number(Q));
            QCOMPARE(sentVotes[0].value("value"), QString::number(total - 3));
            QVERIFY(row(0)->voteStatus() != 0);
            // A second tap does nothing.
            tapArea(row(0), "votePlus");
            settle();
            QCOMPARE(sent("vote").size(), 1);
            QCOMPARE(row(0)->vote(), total);
        }
    }

    // On the member's own open question another member's answer offers the choice; the
    // choice reloads the page.
    void chooseBestAnswer() {
        QJsonObject q = question(1, SignedInClient::memberId());
        open(reply({{"question", q},
                    {"answers", QJsonArray{answer(1, 9, {{"user_q", SignedInClient::memberId()}}),
                                           answer(2, SignedInClient::memberId(),
                                                  {{"user_q", SignedInClient::memberId()}})}}}));
        QVERIFY(row(0)->canChooseBest());
        QVERIFY(!row(1)->canChooseBest());
        QVERIFY(!hasArea(row(1), "best"));
        QuestionPage* before = page();
        tapArea(row(0), "best");
        settle();
        const auto chosen = sent("chose_best_answer");
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen[0].value("qid"), QString::number(Q));
        QCOMPARE(chosen[0].value("cid"), QStringLiteral("1"));
        QCOMPARE(chosen[0].value("uid"), QStringLiteral("9"));
        QVERIFY(page() != before);
        QCOMPARE(sent("get_one_q").size(), 2);
    }

    void bestMark() {
        open(reply(
            {{"question", question()}, {"answers", QJsonArray{answer(1, 9, {{"best", "1"}})}}}));
        QVERIFY(row(0)->isBest());
        QCOMPARE(row(0)->drawing()->text("best/txt")->toPlainText(), QStringLiteral("w86"));
    }

    // Comment mode shows the row alone, at the top; the pull to the tags waits until it is
    // left again.
    void commentModeAndThePullToTags() {
        QJsonArray many;
        for (int i = 1; i <= 12; ++i)
            many << answer(i, 9);
        open(reply({{"question", question()}, {"answers", many}}));
        tapArea(row(0), "comment");
        settle();
        QCOMPARE(page()->commentMode(), 0);
        QVERIFY(!page()->header()->isVisible());
        QCOMPARE(row(0)->y(), 0.0);
        QCOMPARE(row(0)->drawing()->text("btn/txt")->toPlainText(), QStringLiteral("w148"));
        pullDown(500);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
        // Leaving it (the same button) brings the thread back.
        tapArea(row(0), "comment");
        settle();
        QCOMPARE(page()->commentMode(), -1);
        QVERIFY(page()->header()->isVisible());
        // A row further down: leaving comment mode finds the thread where the member was.
        reveal(4);
        const double at = page()->scrollController()->position().y();
        QVERIFY(at > page()->scrollController()->contentRect().top());
        tapArea(row(4), "comment");
        settle();
        QCOMPARE(page()->commentMode(), 4);
        QCOMPARE(row(4)->y(), 0.0);
        tapArea(row(4), "comment");
        settle();
        QCOMPARE(page()->scrollController()->position().y(), at);
        reveal(0);
        pullDown(500);
        settle();
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_TAG);
    }

    // An answer is appended and scrolled to; a comment reloads the thread.
    void posting() {
        QJsonArray many;
        for (int i = 1; i <= 12; ++i)
            many << answer(i, 9);
        open(reply({{"question", question()}, {"answers", many}}));
        _replies["new_answer"] << QJsonDocument(
                                      QJsonObject{{"method", "new_answer"},
                                                  {"answers",
                                                   QJsonArray{answer(50, SignedInClient::memberId(),
                                                                     {{"text", "Mine"}})}}})
                                      .toJson();
        page()->answerInput()->setDraft("  Mine  ", "k", QVariantList{41, 42});
        viewTap(view(), page()->answerInput()->drawing()->part("btn")->mapToScene(
                            page()->answerInput()->drawing()->part("btn")->contentRect().center()));
        settle();
        const auto posts = sent("new_answer");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].value("text"), QStringLiteral("Mine"));
        QCOMPARE(posts[0].value("comment_id"), QStringLiteral("0"));
        QCOMPARE(posts[0].value("upload1"), QStringLiteral("41"));
        QCOMPARE(posts[0].value("upload2"), QStringLiteral("42"));
        QCOMPARE(page()->rows().size(), 13);
        QCOMPARE(row(12)->id(), 50);
        QCOMPARE(row(12)->voteStatus(), 2);
        for (int i = 0; i < 60; ++i)
            Clock::advance(16);
        const ScrollController* s = page()->scrollController();
        QVERIFY(s->position().y() + s->viewportSize().height() >=
                row(12)->y() + row(12)->height() - 1);
        QVERIFY(AnswerDrafts::find(Q, 0).isEmpty());

        // A comment on the first answer goes with its id and reloads the page.
        QuestionPage* before = page();
        reveal(0);
        tapArea(row(0), "comment");
        settle();
        page()->answerInput()->setDraft("a comment");
        page()->answerInput()->send();
        settle();
        QCOMPARE(sent("new_answer").size(), 2);
        QCOMPARE(sent("new_answer")[1].value("comment_id"), QStringLiteral("1"));
        QVERIFY(page() != before);
    }

    // A post that never gets its reply leaves what was sent as the question's draft, which
    // the next opening of the question puts back into the bar.
    void draftKeptAfterALostPost() {
        open(reply(twoAnswers()));
        _hold << "new_answer";
        page()->answerInput()->setDraft("lost words", "key7", QVariantList{5});
        page()->answerInput()->send();
        QCOMPARE(page()->answerInput()->text(), QString());
        for (int waited = 0; waited <= 2 * Api::WDT + Api::TICK; waited += Api::TICK) {
            Clock::advance(Api::TICK);
            QTest::qWait(1);
        }
        QVERIFY(_main->pages()->currentName() != Const::PAGE_QUESTION || !page()->isShown());
        _hold.clear();
        open(reply(twoAnswers()));
        QCOMPARE(page()->answerInput()->text(), QStringLiteral("lost words"));
        QCOMPARE(page()->answerInput()->key(), QStringLiteral("key7"));
        QCOMPARE(page()->answerInput()->photoIds(), QVariantList{5});
    }

    // A photo of the question opens the viewer at that photo; the back key closes only the
    // viewer, the next one leaves the page.
    void viewerAndBackKey() {
        QJsonObject r = twoAnswers();
        r.insert("photo", QJsonArray{"/img/q/1.png", "/img/q/2.png"});
        open(reply(r));
        QTRY_COMPARE(page()->header()->photos()->arrived().size(), 2);
        settle();
        tapArea(page()->header(), "img", 1);
        QVERIFY(page()->viewer());
        QCOMPARE(page()->viewer()->count(), 2);
        QCOMPARE(page()->viewer()->currentIndex(), 1);
        QTest::keyClick(view(), Qt::Key_Escape);
        QVERIFY(!page()->viewer());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
        QTest::keyClick(view(), Qt::Key_Escape);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
    }

    // The block: the avatar opens the author's profile; the link button copies the address
    // and says so.
    void headerTaps() {
        open(reply(twoAnswers()));
        tapArea(page()->header(), "url");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("http://site.example/q/77"));
        QCOMPARE(_toasts.size(), 1);
        QCOMPARE(_toasts[0].value("text").toString(), QStringLiteral("w454"));
        tapArea(page()->header(), "ava");
        settle();
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_USER);
    }

    // Without photos there is no strip, and a short text still puts the link button at 150
    // or lower.
    void shortQuestionWithoutPhotos() {
        open(reply(twoAnswers()));
        QuestionHeader* h = page()->header();
        QVERIFY(!h->drawing()->part("photo") || !h->drawing()->part("photo")->isVisible());
        const QString o = DeviceInfo::isPortrait() ? Const::PORTRAIT : Const::LANDSCAPE;
        for (const TapArea& a : h->tapAreas()) {
            QVERIFY(a.name != QLatin1String("img"));
            if (a.name == QLatin1String("url") && a.orient == o)
                QVERIFY(a.rect.top() >= QuestionHeader::MIN_Y_FOOTER - 0.5);
        }
    }

    // Photos stand in the order they arrived, and the viewer shows them so.
    void photosInArrivalOrder() {
        _holdPictures << "/img/q/1.png";
        QJsonObject r = twoAnswers();
        r.insert("photo", QJsonArray{"/img/q/1.png", "/img/q/2.png"});
        open(reply(r));
        QTRY_COMPARE(page()->header()->photos()->arrived().size(), 1);
        QVERIFY(page()->header()->photos()->arrived().at(0).address.endsWith("/img/q/2.png"));
        QTRY_COMPARE(_client.service()->heldCount(), 1);
        _client.service()->releaseHeld(pngBytes(60, 90, Qt::red), "image/png");
        QTRY_COMPARE(page()->header()->photos()->arrived().size(), 2);
        settle();
        tapArea(page()->header(), "img", 1);
        QVERIFY(page()->viewer());
        QCOMPARE(page()->viewer()->currentIndex(), 1);
        // The second to arrive is the one held back: 60 by 90, taller than wide.
        const QPixmap shown = page()->viewer()->shownBitmap(1);
        QVERIFY(shown.height() > shown.width());
    }

    // A turn shows the other copy, made beforehand.
    void turnShowsThePreparedCopy() {
        open(reply(twoAnswers()));
        const qint64 landscape = page()->header()->bitmap(Const::LANDSCAPE).cacheKey();
        QVERIFY(landscape != 0);
        view()->resize(640, 360);
        QTRY_COMPARE(DeviceInfo::aspectRatio, Const::LANDSCAPE);
        settle();
        QCOMPARE(page()->header()->shownOrientation(), Const::LANDSCAPE);
        QCOMPARE(page()->header()->bitmap(Const::LANDSCAPE).cacheKey(), landscape);
        QCOMPARE(row(0)->y(), page()->header()->y() + page()->header()->height());
        view()->resize(360, 640);
        QTRY_COMPARE(DeviceInfo::aspectRatio, Const::PORTRAIT);
    }

    // With the choose-best button the footer moves to the left; without it, it is centred.
    void chooseBestMovesTheFooter() {
        const int me = SignedInClient::memberId();
        open(reply({{"question", question(1, me)},
                    {"answers", QJsonArray{answer(1, 9, {{"user_q", me}}), answer(2, 9)}}}));
        const QString o = Const::PORTRAIT;
        auto plusLeft = [o](AnswerItem* r) {
            for (const TapArea& a : r->tapAreas())
                if (a.name == QLatin1String("votePlus") && a.orient == o)
                    return a.rect.left();
            return -1.0;
        };
        QVERIFY(row(0)->canChooseBest());
        QVERIFY(!row(1)->canChooseBest());
        QVERIFY(qAbs(plusLeft(row(0)) - AppInfo::SAFE_ZONE) < 15);
        QVERIFY(plusLeft(row(1)) > 100);
    }

    // A row that takes no vote shows its footer without colour, on the copy itself.
    void greyFooter_data() {
        QTest::addColumn<int>("author");
        QTest::addColumn<int>("open");
        QTest::addColumn<bool>("grey");
        QTest::newRow("may vote") << 9 << 1 << false;
        QTest::newRow("own row") << -1 << 1 << true;
        QTest::newRow("closed question") << 9 << 0 << true;
    }
    void greyFooter() {
        QFETCH(int, author);
        QFETCH(int, open);
        QFETCH(bool, grey);
        const int user = author < 0 ? SignedInClient::memberId() : author;
        this->open(reply({{"question", question(open)}, {"answers", QJsonArray{answer(1, user)}}}));
        QRectF plus;
        for (const TapArea& a : row(0)->tapAreas())
            if (a.name == QLatin1String("votePlus") && a.orient == Const::PORTRAIT)
                plus = a.rect;
        const QImage copy = row(0)->bitmap(Const::PORTRAIT).toImage();
        const double k = copy.width() / (DeviceInfo::screenWidth / DeviceInfo::scaleFactor);
        int coloured = 0;
        for (int y = int(plus.top() * k); y < int(plus.bottom() * k); ++y)
            for (int x = int(plus.left() * k); x < int(plus.right() * k); ++x) {
                const QColor c = copy.pixelColor(x, y);
                coloured += qAbs(c.red() - c.green()) > 40 || qAbs(c.green() - c.blue()) > 40;
            }
        QCOMPARE(coloured == 0, grey);
    }

    // A post whose reply brings no record adds no row.
    void postReplyWithoutRecord() {
        open(reply(twoAnswers()));
        page()->answerInput()->setDraft("words");
        page()->answerInput()->send();
        settle();
        QCOMPARE(sent("new_answer").size(), 1);
        QCOMPARE(page()->rows().size(), 2);
        QVERIFY(!page()->progress()->isVisible());
        // A text of blanks goes nowhere.
        page()->answerInput()->setDraft(" \n  ");
        page()->answerInput()->send();
        settle();
        QCOMPARE(sent("new_answer").size(), 1);
    }

    // A lost comment waits for its row: back in comment mode on it, the bar has it again,
    // while the question's own answer draft stays empty.
    void commentDraftKeptForItsRow() {
        open(reply(twoAnswers()));
        tapArea(row(0), "comment");
        settle();
        _hold << "new_answer";
        page()->answerInput()->setDraft("lost comment");
        page()->answerInput()->send();
        for (int waited = 0; waited <= 2 * Api::WDT + Api::TICK; waited += Api::TICK) {
            Clock::advance(Api::TICK);
            QTest::qWait(1);
        }
        _hold.clear();
        open(reply(twoAnswers()));
        QCOMPARE(page()->answerInput()->text(), QString());
        tapArea(row(0), "comment");
        settle();
        QCOMPARE(page()->answerInput()->text(), QStringLiteral("lost comment"));
        page()->answerInput()->send();
        settle();
        QCOMPARE(sent("new_answer").last().value("comment_id"), QStringLiteral("1"));
        QVERIFY(AnswerDrafts::find(Q, 1).isEmpty());
    }

    // Back from the tags, the page still leads there, and still takes taps.
    void pullAgainAfterComingBack() {
        QJsonArray many;
        for (int i = 1; i <= 12; ++i)
            many << answer(i, 9);
        open(reply({{"question", question()}, {"answers", many}}));
        QuestionPage* thread = page();
        pullDown(500);
        settle();
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_TAG);
        QTest::keyClick(view(), Qt::Key_Escape);
        settle();
        QCOMPARE(page(), thread);
        QVERIFY(thread->isVisible());
        tapArea(row(0), "votePlus");
        settle();
        QCOMPARE(sent("vote").size(), 1);
        pullDown(500);
        settle();
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_TAG);
    }

    // A reloaded page takes taps like the first.
    void tapsAfterAReload() {
        const int me = SignedInClient::memberId();
        open(reply({{"question", question(1, me)},
                    {"answers", QJsonArray{answer(1, 9, {{"user_q", me}})}}}));
        tapArea(row(0), "best");
        settle();
        QVERIFY(page()->isShown());
        tapArea(row(0), "voteMinus");
        settle();
        QCOMPARE(sent("vote").size(), 1);
        QCOMPARE(sent("vote")[0].value("value"), QStringLiteral("-1"));
    }

    // A page change while the viewer is open closes it: the header comes back for the next
    // page.
    void viewerClosesWithThePage() {
        QJsonObject r = twoAnswers();
        r.insert("photo", QJsonArray{"/img/q/1.png"});
        open(reply(r));
        QTRY_COMPARE(page()->header()->photos()->arrived().size(), 1);
        settle();
        tapArea(page()->header(), "img", 0);
        QVERIFY(page()->viewer());
        QVERIFY(!AppInfo::hdrShow());
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_USER}, {"id", 9}}));
        settle();
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_USER);
        QVERIFY(AppInfo::hdrShow());
    }

    // Rows far from the window give their pictures back; scrolled to again, they show them.
    void farRowsGetTheirPhotosBack() {
        QJsonArray many;
        for (int i = 1; i <= 40; ++i)
            many << answer(i, 9,
                           {{"photo", QJsonArray{QString("/img/a/%1.png").arg(i)}},
                            {"text", QString("answer %1 with a longer text that takes a "
                                             "second line on the phone")
                                         .arg(i)}});
        open(reply({{"question", question()}, {"answers", many}}));
        QTRY_COMPARE(row(0)->photos()->arrived().size(), 1);
        reveal(39);
        QTRY_COMPARE(row(39)->photos()->arrived().size(), 1);
        QVERIFY(!page()->keeper()->isOnScreen(row(0)));
        QVERIFY(row(0)->photos()->arrived().isEmpty());
        const QSizeF size = row(0)->copySize(Const::PORTRAIT);
        reveal(0);
        QTRY_COMPARE(row(0)->photos()->arrived().size(), 1);
        QVERIFY(page()->keeper()->isOnScreen(row(0)));
        QCOMPARE(row(0)->copySize(Const::PORTRAIT), size);
        tapArea(row(0), "img", 0);
        QVERIFY(page()->viewer());
    }

    // The author's avatar is in the block's copy, on the first opening and on the next, when
    // the picture comes from the cache at once.
    void avatarInTheBlock() {
        QJsonObject r = twoAnswers();
        QJsonObject q = question();
        q["ava"] = "img/ava/5.png";
        r["question"] = q;
        for (int opening = 0; opening < 2; ++opening) {
            open(reply(r));
            QTRY_VERIFY(page()->header()->drawing()->part("ava/img")->data(0).toBool());
            settle();
            const QPointF centre = areaCentre(page()->header(), "ava");
            const QImage copy = page()->header()->bitmap(Const::PORTRAIT).toImage();
            const QPointF inCopy =
                page()->header()->mapFromScene(centre) * (copy.width() / DeviceInfo::screenWidth);
            QCOMPARE(copy.pixelColor(inCopy.toPoint()), QColor(Qt::darkCyan));
            // A turn shows the other copy, avatar and all.
            view()->resize(640, 360);
            QTRY_COMPARE(DeviceInfo::aspectRatio, Const::LANDSCAPE);
            settle();
            QVERIFY(!view()->grab().isNull());
            view()->resize(360, 640);
            QTRY_COMPARE(DeviceInfo::aspectRatio, Const::PORTRAIT);
            settle();
            QVERIFY(!view()->grab().isNull());
        }
    }

    // A poll voted in, loaded again with its results and turned: the member sees the results
    // in both orientations.
    void pollResultsAfterTheVoteAndATurn() {
        QJsonObject q = question();
        q["ava"] = "img/ava/5.png";
        open(reply({{"question", q},
                    {"variant", QJsonArray{QJsonObject{{"id", 31}, {"text", "Tea"}},
                                           QJsonObject{{"id", 32}, {"text", "Coffee"}}}}}));
        QTRY_VERIFY(page()->header()->drawing()->part("ava/img")->data(0).toBool());
        _thread = reply(
            {{"question", q},
             {"variant",
              QJsonArray{
                  QJsonObject{{"id", 31}, {"text", "Tea"}, {"count", 1}, {"percent", 100}},
                  QJsonObject{{"id", 32}, {"text", "Coffee"}, {"count", 0}, {"percent", 0}}}}});
        QuestionPage* before = page();
        viewTap(view(), page()->rows().at(0)->mapToScene(QPointF(100, 20)));
        settle();
        QVERIFY(page() != before);
        QTRY_VERIFY(page()->isShown());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(qobject_cast<AnswerItemOpros*>(page()->rows().at(0))->isResult());
        for (const QSize& size : {QSize(640, 360), QSize(360, 640)}) {
            view()->resize(size);
            QTRY_COMPARE(view()->size(), size);
            settle();
            QVERIFY(!view()->grab().isNull());
            QTest::qWait(50);
        }
    }

    // The viewer zoomed and turned with its page, closed by the back key; the pages after it
    // draw and turn as before.
    void viewerZoomedAndTurned() {
        QJsonObject r = twoAnswers();
        r.insert("photo", QJsonArray{"/img/q/1.png", "/img/q/2.png"});
        open(reply(r));
        QTRY_COMPARE(page()->header()->photos()->arrived().size(), 2);
        settle();
        // An index of fixed depth over a fixed area, as a scene settles into after a while.
        _main->scene()->setSceneRect(0, 0, 1280, 1280);
        _main->scene()->setBspTreeDepth(6);
        tapArea(page()->header(), "img", 0);
        QVERIFY(page()->viewer());
        const QPoint c(view()->width() / 2, view()->height() / 2);
        for (int i = 0; i < 4; ++i) {
            QWheelEvent wheel(c, view()->mapToGlobal(c), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view()->viewport(), &wheel);
        }
        for (int i = 0; i < 60; ++i)
            Clock::advance(16);
        // The scene files its items in its index on a turn of the event loop.
        QTest::qWait(50);
        for (const QSize& size : {QSize(640, 360), QSize(360, 640)}) {
            view()->resize(size);
            QTRY_COMPARE(view()->size(), size);
            for (int i = 0; i < 60; ++i)
                Clock::advance(16);
            QVERIFY(!view()->grab().isNull());
            QTest::qWait(50);
        }
        QTest::keyClick(view(), Qt::Key_Escape);
        QVERIFY(!page()->viewer());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The scene finds nothing of the viewer once it has gone, wherever it looks: a viewer
        // left filed under its bounds before the turn would be read after its deletion.
        for (const QRectF& area : {QRectF(0, 0, 640, 640), QRectF(0, 380, 360, 260)}) {
            const auto found = _main->scene()->items(area);
            for (QGraphicsItem* item : found)
                QVERIFY(!dynamic_cast<ImgViewer*>(item));
        }
        for (int i = 0; i < 60; ++i)
            Clock::advance(16);
        QTest::qWait(20);
        open(reply(twoAnswers()));
        for (const QSize& size : {QSize(640, 360), QSize(360, 640)}) {
            view()->resize(size);
            QTRY_COMPARE(view()->size(), size);
            settle();
            QVERIFY(!view()->grab().isNull());
        }
    }

    // A text of a megabyte, or of thousands of line breaks, is cut with "…": the copy stays
    // within what a bitmap may be.
    void hugeTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("long") << QString(1 << 20, QLatin1Char('y'));
        QTest::newRow("line breaks") << QString("x<br>").repeated(20000);
        QTest::newRow("paragraphs") << QString("<p>x</p>").repeated(20000);
    }
    void hugeTexts() {
        QFETCH(QString, text);
        open(reply(
            {{"question", question()}, {"answers", QJsonArray{answer(1, 9, {{"text", text}})}}}));
        QVERIFY(row(0)->textBox());
        QVERIFY(row(0)->textBox()->toPlainText().endsWith(QStringLiteral("…")));
        QVERIFY(row(0)->textBox()->toPlainText().size() <= ThreadBlock::MAX_TEXT_CHARS + 1);
        QVERIFY(row(0)->height() < 16000);
        QVERIFY(!row(0)->bitmap(Const::PORTRAIT).isNull());
    }

    // Names, dates and titles of megabytes are kept as they are shown, cut with "…": no
    // field of a record costs the layout of its block more than a real one would.
    void hugeFields() {
        const QString huge(1 << 20, QLatin1Char('n'));
        QJsonObject q = question();
        q["name"] = huge;
        q["surname"] = huge;
        q["dt"] = huge;
        q["title"] = QString("<b>t</b> ").repeated(100000);
        open(reply({{"question", q},
                    {"answers", QJsonArray{answer(1, 9, {{"name", huge}, {"dt", huge}})}}}));
        QVERIFY(page()->header());
        QVERIFY(page()->header()->title().size() < 2 * 16 * ThreadBlock::MAX_TEXT_CHARS);
        QVERIFY(row(0));
        QVERIFY(row(0)->authorName().contains(QStringLiteral("…")));
        QVERIFY(row(0)->authorName().size() <= 2 * (InputLimits::MAX_NAME_CHARS + 1) + 1);
        QVERIFY(row(0)->height() < 1000);
    }

    // Smile pictures that come after the thread was laid out: the block and every row, near
    // or far, are laid out again with them and stacked anew.
    void smilesArrivingLater() {
        QJsonArray many;
        for (int i = 1; i <= 30; ++i)
            many << answer(i, 9, {{"text", "Fine :) thanks, and you? Fine too."}});
        QJsonObject q = question();
        q["text"] = QString("Tea :) or coffee? ").repeated(8).trimmed();
        open(reply({{"question", q}, {"answers", many}}));
        QVERIFY(!SmileRegistry::arrived());
        const double firstBefore = row(0)->height();
        const double lastBefore = row(29)->height();
        const double headerBefore = page()->header()->height();
        QVERIFY(!page()->keeper()->isOnScreen(row(29)));
        QList<QPixmap> pictures;
        for (int i = 0; i < AppInfo::allSmile().size(); ++i) {
            QPixmap p(40, 40);
            p.fill(Qt::green);
            pictures << p;
        }
        QVERIFY(!pictures.isEmpty());
        SmileRegistry::setPictures(pictures);
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::SMILES_READY));
        QCoreApplication::sendPostedEvents();
        settle();
        QVERIFY(row(0)->height() > firstBefore);
        QCOMPARE(row(29)->height() - lastBefore, row(0)->height() - firstBefore);
        QVERIFY(page()->header()->height() > headerBefore);
        for (int i = 1; i < 30; ++i)
            QCOMPARE(row(i)->y(), row(i - 1)->y() + row(i - 1)->height());
        for (ThreadBlock* block :
             {static_cast<ThreadBlock*>(page()->header()), static_cast<ThreadBlock*>(row(0))}) {
            const QImage copy = block->bitmap(Const::PORTRAIT).toImage();
            int green = 0;
            for (int y = 0; y < copy.height(); ++y)
                for (int x = 0; x < copy.width(); ++x)
                    green += (copy.pixel(x, y) & 0xFFFFFF) == 0x00FF00;
            QVERIFY(green > 50);
        }
    }

    // A flick glides on past the finger's travel and comes to rest with every row in the
    // window drawn; a tap while it glides stops it and reaches no row.
    void flingThroughTheThread() {
        QJsonArray many;
        for (int i = 1; i <= 80; ++i)
            many << answer(i, 9);
        open(reply({{"question", question()}, {"answers", many}}));
        ScrollController* c = page()->scrollController();
        const double start = c->position().y();
        const QPointF from(DeviceInfo::screenWidth / 2, AppInfo::hdrHeight() + 400);
        viewDrag(view(), from, from - QPointF(0, 300), 5, 16);
        for (int i = 0; i < 10; ++i)
            Clock::advance(16);
        QVERIFY(c->isMoving());
        // A tap mid-glide: the list stops where it is, nothing is voted or opened.
        const QPointF tapAt(DeviceInfo::screenWidth / 2, AppInfo::hdrHeight() + 200);
        viewTap(view(), tapAt);
        QVERIFY(!c->isMoving());
        QVERIFY(c->position().y() > start + 300);
        QCOMPARE(page()->commentMode(), -1);
        settle();
        QCOMPARE(sent("vote").size(), 0);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
        // Every row in the window is there with its copy.
        const double top = page()->content()->mapFromItem(page(), QPointF(0, 0)).y();
        const auto [first, last] = page()->keeper()->rowsIn(top, top + c->viewportSize().height());
        QVERIFY(last > first);
        for (int i = first; i < last; ++i) {
            QVERIFY(page()->keeper()->isOnScreen(row(i)));
            QVERIFY(!row(i)->bitmap(DeviceInfo::aspectRatio).isNull());
        }
    }

    // Whatever the reply holds, the page shows what it can.
    void badReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("rows");
        QJsonObject junk = answer(1, 9);
        junk["vote"] = "many";
        junk["photo"] = "not a list";
        junk["text"] = QJsonObject{{"a", 1}};
        QTest::newRow("mistyped fields")
            << reply({{"question", question()}, {"answers", QJsonArray{junk, 7, "x"}}}) << 1;
        QTest::newRow("no question") << reply({{"answers", QJsonArray{answer(1, 9)}}}) << 1;
        QTest::newRow("answers not a list")
            << reply({{"question", question()}, {"answers", 5}}) << 0;
        QJsonObject fileAsking = question();
        fileAsking["text"] = "<img src=\"file:///etc/passwd\"><a href=\"file:///etc\">x</a>";
        QTest::newRow("html asking for files")
            << reply({{"question", fileAsking}, {"photo", QJsonArray{"../../etc/passwd", 3}}}) << 0;
        QByteArray deep = "{\"method\":\"get_one_q\",\"question\":{\"id\":77},\"answers\":[";
        for (int i = 0; i < 3000; ++i)
            deep += "{\"id\":1,\"comments\":[";
        for (int i = 0; i < 3000; ++i)
            deep += "]}";
        deep += "]}";
        QTest::newRow("deeper than the reader") << deep << -1;
    }
    void badReplies() {
        QFETCH(QByteArray, body);
        QFETCH(int, rows);
        _thread = body;
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_QUESTION}, {"id", Q}}));
        for (int i = 0; i < 20; ++i) {
            Clock::advance(Api::TICK);
            QTest::qWait(5);
        }
        if (rows < 0) {
            // Unreadable: the page waits as for a lost reply, and the queue ends it.
            QVERIFY(page() && !page()->isShown());
            for (int waited = 0; waited <= Api::WDT + Api::TICK; waited += Api::TICK)
                Clock::advance(Api::TICK);
            QTest::qWait(5);
            QVERIFY(_main->pages()->currentName() != Const::PAGE_QUESTION);
            return;
        }
        QTRY_VERIFY(page() && page()->isShown());
        QCOMPARE(page()->rows().size(), rows);
        QVERIFY(page()->header()->height() > 0);
    }
};

QTEST_MAIN(TestQuestionPage)
#include "tst_questionpage.moc"
