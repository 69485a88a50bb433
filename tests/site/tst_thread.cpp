// The question thread: get_one_q's records and nesting, what a view marks and clears, the
// question's web page, and the writes of the thread (new_answer, vote, chose_best_answer) with
// their rules and refusals, on fixtures written beside the demo community.

#include "SiteTestKit.h"

#include "Database.h"
#include "DemoThread.h"
#include "MemberStore.h"
#include "QuestionStore.h"
#include "ServiceContext.h"
#include "SiteConstants.h"
#include "SiteServer.h"
#include "SqlDate.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using namespace SiteTestKit;

namespace {

// These two names mean nothing to the server until initTestCase links them to members 2 and 3.
const QString phone2 = QStringLiteral("phone-of-2");
const QString phone3 = QStringLiteral("phone-of-3");

// Who sends a request: a device and the my_id it claims.
struct Sender {
    QString device;
    QString myId;
};
const Sender demo{demoDevice, "1"};
const Sender member2{phone2, "2"};
const Sender member3{phone3, "3"};
// The demo member's device claiming another member: acts for nobody.
const Sender impostor{demoDevice, "2"};
// This device is never linked to a member, and 0 is the my_id sent with it.
const Sender guest{"guest-device", "0"};

// Every row of a thread, depth first, with its depth.
void flatten(const QJsonArray& rows, int depth, QList<QPair<QJsonObject, int>>& out) {
    // A row goes out before its comments, which gives the order a reader sees from top to bottom.
    // A row without "comments" yields an empty array, and that ends the recursion. Callers start
    // with depth 0, so answers have depth 0 and comments 1 or more.
    for (const QJsonValue& v : rows) {
        out << qMakePair(v.toObject(), depth);
        flatten(v.toObject().value("comments").toArray(), depth + 1, out);
    }
}

} // namespace

// All tests share one server and its database and run in the order declared here. Each writes its
// own questions, and nothing is removed between them, so checks compare a count taken before a
// request with one taken after it, or look at the ids the test has just made. Members 1 to 5 have
// fixed parts: 1 is the demo member who sends most requests, 2 usually asks, 3 answers, 4
// comments, 5 adds further votes and answers.
class TestThread : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void threadRecords();
    void pollStates_data();
    void pollStates();
    void viewMarksAndClears();
    void guestViewOnlyCounts();
    void unknownQuestion_data();
    void unknownQuestion();
    void newAnswer_data();
    void newAnswer();
    void answersToOneselfAreRead();
    void deepestLevelTakesNoReply();
    void pendingPhotosOnly();
    void pollVote_data();
    void pollVote();
    void vote_data();
    void vote();
    void chooseBest_data();
    void chooseBest();
    void webPage();
    void webPageRefuses_data();
    void webPageRefuses();
    void bigThread();

private:
    QJsonObject send(const QString& method, const Sender& who, const Params& params = {}) const;
    // Not a plain read: each successful call raises the question's view count, and for a
    // recognised member it also marks news as read and records the view. Take any "before" value
    // ahead of it.
    QJsonObject getOne(qint64 id, const Sender& who = demo) const;
    qint64 count(const QString& sql, const QVariantList& values = {}) const;
    // Returns a fresh store each time, over the same database the server answers from, so fixtures
    // written through it show up in the next request.
    QuestionStore store() const { return QuestionStore(_server->context().database()); }
    // A question with an answer of member 3 and a comment of member 4 on it.
    struct Small {
        qint64 question = 0;
        qint64 answer = 0;
        qint64 comment = 0;
    };
    // Closing happens after the rows are written; open = false gives a closed question that
    // already has its answer and comment.
    Small smallThread(qint64 author, bool open = true);
    // Appends the ids of the three options to the list, which must not be null and should start
    // empty, as callers use positions 0 to 2.
    qint64 pollOf(qint64 author, bool open, QList<qint64>* variants);
    qint64 pendingPhoto(const QString& created = SqlDate::now());

    // Declared before the server so that it outlives it.
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
    QUrl _base;
};

void TestThread::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    // When this fails Qt Test runs none of the test functions, so they can use _server and _base
    // without checking.
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
    _base = _server->baseUrl();
    // From here on a request from this phone with my_id 2 acts as member 2. Without the link it
    // would be treated like the guest's.
    QVERIFY(_server->context().members().linkDevice(phone2, 2));
    QVERIFY(_server->context().members().linkDevice(phone3, 3));
}

void TestThread::cleanupTestCase() {
    // The server is destroyed before the directory, which QTemporaryDir deletes together with its
    // contents.
    _server.reset();
    _dir.reset();
}

QJsonObject TestThread::send(const QString& method, const Sender& who, const Params& params) const {
    const QJsonObject reply = call(_base, method, who.device, who.myId, params);
    // Only warns and still returns the reply, so the failure is reported by the caller's own
    // check, with the reply in the log beside it. Refusals carry the method name too and do not
    // warn.
    if (reply.value("method").toString() != method)
        qWarning("no reply for %s: %s", qPrintable(method), jsonText(reply).constData());
    return reply;
}

QJsonObject TestThread::getOne(qint64 id, const Sender& who) const {
    return send("get_one_q", who, {{"id", QString::number(id)}});
}

qint64 TestThread::count(const QString& sql, const QVariantList& values) const {
    // Also used to read one column of one row, such as is_read. The -1 keeps "no result" apart
    // from a stored 0.
    return _server->context().database().scalar(sql, values, -1).toLongLong();
}

TestThread::Small TestThread::smallThread(qint64 author, bool open) {
    QuestionStore s = store();
    Small t;
    // Recent, as a question being answered is: it stands on the first page of its feeds.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The three rows are ten seconds apart and all in the past, so their order is fixed without
    // waiting.
    t.question = s.addQuestion(author, "Small thread", "<p>text</p>", SqlDate::fromSecs(now - 30));
    // The last argument stores the row as already read. The tests about news leave it out to get
    // an unread one.
    t.answer = s.addAnswer(t.question, 0, 3, "answer of 3", SqlDate::fromSecs(now - 20), true);
    t.comment =
        s.addAnswer(t.question, t.answer, 4, "comment of 4", SqlDate::fromSecs(now - 10), true);
    if (!open)
        s.setOpen(t.question, false);
    return t;
}

// Votes of a poll are stored as rows of the answers table. That is why pollVote counts answers to
// see whether a vote was taken, and why vote can look up such a row by member.
qint64 TestThread::pollOf(qint64 author, bool open, QList<qint64>* variants) {
    QuestionStore s = store();
    const qint64 q = s.addQuestion(author, "Poll?", "", "2024-02-01 10:00:00", true);
    // The ids are kept in position order, the order in which the reply lists the options, so
    // variants.at(i) belongs to the i-th option.
    for (int i = 1; i <= 3; ++i)
        *variants << s.addVariant(q, i, QStringLiteral("Option %1").arg(i));
    // Two votes for the first option, one for the second.
    s.addPollVote(q, variants->at(0), 3, "2024-02-01 11:00:00");
    s.addPollVote(q, variants->at(0), 4, "2024-02-01 11:00:00");
    // The totals are now 2, 1 and 0, leaving the third option free for tests that add a single
    // vote and expect a count of 1.
    s.addPollVote(q, variants->at(1), 5, "2024-02-01 11:00:00");
    if (!open)
        s.setOpen(q, false);
    return q;
}

qint64 TestThread::pendingPhoto(const QString& created) {
    // Owned by member 0 and attached to nothing; only the device key ties the photo to its sender.
    return store().addPhoto(0, "img/photos/landscape-1.jpg", created,
                            MemberStore::deviceKey(demoDevice));
}

void TestThread::threadRecords() {
    QuestionStore s = store();
    // Fixed dates, because the reply's formatted "dt" is compared letter by letter further down.
    const qint64 q =
        s.addQuestion(2, "<b>Whose</b> thread?", "<p>Text :)</p>", "2024-03-01 10:00:00");
    // Photos in position order, whatever the order they were stored in.
    const qint64 p2 = s.addPhoto(2, "img/photos/landscape-2.jpg", "2024-03-01 10:00:00");
    const qint64 p1 = s.addPhoto(2, "img/photos/landscape-1.jpg", "2024-03-01 10:00:00");
    // The photo stored first gets position 2 and the other position 1, so sorting by id would give
    // the wrong order.
    QVERIFY(s.attachPhoto(p2, q, 0, 2) && s.attachPhoto(p1, q, 0, 1));
    // The tree built here is a1 with c1 and c3 under it, c2 under c1, and a2 beside a1. By date
    // alone a2 would come second; in the thread it comes last.
    const qint64 a1 = s.addAnswer(q, 0, 3, "first answer", "2024-03-01 11:00:00", true);
    const qint64 a2 = s.addAnswer(q, 0, 1, "demo's answer", "2024-03-01 12:00:00", true);
    const qint64 c1 = s.addAnswer(q, a1, 1, "comment on a1", "2024-03-01 13:00:00", true);
    const qint64 c2 = s.addAnswer(q, c1, 3, "comment on c1", "2024-03-01 14:00:00", true);
    const qint64 c3 = s.addAnswer(q, a1, 4, "second comment on a1", "2024-03-01 15:00:00", true);
    const qint64 pa = s.addPhoto(3, "img/photos/landscape-3.jpg", "2024-03-01 11:00:00");
    QVERIFY(s.attachPhoto(pa, 0, a1, 1));
    // Two votes up and one down give a1 a total of 1. The first is the demo member's own, which
    // the reply shows as vote_status 1.
    QVERIFY(s.addVote(a1, 1, 1, "2024-03-02 10:00:00") &&
            s.addVote(a1, 4, 1, "2024-03-02 10:00:00") &&
            s.addVote(a1, 5, -1, "2024-03-02 10:00:00"));
    QVERIFY(s.addVote(c2, 2, -1, "2024-03-02 10:00:00"));
    // The second argument says the choice has already been seen by the answer's author. Made
    // through the store, the choice leaves the question open, unlike the request
    // chose_best_answer.
    QVERIFY(s.chooseBest(a1, true));

    const QJsonObject reply = getOne(q);
    QCOMPARE(reply.value("method").toString(), QStringLiteral("get_one_q"));
    const QJsonObject question = reply.value("question").toObject();
    // The whole record is compared, so an extra field fails as much as a missing one. "view" is 1
    // because this request counts itself, and "cnt_answer" is 2 because only a1 and a2 are
    // answers; the three comments are not counted.
    const QJsonObject expected{{"id", q},
                               {"user", 2},
                               {"title", "<b>Whose</b> thread?"},
                               {"text", "<p>Text :)</p>"},
                               {"dt", "01.03.2024 10:00"},
                               {"sql_dt", "2024-03-01 10:00:00"},
                               {"view", 1},
                               {"cnt_answer", 2},
                               {"name", "Олександр"},
                               {"surname", "Коваленко"},
                               {"ava", "img/ava/2.png"},
                               {"open", 1},
                               {"opros", 0},
                               {"sub", 0}};
    QVERIFY2(question == expected, jsonText(question));
    // Paths are stored without a leading slash and sent with one.
    QCOMPARE(reply.value("photo").toArray(),
             QJsonArray({"/img/photos/landscape-1.jpg", "/img/photos/landscape-2.jpg"}));
    QCOMPARE(reply.value("url").toString(), _base.toString() + "q/" + QString::number(q));
    QVERIFY(!reply.contains("variant"));

    QList<QPair<QJsonObject, int>> rows;
    flatten(reply.value("answers").toArray(), 0, rows);
    // Answers oldest first; each followed by its comments, depth first.
    const QList<QPair<qint64, int>> order = {{a1, 0}, {c1, 1}, {c2, 2}, {c3, 1}, {a2, 0}};
    // Checked before the loop, so that at(i) stays inside both lists.
    QCOMPARE(rows.size(), order.size());
    for (int i = 0; i < order.size(); ++i) {
        QCOMPARE(rows.at(i).first.value("id").toInteger(), order.at(i).first);
        QCOMPARE(rows.at(i).second, order.at(i).second);
    }
    const QJsonObject first = rows.at(0).first;
    QCOMPARE(first.value("user").toInt(), 3);
    // Each row also names the question's author, here member 2, beside its own author in "user".
    QCOMPARE(first.value("user_q").toInt(), 2);
    QCOMPARE(first.value("question").toInteger(), q);
    QCOMPARE(first.value("vote").toInt(), 1);
    QCOMPARE(first.value("vote_status").toInt(), 1); // the demo member voted it up
    QCOMPARE(first.value("best").toInt(), 1);
    // "comment" holds the id of the parent row as a string; "0" means the row answers the question
    // itself.
    QCOMPARE(first.value("comment").toString(), QStringLiteral("0"));
    QCOMPARE(first.value("open").toInt(), 1);
    QCOMPARE(first.value("photo").toArray(), QJsonArray({"/img/photos/landscape-3.jpg"}));
    QCOMPARE(first.value("name").toString(), QStringLiteral("Emily"));
    QCOMPARE(first.value("dt").toString(), QStringLiteral("01.03.2024 11:00"));
    // vote_status is 2 on the viewer's own rows, 1 or -1 after their vote up or down, and 0 when
    // they have not voted. c2 further down has a total of -1 but status 0, since that vote is
    // member 2's.
    QCOMPARE(rows.at(1).first.value("vote_status").toInt(), 2); // own comment
    QCOMPARE(rows.at(1).first.value("comment").toString(), QString::number(a1));
    QCOMPARE(rows.at(2).first.value("comment").toString(), QString::number(c1));
    QCOMPARE(rows.at(2).first.value("vote").toInt(), -1);
    QCOMPARE(rows.at(2).first.value("vote_status").toInt(), 0);
    // Empty lists are left out of a row rather than sent as empty arrays.
    QVERIFY(!rows.at(2).first.contains("photo") && !rows.at(2).first.contains("comments"));
    QCOMPARE(rows.at(4).first.value("best").toInt(), 0);
    QCOMPARE(rows.at(4).first.value("vote_status").toInt(), 2); // own answer

    // The same thread closed: nothing in it takes a reply any more.
    QVERIFY(s.setOpen(q, false));
    QList<QPair<QJsonObject, int>> closed;
    const QJsonObject again = getOne(q);
    QCOMPARE(again.value("question").toObject().value("open").toInt(), 0);
    flatten(again.value("answers").toArray(), 0, closed);
    QCOMPARE(closed.size(), rows.size());
    // "open" on a row tells whether it takes a reply, so closing the question has to turn it off
    // at every depth.
    for (const auto& [row, depth] : closed)
        QCOMPARE(row.value("open").toInt(), 0);
    // A question without photos or answers has neither list.
    const qint64 bare = s.addQuestion(2, "Bare question", "", "2024-03-01 10:00:00");
    const QJsonObject empty = getOne(bare);
    QVERIFY2(!empty.contains("photo") && !empty.contains("answers") && !empty.contains("variant"),
             jsonText(empty));
}

void TestThread::pollStates_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("voter"); // 0: none; else the member who voted for option 3 first
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("results");
    // The only row without results: an open poll and a member who can still vote.
    QTest::newRow("before voting") << true << 0 << "demo" << false;
    QTest::newRow("after voting") << true << 1 << "demo" << true;
    QTest::newRow("closed") << false << 0 << "demo" << true;
    // A sender who cannot vote gets the results at once, and so does one claiming another member's
    // id in the next row.
    QTest::newRow("guest") << true << 0 << "guest" << true;
    QTest::newRow("claiming another member") << true << 0 << "impostor" << true;
}

void TestThread::pollStates() {
    QFETCH(bool, open);
    QFETCH(int, voter);
    QFETCH(QString, who);
    QFETCH(bool, results);
    QList<qint64> variants;
    const qint64 q = pollOf(2, open, &variants);
    // Voter 1 is the demo member who then sends the request, so the vote is the viewer's own.
    if (voter > 0)
        QVERIFY(store().addPollVote(q, variants.at(2), voter, "2024-02-02 10:00:00") > 0);
    // The table holds the sender as a word, which is turned into the real one here.
    const Sender sender = who == "demo" ? demo : who == "guest" ? guest : impostor;
    const QJsonObject reply = getOne(q, sender);
    QCOMPARE(reply.value("question").toObject().value("opros").toInt(), 1);
    // The votes are rows of the answers table, yet they must not show up as answers of the
    // question.
    QVERIFY(!reply.contains("answers"));
    const QJsonArray options = reply.value("variant").toArray();
    QCOMPARE(options.size(), 3);
    const QList<int> counts = voter > 0 ? QList<int>{2, 1, 1} : QList<int>{2, 1, 0};
    // Without the extra vote, 2 of 3 is 66.7 and rounds to 67, and 1 of 3 gives 33. With it, 2, 1
    // and 1 of 4 give 50, 25 and 25.
    const QList<int> percents = voter > 0 ? QList<int>{50, 25, 25} : QList<int>{67, 33, 0};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject o = options.at(i).toObject();
        QCOMPARE(o.value("id").toInteger(), variants.at(i));
        QCOMPARE(o.value("text").toString(), QStringLiteral("Option %1").arg(i + 1));
        // Without a count the client shows a button to vote.
        QCOMPARE(o.contains("count"), results);
        if (results) {
            QCOMPARE(o.value("count").toInt(), counts.at(i));
            QCOMPARE(o.value("percent").toInt(), percents.at(i));
            // Only the third option can be marked, and only when the viewer voted for it.
            QCOMPARE(o.value("voted").toInt(), voter > 0 && i == 2 ? 1 : 0);
        }
    }
}

void TestThread::viewMarksAndClears() {
    QuestionStore s = store();
    // News for the demo member in two questions: an unread answer to their question, and
    // in another one an unread comment, an unread vote and an unseen best choice on their
    // answer. The same kinds of rows for member 2 stand beside them and stay unread.
    // Recent, so that each stands on the first page of its feed or section.
    const qint64 t0 = QDateTime::currentSecsSinceEpoch() - 100;
    // t0 lies 100 seconds back and the largest offset is 30, so no row is dated in the future.
    auto at = [&](int secs) { return SqlDate::fromSecs(t0 + secs); };
    const qint64 mine = s.addQuestion(1, "Mine, with news", "", at(0));
    const qint64 news = s.addAnswer(mine, 0, 3, "unread answer", at(10));
    const qint64 theirs = s.addQuestion(5, "Theirs", "", at(0));
    // Stored unread as well, but as news for member 5, who asked the question; it must not enter
    // the demo member's counts.
    const qint64 myAnswer = s.addAnswer(theirs, 0, 1, "demo answers", at(1));
    const qint64 other = s.addAnswer(theirs, 0, 2, "2 answers", at(2));
    s.addAnswer(theirs, myAnswer, 3, "unread comment", at(20));
    s.addAnswer(theirs, other, 3, "comment for 2", at(20));
    QVERIFY(s.addVote(myAnswer, 4, 1, at(30)));
    QVERIFY(s.addVote(other, 4, 1, at(30)));
    // False leaves the choice unseen, which puts the answer into the "best" section of feed 431.
    QVERIFY(s.chooseBest(myAnswer, false));

    // Taken when all fixtures are in place and nothing has been viewed yet.
    const QJsonObject before = send("unread_notice", demo);
    // Looks for an id on the first page of a feed. Field and key differ by feed: 412 lists
    // "questions" by "id", while 431 has sections whose rows name the answer in "aid".
    auto inFeed = [&](const QString& type, const char* field, qint64 id, const char* key) {
        const QJsonObject page = send("get_q", demo, {{"type", type}, {"from", "0"}, {"to", "9"}});
        for (const QJsonValue& v : page.value(field).toArray()) {
            if (v.toObject().value(key).toInteger() == id)
                return true;
        }
        return false;
    };
    // Shows that the news is listed at first; otherwise its absence after the views would prove
    // nothing.
    QVERIFY(inFeed("412", "questions", mine, "id"));
    for (const char* section : {"best", "comment", "vote"})
        QVERIFY2(inFeed("431", section, myAnswer, "aid"), section);
    // The unread comment under member 2's answer is the control: it sits in the same thread and
    // must survive the demo member's view.
    const qint64 unreadOf2 =
        count("SELECT COUNT(*) FROM answers WHERE is_read = 0 AND parent_id = ?", {other});

    // The order of these two views matters for the last check, where the question viewed later
    // stands on top.
    QCOMPARE(getOne(mine).value("question").toObject().value("id").toInteger(), mine);
    QCOMPARE(getOne(theirs).value("question").toObject().value("id").toInteger(), theirs);

    const QJsonObject after = send("unread_notice", demo);
    // Down by exactly one each: the answer in the first question, and the comment on the demo
    // member's answer in the second.
    QCOMPARE(after.value("cnt_answer").toInt(), before.value("cnt_answer").toInt() - 1);
    QCOMPARE(after.value("cnt_comment").toInt(), before.value("cnt_comment").toInt() - 1);
    QVERIFY(!inFeed("412", "questions", mine, "id"));
    for (const char* section : {"best", "comment", "vote"})
        QVERIFY2(!inFeed("431", section, myAnswer, "aid"), section);
    QCOMPARE(count("SELECT is_read FROM answers WHERE id = ?", {news}), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM answers WHERE is_read = 0 AND parent_id = ?", {other}),
             unreadOf2);
    // The vote on member 2's answer is still unread, although the thread it belongs to has been
    // viewed.
    QCOMPARE(count("SELECT is_read FROM answer_votes WHERE answer_id = ?", {other}), 0);
    // The viewed feed has the last one on top.
    const QJsonArray viewed = send("get_q", demo, {{"type", "290"}, {"from", "0"}, {"to", "9"}})
                                  .value("questions")
                                  .toArray();
    QCOMPARE(viewed.at(0).toObject().value("id").toInteger(), theirs);
    QCOMPARE(viewed.at(1).toObject().value("id").toInteger(), mine);
}

void TestThread::guestViewOnlyCounts() {
    // The question belongs to member 1, so the unread answer below would be cleared by a proper
    // view of the demo member.
    const Small t = smallThread(1);
    QuestionStore s = store();
    const qint64 unread = s.addAnswer(t.question, 0, 5, "unread", SqlDate::now());
    const qint64 views = count("SELECT view_count FROM questions WHERE id = ?", {t.question});
    // The impostor sends from the demo member's own device, but with my_id 2 the view must not
    // count as that member's.
    for (const Sender& who : {guest, impostor})
        QCOMPARE(getOne(t.question, who).value("question").toObject().value("id").toInteger(),
                 t.question);
    // Both requests count as views, even though neither leaves a trace of who looked.
    QCOMPARE(count("SELECT view_count FROM questions WHERE id = ?", {t.question}), views + 2);
    QCOMPARE(count("SELECT is_read FROM answers WHERE id = ?", {unread}), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM question_views WHERE question_id = ?", {t.question}), 0);
}

void TestThread::unknownQuestion_data() {
    QTest::addColumn<Params>("params");
    QTest::newRow("missing") << Params{};
    QTest::newRow("empty") << Params{{"id", ""}};
    QTest::newRow("junk") << Params{{"id", "abc"}};
    QTest::newRow("zero") << Params{{"id", "0"}};
    QTest::newRow("negative") << Params{{"id", "-1"}};
    QTest::newRow("unknown") << Params{{"id", "987654321"}};
    // Has to be refused as a whole, not read as the number 1 it begins with.
    QTest::newRow("sql") << Params{{"id", "1 OR 1=1"}};
    // Too large for a 64-bit integer, so it must not wrap round or be cut to some existing id.
    QTest::newRow("huge") << Params{{"id", "99999999999999999999999"}};
}

void TestThread::unknownQuestion() {
    QFETCH(Params, params);
    // Sums over all questions, so a view counted on any of them by mistake would be noticed.
    const qint64 views = count("SELECT SUM(view_count) FROM questions");
    const QJsonObject reply = send("get_one_q", demo, params);
    // QJsonObject returns its keys sorted, which lets the list be compared directly: there is an
    // error, the method name and nothing else.
    QVERIFY2(QStringList(reply.keys()) == QStringList({"error", "method"}), jsonText(reply));
    QCOMPARE(count("SELECT SUM(view_count) FROM questions"), views);
}

void TestThread::newAnswer_data() {
    QTest::addColumn<Params>("params");   // $Q, $A, $C are put in from the fixture
    QTest::addColumn<QString>("sender");  // "demo", "impostor", "guest"
    QTest::addColumn<QString>("outcome"); // "answer", "comment on $A", "comment on $C", "refused"
    QTest::addColumn<QString>("stored");  // the stored text, for the accepted
    const QString typed = "Hello <b>world</b> & more\nline 2 :)";
    // What is stored for the text above: markup characters become entities, the line break becomes
    // <br>, and the smile stays as typed.
    const QString escaped = "Hello &lt;b&gt;world&lt;/b&gt; &amp; more<br>line 2 :)";
    QTest::newRow("answer") << Params{{"question_id", "$Q"}, {"comment_id", "0"}, {"text", typed}}
                            << "demo"
                            << "answer" << escaped;
    // A missing comment_id means the same as "0", and blanks around the text are dropped before it
    // is stored.
    QTest::newRow("answer without comment_id")
        << Params{{"question_id", "$Q"}, {"text", "  trimmed  "}} << "demo"
        << "answer"
        << "trimmed";
    QTest::newRow("comment on an answer")
        << Params{{"question_id", "$Q"}, {"comment_id", "$A"}, {"text", "re"}} << "demo"
        << "comment on $A"
        << "re";
    QTest::newRow("comment on a comment")
        << Params{{"question_id", "$Q"}, {"comment_id", "$C"}, {"text", "re re"}} << "demo"
        << "comment on $C"
        << "re re";
    // ж takes two bytes in UTF-8, so 5000 of them make 10000 bytes: the limit counts characters.
    // The refusals below hold the same text with 5001.
    QTest::newRow("longest text") << Params{{"question_id", "$Q"}, {"text", QString(5000, u'ж')}}
                                  << "demo"
                                  << "answer" << QString(5000, u'ж');
    // These all come from the demo member and differ only in the parameters, so the loop below
    // adds the sender and the outcome.
    const QList<QPair<const char*, Params>> refusals = {
        {"closed question", {{"question_id", "$Closed"}, {"text", "late"}}},
        {"poll", {{"question_id", "$Poll"}, {"text", "an answer to a poll"}}},
        {"comment on another question's answer",
         {{"question_id", "$Q"}, {"comment_id", "$Other"}, {"text", "x"}}},
        {"unknown comment_id", {{"question_id", "$Q"}, {"comment_id", "987654321"}, {"text", "x"}}},
        {"junk comment_id", {{"question_id", "$Q"}, {"comment_id", "x"}, {"text", "x"}}},
        {"negative comment_id", {{"question_id", "$Q"}, {"comment_id", "-5"}, {"text", "x"}}},
        {"empty text", {{"question_id", "$Q"}, {"text", ""}}},
        {"blank text", {{"question_id", "$Q"}, {"text", " \n\t "}}},
        {"missing text", {{"question_id", "$Q"}}},
        {"text too long", {{"question_id", "$Q"}, {"text", QString(5001, u'ж')}}},
        {"unknown question", {{"question_id", "987654321"}, {"text", "x"}}},
        {"missing question", {{"text", "x"}}},
        {"junk question", {{"question_id", "1; DROP TABLE answers"}, {"text", "x"}}},
    };
    for (const auto& [tag, params] : refusals)
        QTest::newRow(tag) << params << "demo"
                           << "refused" << QString();
    // The parameters are those of an acceptable answer; only the sender is wrong.
    QTest::newRow("another member's id")
        << Params{{"question_id", "$Q"}, {"text", "x"}} << "impostor"
        << "refused" << QString();
    QTest::newRow("guest") << Params{{"question_id", "$Q"}, {"text", "x"}} << "guest"
                           << "refused" << QString();
}

void TestThread::newAnswer() {
    QFETCH(Params, params);
    QFETCH(QString, sender);
    QFETCH(QString, outcome);
    QFETCH(QString, stored);
    // Member 2 asks all four questions, so the demo member answers somebody else and the new row
    // is unread.
    const Small t = smallThread(2);
    const Small closed = smallThread(2, false);
    const Small other = smallThread(2);
    QList<qint64> variants;
    const qint64 poll = pollOf(2, true, &variants);
    // The table is filled before these questions exist, so its rows carry placeholders. The ids
    // are only known here and are different for each row.
    const QHash<QString, qint64> ids = {{"$Q", t.question}, {"$A", t.answer},
                                        {"$C", t.comment},  {"$Closed", closed.question},
                                        {"$Poll", poll},    {"$Other", other.answer}};
    // Changes this row's own copy of the parameters. A value is replaced only when it is a
    // placeholder as a whole, so texts and literal ids pass through.
    for (auto& [name, value] : params) {
        if (ids.contains(value))
            value = QString::number(ids.value(value));
    }
    // Counted after the fixtures, whose answers and poll votes are rows of this table too.
    const qint64 rowsBefore = count("SELECT COUNT(*) FROM answers");
    const QJsonObject reply = send("new_answer",
                                   sender == "demo"    ? demo
                                   : sender == "guest" ? guest
                                                       : impostor,
                                   params);

    if (outcome == "refused") {
        QVERIFY2(reply.contains("error") && !reply.contains("answers"), jsonText(reply));
        QCOMPARE(count("SELECT COUNT(*) FROM answers"), rowsBefore);
        return;
    }
    QCOMPARE(count("SELECT COUNT(*) FROM answers"), rowsBefore + 1);
    const QJsonArray answers = reply.value("answers").toArray();
    QCOMPARE(answers.size(), 1);
    const QJsonObject r = answers.first().toObject();
    // Both comment outcomes end in their placeholder: "$A" means the parent is the answer,
    // anything else here the comment.
    const qint64 parent = outcome == "answer" ? 0 : outcome.endsWith("$A") ? t.answer : t.comment;
    QCOMPARE(r.value("comment").toString(), QString::number(parent));
    QCOMPARE(r.value("text").toString(), stored);
    QCOMPARE(r.value("user").toInt(), 1);
    QCOMPARE(r.value("user_q").toInt(), 2);
    QCOMPARE(r.value("question").toInteger(), t.question);
    QCOMPARE(r.value("vote").toInt(), 0);
    QCOMPARE(r.value("vote_status").toInt(), 2);
    QCOMPARE(r.value("open").toInt(), 1);
    QCOMPARE(r.value("name").toString(), QStringLiteral("Анна"));
    const qint64 id = r.value("id").toInteger();
    // COALESCE lets a missing parent count as 0, so one query serves answers and comments alike.
    // It has to run before the question's author views the thread below, because that view marks
    // the row as read.
    QCOMPARE(count("SELECT COUNT(*) FROM answers WHERE id = ? AND question_id = ? AND member_id = 1"
                   " AND COALESCE(parent_id, 0) = ? AND text = ? AND is_read = 0",
                   {id, t.question, parent, stored}),
             1);
    // The next get_one_q has the new row.
    QList<QPair<QJsonObject, int>> rows;
    // Read as member 2 rather than the sender, so the row is shown to be visible to others.
    flatten(getOne(t.question, member2).value("answers").toArray(), 0, rows);
    bool found = false;
    for (const auto& [row, depth] : rows)
        found =
            found || (row.value("id").toInteger() == id && row.value("text").toString() == stored);
    QVERIFY(found);
}

void TestThread::answersToOneselfAreRead() {
    // The demo member asks this question, so what they write in it themselves is no news for
    // anyone.
    const Small t = smallThread(1);
    const qint64 myAnswer =
        send("new_answer", demo, {{"question_id", QString::number(t.question)}, {"text", "self"}})
            .value("answers")
            .toArray()
            .first()
            .toObject()
            .value("id")
            .toInteger();
    const qint64 reply = send("new_answer", demo,
                              {{"question_id", QString::number(t.question)},
                               {"comment_id", QString::number(myAnswer)},
                               {"text", "self again"}})
                             .value("answers")
                             .toArray()
                             .first()
                             .toObject()
                             .value("id")
                             .toInteger();
    // A refused request gives id 0 through the chain of default values above, and stops the test
    // here.
    QVERIFY(myAnswer > 0 && reply > 0);
    QCOMPARE(count("SELECT is_read FROM answers WHERE id = ?", {myAnswer}), 1);
    QCOMPARE(count("SELECT is_read FROM answers WHERE id = ?", {reply}), 1);
    // Member 3's answer to the demo member's question, and reply to their answer, are news.
    const QJsonObject before = send("unread_notice", demo);
    send("new_answer", member3, {{"question_id", QString::number(t.question)}, {"text", "news"}});
    // Member 3 replies to the demo member's answer, which stands in the demo member's own
    // question. It counts once, as a comment, so each of the two counters rises by one and not by
    // two.
    send("new_answer", member3,
         {{"question_id", QString::number(t.question)},
          {"comment_id", QString::number(myAnswer)},
          {"text", "news too"}});
    const QJsonObject after = send("unread_notice", demo);
    QCOMPARE(after.value("cnt_answer").toInt(), before.value("cnt_answer").toInt() + 1);
    QCOMPARE(after.value("cnt_comment").toInt(), before.value("cnt_comment").toInt() + 1);
}

void TestThread::deepestLevelTakesNoReply() {
    const Small t = smallThread(2);
    QuestionStore s = store();
    qint64 parent = t.answer;
    // t.answer has depth 0 and each pass goes one level down. With a limit of 5, for example, four
    // passes leave parent at depth 4, and the reply sent below lands on 5.
    for (int depth = 1; depth < SiteConstants::MAX_COMMENT_DEPTH; ++depth)
        parent = s.addAnswer(t.question, parent, depth % 2 ? 5 : 6, "deeper", SqlDate::now(), true);
    auto reply = [&](qint64 to) {
        return send("new_answer", demo,
                    {{"question_id", QString::number(t.question)},
                     {"comment_id", QString::number(to)},
                     {"text", "one more"}});
    };
    // parent is one level above the deepest: a reply to it is the last level, and closed.
    const QJsonObject last = reply(parent);
    const QJsonObject record = last.value("answers").toArray().first().toObject();
    // The accepted row already says that it takes no reply, and the next request shows that the
    // server holds to it.
    QCOMPARE(record.value("open").toInt(), 0);
    const QJsonObject refused = reply(record.value("id").toInteger());
    QVERIFY2(refused.contains("error"), jsonText(refused));

    QList<QPair<QJsonObject, int>> rows;
    const QJsonObject thread = getOne(t.question);
    flatten(thread.value("answers").toArray(), 0, rows);
    int deepest = 0;
    for (const auto& [row, depth] : rows) {
        deepest = qMax(deepest, depth);
        // Applies to every row, including the side branch from smallThread at depth 1: anything
        // above the limit is open, the last level is not.
        QCOMPARE(row.value("open").toInt(), depth < SiteConstants::MAX_COMMENT_DEPTH ? 1 : 0);
    }
    QCOMPARE(deepest, SiteConstants::MAX_COMMENT_DEPTH);
    // The whole reply still reads as JSON.
    QVERIFY(QJsonDocument::fromJson(QJsonDocument(thread).toJson()).isObject());
}

void TestThread::pendingPhotosOnly() {
    const Small t = smallThread(2);
    const qint64 first = pendingPhoto();
    const qint64 second = store().addPhoto(0, "img/photos/landscape-2.jpg", SqlDate::now(),
                                           MemberStore::deviceKey(demoDevice));
    // Sent by member 2's phone: no question or answer of another device takes it.
    const qint64 foreign = store().addPhoto(0, "img/photos/landscape-3.jpg", SqlDate::now(),
                                            MemberStore::deviceKey(phone2));
    // 25 hours old, which is past the age at which a waiting photo can still be used.
    const qint64 expired =
        pendingPhoto(SqlDate::fromSecs(QDateTime::currentSecsSinceEpoch() - 25 * 3600));
    const qint64 taken = pendingPhoto();
    // Attached to the question beforehand, so it is no longer waiting for anything.
    QVERIFY(store().attachPhoto(taken, t.question, 0, 1));
    // One request mixes usable and unusable photos. The usable ones come in the order second,
    // first, the reverse of their ids, and first is named twice.
    const QJsonObject reply = send("new_answer", demo,
                                   {{"question_id", QString::number(t.question)},
                                    {"text", "with photos"},
                                    {"upload1", QString::number(second)},
                                    {"upload2", QString::number(foreign)},
                                    {"upload3", QString::number(expired)},
                                    {"upload4", QString::number(first)},
                                    {"upload5", QString::number(taken)},
                                    {"upload6", "987654321"},
                                    {"upload7", "junk"},
                                    {"upload8", QString::number(first)}});
    const QJsonObject r = reply.value("answers").toArray().first().toObject();
    // Two photos, in the order of the upload numbers. The unusable ones are passed over without
    // the answer being refused, and the repeated one is not shown twice.
    QCOMPARE(r.value("photo").toArray(),
             QJsonArray({"/img/photos/landscape-2.jpg", "/img/photos/landscape-1.jpg"}));
    const qint64 answer = r.value("id").toInteger();
    QCOMPARE(count("SELECT answer_id FROM photos WHERE id = ?", {second}), answer);
    // It was sent as upload4 but gets position 2: photos passed over leave no gaps in the
    // numbering.
    QCOMPARE(count("SELECT position FROM photos WHERE id = ?", {first}), 2);
    // The expired photo is only ignored; its row stays, still attached to nothing.
    QCOMPARE(count("SELECT COUNT(*) FROM photos WHERE id = ? AND answer_id IS NULL"
                   " AND question_id IS NULL",
                   {expired}),
             1);
    // Naming it in an answer must not move a photo away from the question it already belongs to.
    QCOMPARE(count("SELECT question_id FROM photos WHERE id = ?", {taken}), t.question);
    QCOMPARE(count("SELECT COUNT(*) FROM photos WHERE id = ? AND answer_id IS NULL"
                   " AND question_id IS NULL",
                   {foreign}),
             1);
    // Once taken, a photo goes with nothing else.
    const QJsonObject again = send("new_answer", member3,
                                   {{"question_id", QString::number(t.question)},
                                    {"text", "same photo"},
                                    {"upload1", QString::number(first)}});
    QVERIFY(!again.value("answers").toArray().first().toObject().contains("photo"));
    // The photo still belongs to the first answer after another answer has named it.
    QCOMPARE(count("SELECT answer_id FROM photos WHERE id = ?", {first}), answer);
}

void TestThread::pollVote_data() {
    QTest::addColumn<QString>("case_");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("first vote") << "first" << true;
    QTest::newRow("second vote") << "second" << false;
    QTest::newRow("another poll's option") << "other poll" << false;
    QTest::newRow("closed poll") << "closed" << false;
    QTest::newRow("not a poll") << "not a poll" << false;
    QTest::newRow("junk option") << "junk" << false;
    QTest::newRow("guest") << "guest" << false;
}

void TestThread::pollVote() {
    QFETCH(QString, case_);
    QFETCH(bool, accepted);
    // Each row of the table gets three polls and a plain question, so the options and ids sent in
    // the refused cases really exist, only in the wrong place.
    QList<qint64> variants;
    QList<qint64> otherVariants;
    QList<qint64> closedVariants;
    const qint64 poll = pollOf(2, true, &variants);
    pollOf(2, true, &otherVariants);
    const qint64 closed = pollOf(2, false, &closedVariants);
    const Small plain = smallThread(2);
    qint64 question = poll;
    // The third option starts with no votes, so an accepted vote makes its count exactly 1.
    QString option = QString::number(variants.at(2));
    Sender who = demo;
    // The earlier vote is for a different option, which shows that a vote can neither be repeated
    // nor changed.
    if (case_ == "second")
        QVERIFY(store().addPollVote(poll, variants.at(1), 1, "2024-02-02 10:00:00") > 0);
    else if (case_ == "other poll")
        option = QString::number(otherVariants.at(0));
    else if (case_ == "closed")
        question = closed, option = QString::number(closedVariants.at(0));
    else if (case_ == "not a poll")
        question = plain.question, option = QString::number(plain.answer);
    else if (case_ == "junk")
        option = "first";
    else if (case_ == "guest")
        who = guest;
    // Has to follow the earlier vote of the "second" case, which adds a row of its own.
    const qint64 rows = count("SELECT COUNT(*) FROM answers");
    // With opros set to 1, "text" carries the id of the chosen option instead of an answer's text.
    const QJsonObject reply = send("new_answer", who,
                                   {{"question_id", QString::number(question)},
                                    {"comment_id", "0"},
                                    {"text", option},
                                    {"opros", "1"}});
    // Exactly one of "ok" and "error" must be present, whichever is expected.
    QVERIFY2(reply.contains("ok") == accepted && reply.contains("error") == !accepted,
             jsonText(reply));
    QVERIFY(!reply.contains("answers"));
    QCOMPARE(count("SELECT COUNT(*) FROM answers"), rows + (accepted ? 1 : 0));
    if (accepted) {
        // The demo member has voted now, so the options come with their counts.
        const QJsonArray options = getOne(poll).value("variant").toArray();
        QCOMPARE(options.at(2).toObject().value("count").toInt(), 1);
        QCOMPARE(options.at(2).toObject().value("voted").toInt(), 1);
        // The same request once more changes nothing.
        QVERIFY(send("new_answer", who,
                     {{"question_id", QString::number(question)}, {"text", option}, {"opros", "1"}})
                    .contains("error"));
        QCOMPARE(count("SELECT COUNT(*) FROM answers"), rows + 1);
    }
}

void TestThread::vote_data() {
    QTest::addColumn<QString>("case_");
    // 0 stands for a refusal here, as an accepted vote always changes the total by 1 or -1.
    QTest::addColumn<int>("value"); // the change of the row's total, 0 when refused
    QTest::newRow("up") << "up" << 1;
    QTest::newRow("down") << "down" << -1;
    QTest::newRow("a comment") << "comment" << 1;
    QTest::newRow("twice") << "twice" << 0;
    QTest::newRow("own answer") << "own" << 0;
    QTest::newRow("closed question") << "closed" << 0;
    QTest::newRow("another question's qid") << "wrong qid" << 0;
    QTest::newRow("missing qid") << "no qid" << 0;
    QTest::newRow("value 2") << "value 2" << 0;
    QTest::newRow("value 0") << "value 0" << 0;
    QTest::newRow("junk value") << "junk value" << 0;
    QTest::newRow("poll vote row") << "poll row" << 0;
    QTest::newRow("unknown row") << "unknown" << 0;
    QTest::newRow("another member's id") << "impostor" << 0;
}

void TestThread::vote() {
    QFETCH(QString, case_);
    QFETCH(int, value);
    Small t = smallThread(2);
    const Small closed = smallThread(2, false);
    QString cid = QString::number(t.answer);
    QString qid = QString::number(t.question);
    QString sent = case_ == "down" ? "-1" : "1";
    Sender who = demo;
    // row and author say whose total and rating are watched. They must match the row voted on, so
    // cases that pick another row set them as well.
    qint64 row = t.answer;
    qint64 author = 3;
    if (case_ == "comment") {
        row = t.comment, author = 4, cid = QString::number(t.comment);
    } else if (case_ == "twice") {
        // The earlier vote is down and the one sent is up. Replacing it would move the total by 2,
        // so an unchanged total shows that the first vote stands.
        QVERIFY(store().addFirstVote(t.answer, 1, -1, SqlDate::now()));
    } else if (case_ == "own") {
        row = store().addAnswer(t.question, 0, 1, "own", SqlDate::now(), true);
        author = 1;
        cid = QString::number(row);
    } else if (case_ == "closed") {
        // The closed question's own id goes with its answer, leaving the closing as the only
        // reason to refuse.
        row = closed.answer, cid = QString::number(row), qid = QString::number(closed.question);
    } else if (case_ == "wrong qid") {
        qid = QString::number(closed.question);
    } else if (case_ == "no qid") {
        qid.clear();
    } else if (case_ == "value 2") {
        sent = "2";
    } else if (case_ == "value 0") {
        sent = "0";
    } else if (case_ == "junk value") {
        // Reads as 1 in most number parsers, but only the plain forms "1" and "-1" are taken.
        sent = "+1";
    } else if (case_ == "poll row") {
        QList<qint64> variants;
        const qint64 poll = pollOf(2, true, &variants);
        // Member 3 voted once in pollOf, so this finds one row: a poll vote stored among the
        // answers, which takes no votes itself.
        row = count("SELECT id FROM answers WHERE question_id = ? AND member_id = 3", {poll});
        cid = QString::number(row), qid = QString::number(poll);
    } else if (case_ == "unknown") {
        // row stays on the small thread's answer, to show that a vote for an unknown id does not
        // land there.
        cid = "987654321";
    } else if (case_ == "impostor") {
        who = impostor;
    }
    // SUM over no rows is NULL in SQL; COALESCE turns it into 0, so an answer without votes can be
    // compared too.
    const QString total = "SELECT COALESCE(SUM(value), 0) FROM answer_votes WHERE answer_id = ?";
    const qint64 before = count(total, {row});
    const qint64 rating = count("SELECT rating FROM members WHERE id = ?", {author});
    Params params{{"cid", cid}, {"value", sent}};
    // An empty qid leaves the parameter out altogether instead of sending it blank.
    if (!qid.isEmpty())
        params << qMakePair(QStringLiteral("qid"), qid);
    const QJsonObject reply = send("vote", who, params);
    QVERIFY2(reply.contains("ok") == (value != 0), jsonText(reply));
    QCOMPARE(count(total, {row}), before + value);
    // The author's rating moves with the vote: up or down by one when accepted, untouched when
    // refused.
    QCOMPARE(count("SELECT rating FROM members WHERE id = ?", {author}), rating + value);
    if (value != 0) {
        // A doubled request counts once.
        QVERIFY(send("vote", who, params).contains("error"));
        QCOMPARE(count(total, {row}), before + value);
        QList<QPair<QJsonObject, int>> rows;
        flatten(getOne(t.question).value("answers").toArray(), 0, rows);
        for (const auto& [r, depth] : rows) {
            // Finds the voted row at any depth; for the voter its vote_status is now the value
            // sent, 1 or -1.
            if (r.value("id").toInteger() == row)
                QCOMPARE(r.value("vote_status").toInt(), value);
        }
    }
}

void TestThread::chooseBest_data() {
    QTest::addColumn<QString>("case_");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("the author chooses") << "ok" << true;
    QTest::newRow("not the author") << "not author" << false;
    QTest::newRow("own answer") << "own" << false;
    QTest::newRow("a comment") << "comment" << false;
    QTest::newRow("uid not the author") << "uid" << false;
    QTest::newRow("missing uid") << "no uid" << false;
    QTest::newRow("closed question") << "closed" << false;
    QTest::newRow("another question's answer") << "other" << false;
    QTest::newRow("a second choice") << "second" << false;
    QTest::newRow("another member's id") << "impostor" << false;
}

void TestThread::chooseBest() {
    QFETCH(QString, case_);
    QFETCH(bool, accepted);
    // The demo member asks the question here, since only its author may choose.
    const Small t = smallThread(1);
    const Small closed = smallThread(1, false);
    const Small other = smallThread(1);
    // An answer by member 5, used as a rival choice both before and after the choice under test.
    const qint64 second =
        store().addAnswer(t.question, 0, 5, "another answer", SqlDate::now(), true);
    qint64 qid = t.question;
    qint64 cid = t.answer;
    // uid has to name the author of the chosen answer, which is member 3 in every small thread.
    QString uid = "3";
    Sender who = demo;
    if (case_ == "not author") {
        // Member 3 wrote the answer but did not ask the question.
        who = member3;
    } else if (case_ == "own") {
        // uid is set to match as well, so that choosing one's own answer is the only thing wrong.
        cid = store().addAnswer(t.question, 0, 1, "own", SqlDate::now(), true), uid = "1";
    } else if (case_ == "comment") {
        cid = t.comment, uid = "4";
    } else if (case_ == "uid") {
        uid = "4";
    } else if (case_ == "no uid") {
        uid.clear();
    } else if (case_ == "closed") {
        qid = closed.question, cid = closed.answer;
    } else if (case_ == "other") {
        // The answer belongs to another question of the same author, and uid 3 is right for it
        // too; only qid and cid do not go together.
        cid = other.answer;
    } else if (case_ == "second") {
        // Another answer is chosen first, so the request under test comes too late.
        QVERIFY(
            send("chose_best_answer", demo,
                 {{"qid", QString::number(qid)}, {"cid", QString::number(second)}, {"uid", "5"}})
                .contains("ok"));
    } else if (case_ == "impostor") {
        who = impostor;
    }
    Params params{{"qid", QString::number(qid)}, {"cid", QString::number(cid)}};
    if (!uid.isEmpty())
        params << qMakePair(QStringLiteral("uid"), uid);
    // Counted after the choice of the "second" case, which must remain the only one.
    const qint64 bests = count("SELECT COUNT(*) FROM answers WHERE is_best = 1");
    const QJsonObject reply = send("chose_best_answer", who, params);
    QVERIFY2(reply.contains("ok") == accepted && reply.contains("error") == !accepted,
             jsonText(reply));
    QCOMPARE(count("SELECT COUNT(*) FROM answers WHERE is_best = 1"), bests + (accepted ? 1 : 0));
    if (!accepted)
        return;
    // The choice settles the question: closed, in the archive, news for the answer's author.
    QCOMPARE(count("SELECT is_best + 10 * best_is_read FROM answers WHERE id = ?", {cid}), 1);
    // Sent by the asker, not by the answer's author, so it does not disturb the author's unseen
    // news.
    const QJsonObject thread = getOne(qid);
    QCOMPARE(thread.value("question").toObject().value("open").toInt(), 0);
    QCOMPARE(thread.value("answers").toArray().first().toObject().value("best").toInt(), 1);
    const QJsonArray archive = send("get_q", demo, {{"type", "32"}, {"from", "0"}, {"to", "9"}})
                                   .value("questions")
                                   .toArray();
    bool archived = false;
    for (const QJsonValue& v : archive)
        archived = archived || v.toObject().value("id").toInteger() == qid;
    QVERIFY(archived);
    // The checks end with requests that were possible before the choice: a different best answer,
    // then a new answer.
    QVERIFY(send("chose_best_answer", demo,
                 {{"qid", QString::number(qid)}, {"cid", QString::number(second)}, {"uid", "5"}})
                .contains("error"));
    QVERIFY(send("new_answer", member3, {{"question_id", QString::number(qid)}, {"text", "late"}})
                .contains("error"));
}

void TestThread::webPage() {
    QuestionStore s = store();
    Database& db = _server->context().database();
    // Title and text mix tags the page keeps with ones it must show as text, plus an entity that
    // is already escaped.
    const qint64 q = s.addQuestion(
        2, "<b>Bold</b> &amp; <script>alert(1)</script>",
        "<p onclick=\"steal()\">Hi</p><img src=\"/etc/passwd\"><i>it</i>", "2024-04-01 10:00:00");
    const qint64 photo = s.addPhoto(2, "img/photos/landscape-1.jpg", "2024-04-01 10:00:00");
    QVERIFY(s.attachPhoto(photo, q, 0, 1));
    // This text goes through the server and is escaped when it is stored. The comment added below
    // goes straight into the store with its <u> as it is, so the page meets both kinds.
    QVERIFY(send("new_answer", member3,
                 {{"question_id", QString::number(q)}, {"text", "<script>x()</script> answer"}})
                .value("answers")
                .isArray());
    // The highest id in the question is the answer just sent; the comment is not written yet.
    const qint64 answer = count("SELECT MAX(id) FROM answers WHERE question_id = ?", {q});
    s.addAnswer(q, answer, 4, "deep <u>comment</u>", "2024-04-01 12:00:00", true);
    // Member 4 wrote the comment, so this name appears on the page. isActive() confirms that the
    // statement ran.
    QVERIFY(db.run("UPDATE members SET name = '<i>Evil</i>' WHERE id = 4").isActive());
    const HttpResult page = httpGet(_base.resolved(QUrl("q/" + QString::number(q))));
    // Put back right after the page is fetched and before any check on it, because a failed check
    // returns at once and would leave the changed name to later tests.
    QVERIFY(db.run("UPDATE members SET name = 'Javier' WHERE id = 4").isActive());

    QCOMPARE(page.status, 200);
    QCOMPARE(page.contentType, QByteArray("text/html; charset=utf-8"));
    const QString html = QString::fromUtf8(page.body);
    // <b> stays as markup, the script tag becomes text, and &amp; is not escaped a second time.
    QVERIFY2(html.contains("<h1><b>Bold</b> &amp; &lt;script&gt;alert(1)&lt;/script&gt;</h1>"),
             qPrintable(html.left(2000)));
    // The page title is plain text: the <b> tags are dropped here, while the script tag is again
    // shown as text.
    QVERIFY(
        html.contains("<title>Bold &amp; &lt;script&gt;alert(1)&lt;/script&gt; · Vopramo</title>"));
    QVERIFY(html.contains("<i>it</i>"));
    QVERIFY(html.contains("&lt;img src=&quot;/etc/passwd&quot;&gt;"));
    // The attached photo is the one that becomes a real image; the <img> written into the text was
    // checked just before as escaped text.
    QVERIFY(html.contains("<img src=\"/img/photos/landscape-1.jpg\" alt=\"\">"));
    // The stored entities come out as they are. Escaping once more would turn &lt; into &amp;lt;.
    QVERIFY(html.contains("&lt;script&gt;x()&lt;/script&gt; answer"));
    QVERIFY(html.contains("&lt;i&gt;Evil&lt;/i&gt;"));
    QVERIFY(html.contains("deep <u>comment</u>"));
    // None of these may occur anywhere in the page, in their raw form, whichever field they came
    // from.
    for (const char* raw : {"<script", "onclick=\"", "<img src=\"/etc", "<i>Evil"})
        QVERIFY2(!html.contains(raw), raw);
}

void TestThread::webPageRefuses_data() {
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("unknown") << QByteArray("/q/987654321");
    QTest::newRow("zero") << QByteArray("/q/0");
    // Equals 1 as a number, but only the form without leading zeros is a page's address.
    QTest::newRow("leading zero") << QByteArray("/q/01");
    QTest::newRow("junk") << QByteArray("/q/abc");
    QTest::newRow("negative") << QByteArray("/q/-1");
    QTest::newRow("sql") << QByteArray("/q/1%20OR%201=1");
    QTest::newRow("huge") << QByteArray("/q/99999999999999999999999");
    // The slashes are percent-encoded, so the path is a single piece after /q/ until it is
    // decoded.
    QTest::newRow("traversal") << QByteArray("/q/..%2F..%2Fsite.sqlite");
}

void TestThread::webPageRefuses() {
    QFETCH(QByteArray, path);
    const HttpResult page = rawGet(_server->port(), path);
    // Separates a connection closed without a reply from a reply with the wrong status.
    QVERIFY(page.answered);
    QCOMPARE(page.status, 404);
    // The word stands at the start of every SQLite database file, so its absence shows that no
    // such file was sent.
    QVERIFY(!page.body.contains("SQLite"));
}

void TestThread::bigThread() {
    Database& db = _server->context().database();
    // The demo data records the id of its big thread under this key. A missing entry converts to 0
    // and stops the test at the next line.
    const qint64 q = db.meta(DemoThread::metaKey()).toLongLong();
    QVERIFY(q > 0);
    const QJsonObject reply = getOne(q, member2);
    QList<QPair<QJsonObject, int>> rows;
    flatten(reply.value("answers").toArray(), 0, rows);
    // ROWS covers answers and comments together, which is why the tree is flattened before
    // counting.
    QCOMPARE(rows.size(), DemoThread::ROWS);
    int deepest = 0;
    int comments = 0;
    int photos = 0;
    int smiles = 0;
    for (const auto& [row, depth] : rows) {
        deepest = qMax(deepest, depth);
        comments += depth > 0 ? 1 : 0;
        // Counts rows that have photos, not the photos themselves.
        photos += row.contains("photo") ? 1 : 0;
        smiles += row.value("text").toString().contains(":)") ? 1 : 0;
    }
    QCOMPARE(deepest, DemoThread::CHAIN_DEPTH);
    // Both bounds are exclusive, so 301 to 369 comments pass; the message shows the number found.
    QVERIFY2(comments > 300 && comments < 370, qPrintable(QString::number(comments)));
    // The question counts its top-level answers only. With 340 comments, for example, it has to
    // say ROWS minus 340.
    QCOMPARE(reply.value("question").toObject().value("cnt_answer").toInt(),
             DemoThread::ROWS - comments);
    QVERIFY(photos > 80);
    QVERIFY(smiles > 50);
    // It is nobody's news, and not the demo member's question.
    QCOMPARE(count("SELECT COUNT(*) FROM answers WHERE question_id = ? AND is_read = 0", {q}), 0);
    QVERIFY(reply.value("question").toObject().value("user").toInt() != 1);
}

QTEST_MAIN(TestThread)
#include "tst_thread.moc"
