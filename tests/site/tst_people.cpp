// People and news: profiles (user_info), the status line, following members, the lists of
// followers and followings page by page, and the news of what a member follows.

#include "SiteTestKit.h"

#include "Database.h"
#include "DemoPeople.h"
#include "MemberStore.h"
#include "QuestionStore.h"
#include "ServiceContext.h"
#include "SiteServer.h"
#include "SqlDate.h"

#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace SiteTestKit;

// One server on a temporary folder serves all the tests, and most of them compare its replies with
// what its database holds. QtTest runs the slots in the order declared here, and the data stays
// between them: the follow left by subscribe() and the events added by newsOfWhatIsFollowed() are
// still there for the tests after them. Keep newsRefresh() and newsLanguages() behind
// newsOfWhatIsFollowed(), whose events they can count on.
class TestPeople : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void profile_data();
    void profile();
    void online();
    void noProfile_data();
    void noProfile();
    void status_data();
    void status();
    void subscribe();
    void subscribeRefuses_data();
    void subscribeRefuses();
    void listsPageThrough_data();
    void listsPageThrough();
    void listOddRequests_data();
    void listOddRequests();
    void newsOfWhatIsFollowed();
    void newsRefresh();
    void newsLanguages_data();
    void newsLanguages();
    void noNews_data();
    void noNews();

private:
    // With the defaults the request comes from the demo member, id 1, on their own device. Tests
    // of guests and of borrowed ids pass another device or another myId.
    QJsonObject send(const QString& method, const Params& params = {},
                     const QString& device = demoDevice, const QString& myId = "1") const;
    // Asks the running server's own database, so a test can hold a reply against the stored rows.
    qint64 count(const QString& sql, const QVariantList& values = {}) const;
    QuestionStore store() const { return QuestionStore(_server->context().database()); }

    // Declared before the server because members are destroyed in reverse order: the folder must
    // outlive the server that keeps its files there.
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
    QUrl _base;
};

// QtTest calls this once before the first test. If a check fails here, the tests are not run.
void TestPeople::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
    _base = _server->baseUrl();
    // Gives member 2 a device of their own, so that online() can send a poll as that member.
    QVERIFY(_server->context().members().linkDevice("phone-of-2", 2));
}

void TestPeople::cleanupTestCase() {
    // The server goes first, so that it no longer uses the folder when QTemporaryDir deletes it.
    _server.reset();
    _dir.reset();
}

QJsonObject TestPeople::send(const QString& method, const Params& params, const QString& device,
                             const QString& myId) const {
    return call(_base, method, device, myId, params);
}

qint64 TestPeople::count(const QString& sql, const QVariantList& values) const {
    return _server->context().database().scalar(sql, values, -1).toLongLong();
}

void TestPeople::profile_data() {
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("myId");
    QTest::addColumn<bool>("own");
    QTest::newRow("another member") << qint64(2) << demoDevice << "1" << false;
    QTest::newRow("one of the people") << qint64(20) << demoDevice << "1" << false;
    QTest::newRow("own profile") << qint64(1) << demoDevice << "1" << true;
    QTest::newRow("a guest") << qint64(1) << "stranger"
                             << "0" << false;
    // The same id as the demo member's but from a device not linked to it: the reply must be the
    // one a guest gets, without the private fields.
    QTest::newRow("claiming the member") << qint64(1) << "stranger"
                                         << "1" << false;
}

void TestPeople::profile() {
    QFETCH(qint64, id);
    QFETCH(QString, device);
    QFETCH(QString, myId);
    QFETCH(bool, own);
    const QJsonObject user =
        send("user_info", {{"id", QString::number(id)}}, device, myId).value("user").toObject();
    const auto m = _server->context().members().member(id);
    QVERIFY(m);
    // The member the server should take the caller for. Any device but the demo one counts as a
    // guest, 0, for whom no follow is stored, so `sub` is expected to be 0.
    const qint64 me = device == demoDevice ? 1 : 0;
    const qint64 follows = count(
        "SELECT COUNT(*) FROM member_follows WHERE follower_id = ? AND followed_id = ?", {me, id});
    // The fields anyone may see. They are built from the stored member, not from fixed values, so
    // the test holds when the demo people change.
    const QJsonObject shown{{"id", id},
                            {"name", m->name},
                            {"surname", m->surname},
                            {"ava", m->ava},
                            {"online", MemberStore::isOnline(*m) ? 1 : 0},
                            {"sub", follows > 0 ? 1 : 0},
                            {"status", m->status},
                            {"sex", m->sex},
                            {"bd", m->bd},
                            {"country", m->country},
                            {"city", m->city},
                            {"rating", m->rating}};
    QJsonObject expected = shown;
    // Email, language and social data belong to one's own profile alone. The objects are compared
    // whole, so one of these fields in somebody else's profile fails the test just as a missing
    // one does.
    if (own) {
        expected.insert("email", m->email);
        expected.insert("lang", m->lang);
        expected.insert("soc", m->soc);
    }
    QVERIFY2(user == expected, jsonText(user));
    // Guards against a comparison of blanks: the demo members must have their profiles filled in.
    QVERIFY(!m->city.isEmpty());
}

void TestPeople::online() {
    Database& db = _server->context().database();
    // Starts from a member with no recorded activity, who must count as offline.
    QVERIFY(db.run("UPDATE members SET last_active = '' WHERE id = 2").isActive());
    // Asks as member 1, so that the question itself is not activity of member 2. A reply without
    // the field gives -1, which matches neither state.
    auto onlineOf2 = [&] {
        return send("user_info", {{"id", "2"}}).value("user").toObject().value("online").toInt(-1);
    };
    QCOMPARE(onlineOf2(), 0);
    // The client's notice poll is what keeps a member online.
    send("unread_notice", {}, "phone-of-2", "2");
    QCOMPARE(onlineOf2(), 1);
    // Puts the last activity five seconds beyond the limit instead of on it, so the result doesn't
    // depend on how long the request takes.
    QVERIFY(db.run("UPDATE members SET last_active = ? WHERE id = 2",
                   {SqlDate::fromSecs(QDateTime::currentSecsSinceEpoch() -
                                      MemberStore::ONLINE_SECONDS - 5)})
                .isActive());
    QCOMPARE(onlineOf2(), 0);
}

void TestPeople::noProfile_data() {
    QTest::addColumn<QString>("id");
    // A null string, unlike an empty one, tells noProfile() to leave the parameter out altogether.
    QTest::newRow("missing") << QString();
    QTest::newRow("zero") << "0";
    QTest::newRow("unknown") << "987654321";
    QTest::newRow("junk") << "me";
    // Must not be read as 1 by its leading digit, nor reach the query as SQL.
    QTest::newRow("sql") << "1 OR 1=1";
}

void TestPeople::noProfile() {
    QFETCH(QString, id);
    // Only the null row sends no `id`; the others send theirs as typed.
    const QJsonObject reply = send("user_info", id.isNull() ? Params{} : Params{{"id", id}});
    QVERIFY2(!reply.contains("user") && reply.contains("error"), jsonText(reply));
}

void TestPeople::status_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "На даче"
                           << "На даче";
    // Blanks go from the ends only, and the tags stay as typed: the status is stored as plain
    // text, not as HTML.
    QTest::newRow("trimmed, markup kept as text") << "  Hello <b>world</b> & co  "
                                                  << "Hello <b>world</b> & co";
    QTest::newRow("blanks clear it") << "   "
                                     << "";
    QTest::newRow("cut at 100") << QString(150, u'ж') << QString(100, u'ж');
    const QString smile = QString::fromUtf8("😀");
    // Each smile is one character but two UTF-16 units. The text has 101 characters in 103 units,
    // and the cut must keep 100 characters, which is 101 units. A cut at 100 units would leave
    // half a smile at the end.
    QTest::newRow("cut by characters")
        << QString(99, u'a') + smile + smile << QString(99, u'a') + smile;
    // The "b" is added separately because a hex escape takes in every hex digit after it: "\x1bb"
    // would be one escape, not a control character and a letter.
    QTest::newRow("controls dropped") << QString::fromUtf8("a\x01\x1b") + "b"
                                      << "ab";
}

void TestPeople::status() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Goes through the service both ways: the status is set by one method and read back by
    // another, as a client would see it.
    QVERIFY(send("change_status", {{"status", typed}}).contains("ok"));
    QCOMPARE(send("user_info", {{"id", "1"}}).value("user").toObject().value("status").toString(),
             stored);
    // Only one's own, and only from one's own device.
    const QString before = _server->context().members().member(1)->status;
    // The device and the id must belong together. Here a known device comes with another member's
    // id, and in the next line the right id comes from an unknown device.
    QVERIFY(send("change_status", {{"status", "hijacked"}}, demoDevice, "2").contains("error"));
    QVERIFY(send("change_status", {{"status", "hijacked"}}, "stranger", "1").contains("error"));
    QCOMPARE(_server->context().members().member(1)->status, before);
}

void TestPeople::subscribe() {
    const qint64 target = 12; // one of the people the demo member does not follow
    const QString follows =
        "SELECT COUNT(*) FROM member_follows WHERE follower_id = 1 AND followed_id = ?";
    // The loop below counts on starting without the follow, since each request turns it over.
    QCOMPARE(count(follows, {target}), 0);
    // One method both follows and unfollows: the first call gives 1, the second 0, the third 1
    // again. The reply, the table, the profile and the list of followers must agree after each
    // call. The last step leaves the follow in place for the tests that come later.
    for (const int state : {1, 0, 1}) {
        const QJsonObject reply = send("subscribe_to_user", {{"id", QString::number(target)}});
        QCOMPARE(reply.value("sub").toInt(-1), state);
        QCOMPARE(count(follows, {target}), state);
        QCOMPARE(send("user_info", {{"id", QString::number(target)}})
                     .value("user")
                     .toObject()
                     .value("sub")
                     .toInt(-1),
                 state);
        // The newest follow comes first in the member's followers.
        const QJsonArray followers =
            send("users_list",
                 {{"from", "0"}, {"to", "9"}, {"id", QString::number(target)}, {"type", "105"}})
                .value("users")
                .toArray();
        // After an unfollow the list may be empty or begin with someone else, and a reply without
        // `users` reads as an empty array. In each of these cases the result is false, as state 0
        // expects.
        const bool first =
            !followers.isEmpty() && followers.first().toObject().value("id").toInt() == 1;
        QCOMPARE(first, state == 1);
    }
}

void TestPeople::subscribeRefuses_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("myId");
    QTest::newRow("oneself") << "1" << demoDevice << "1";
    QTest::newRow("unknown") << "987654321" << demoDevice << "1";
    QTest::newRow("missing") << "" << demoDevice << "1";
    // Begins with a valid id, so reading just the leading number would wrongly follow member 2.
    QTest::newRow("junk") << "2; DELETE FROM member_follows" << demoDevice << "1";
    QTest::newRow("guest") << "2"
                           << "stranger"
                           << "0";
    QTest::newRow("another member's id") << "3" << demoDevice << "2";
}

void TestPeople::subscribeRefuses() {
    QFETCH(QString, id);
    QFETCH(QString, device);
    QFETCH(QString, myId);
    // Counts the whole table, not one pair, so a row added for anyone or rows deleted by the junk
    // id would be noticed.
    const qint64 follows = count("SELECT COUNT(*) FROM member_follows");
    const QJsonObject reply = send("subscribe_to_user", {{"id", id}}, device, myId);
    QVERIFY2(reply.contains("error") && !reply.contains("sub"), jsonText(reply));
    QCOMPARE(count("SELECT COUNT(*) FROM member_follows"), follows);
}

void TestPeople::listsPageThrough_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("listed"); // the column of member_follows the list shows
    QTest::addColumn<QString>("owner");
    // Type 104 lists whom the member follows: the member is the follower_id and the list shows
    // followed_id. Type 105 swaps the two columns.
    QTest::newRow("demo member's followings") << "1"
                                              << "104"
                                              << "followed_id"
                                              << "follower_id";
    QTest::newRow("demo member's followers") << "1"
                                             << "105"
                                             << "follower_id"
                                             << "followed_id";
    QTest::newRow("another member's followings") << "2"
                                                 << "104"
                                                 << "followed_id"
                                                 << "follower_id";
    QTest::newRow("another member's followers") << "2"
                                                << "105"
                                                << "follower_id"
                                                << "followed_id";
    // The empty type makes the test leave the parameter out, and the list must then be the same as
    // for 104.
    QTest::newRow("no type is followings") << "1"
                                           << ""
                                           << "followed_id"
                                           << "follower_id";
}

void TestPeople::listsPageThrough() {
    QFETCH(QString, id);
    QFETCH(QString, type);
    QFETCH(QString, listed);
    QFETCH(QString, owner);
    // The client's paging: ten at a time from the rows shown, until fewer than nine come.
    QList<qint64> all;
    int pages = 0;
    // The number of rows collected so far is the next `from`, and `to` is inclusive: 0 to 9, then
    // 10 to 19. A list of 43 would come as four pages of ten and one of three, which ends the
    // loop. The guard stops a server that would go on sending pages.
    for (int guard = 0; guard < 100; ++guard) {
        Params params{{"from", QString::number(all.size())},
                      {"to", QString::number(all.size() + 9)},
                      {"id", id}};
        if (!type.isEmpty())
            params << qMakePair(QStringLiteral("type"), type);
        const QJsonObject reply = send("users_list", params);
        // When the rows end exactly with a page, say at 40, the next request is past the end and
        // its reply has no `users` at all.
        if (!reply.contains("users"))
            break;
        const QJsonArray users = reply.value("users").toArray();
        // A page without rows must leave `users` out, so an empty array is an error here.
        QVERIFY(!users.isEmpty() && users.size() <= 10);
        ++pages;
        for (const QJsonValue& v : users) {
            const QJsonObject u = v.toObject();
            const qint64 uid = u.value("id").toInteger();
            // One row has to match the id and all three shown fields together, so a name next to
            // the wrong id fails.
            QCOMPARE(count("SELECT COUNT(*) FROM members WHERE id = ? AND name = ? AND surname = ?"
                           " AND ava = ?",
                           {uid, u.value("name").toString(), u.value("surname").toString(),
                            u.value("ava").toString()}),
                     1);
            // `sub` is about the member who asks, here 1, not about the member whose list it is.
            QCOMPARE(u.value("sub").toInt(),
                     int(count("SELECT COUNT(*) FROM member_follows WHERE follower_id = 1 AND"
                               " followed_id = ?",
                               {uid})));
            // Someone on two pages would mean that the order is not the same from one request to
            // the next.
            QVERIFY(!all.contains(uid));
            all << uid;
        }
        if (users.size() < 9)
            break;
    }
    // With fewer pages the joins between them would hardly be tested.
    QVERIFY2(pages >= 3, "the demo lists run over several pages");
    QList<qint64> expected;
    // Column names can't be bound as values, so they are put into the text from the test's own
    // table, while the id is bound. The listed id settles the order of follows made at the same
    // time; without it their order would be open and the pages could overlap.
    QSqlQuery query = _server->context().database().run(
        QStringLiteral("SELECT %1 FROM member_follows WHERE %2 = ? ORDER BY created DESC, %1 DESC")
            .arg(listed, owner),
        {id.toLongLong()});
    while (query.next())
        expected << query.value(0).toLongLong();
    QCOMPARE(all, expected);
}

void TestPeople::listOddRequests_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<int>("rows"); // -1: no `users`
    QTest::newRow("unknown member") << Params{{"id", "987654321"}, {"type", "104"}} << -1;
    QTest::newRow("no member") << Params{{"type", "105"}} << -1;
    QTest::newRow("unknown type") << Params{{"id", "1"}, {"type", "106"}} << -1;
    QTest::newRow("sql type") << Params{{"id", "1"}, {"type", "104 OR 1=1"}} << -1;
    QTest::newRow("past the end") << Params{{"id", "1"}, {"type", "105"}, {"from", "100000"}} << -1;
    // A negative start counts as 0, so rows 0 to 4 come: five of them.
    QTest::newRow("negative from")
        << Params{{"id", "1"}, {"type", "105"}, {"from", "-5"}, {"to", "4"}} << 5;
    QTest::newRow("no to") << Params{{"id", "1"}, {"type", "105"}, {"from", "0"}} << 10;
    // A range that ends before it begins gives ten rows, the same as when `to` is left out.
    QTest::newRow("to before from")
        << Params{{"id", "1"}, {"type", "105"}, {"from", "5"}, {"to", "2"}} << 10;
    QTest::newRow("huge to")
        << Params{{"id", "1"}, {"type", "105"}, {"from", "0"}, {"to", "100000"}} << 43;
    // Both ends are included: 0 to 2 is three rows.
    QTest::newRow("three") << Params{{"id", "1"}, {"type", "105"}, {"from", "0"}, {"to", "2"}} << 3;
}

void TestPeople::listOddRequests() {
    QFETCH(Params, params);
    QFETCH(int, rows);
    const QJsonObject reply = send("users_list", params);
    if (rows < 0) {
        // The reply must hold the method's name and nothing else, so neither an error text nor an
        // empty list would pass.
        QVERIFY2(reply == QJsonObject({{"method", "users_list"}}), jsonText(reply));
        return;
    }
    // At most a page of fifty, whatever `to` asks.
    const qint64 followers = count("SELECT COUNT(*) FROM member_follows WHERE followed_id = 1");
    // The number in the row is an upper bound: the page limit and the followers there really are
    // may make it smaller.
    QCOMPARE(reply.value("users").toArray().size(), qMin<qint64>(qMin(rows, 50), followers));
}

void TestPeople::newsOfWhatIsFollowed() {
    QuestionStore s = store();
    Database& db = _server->context().database();
    // Events newer than all the demo content, one second apart, oldest first.
    const qint64 t = QDateTime::currentSecsSinceEpoch() + 60;
    // Gives each event its own second, so the order of the news is fully settled by k.
    auto at = [&](int k) { return SqlDate::fromSecs(t + k); };
    const qint64 notFollowed = 16; // one of the people the demo member does not follow
    // The expected rows rest on who is followed in the demo data, so that is checked first: 2, 3
    // and 4 are followed and 16 is not.
    for (const qint64 followed : {2, 3, 4})
        QCOMPARE(count("SELECT COUNT(*) FROM member_follows WHERE follower_id = 1 AND"
                       " followed_id = ?",
                       {followed}),
                 1);
    QCOMPARE(count("SELECT COUNT(*) FROM member_follows WHERE follower_id = 1 AND followed_id = ?",
                   {notFollowed}),
             0);
    // Any tag the demo member follows will do; the lowest id makes the choice the same on each
    // run.
    const qint64 tag =
        db.scalar("SELECT MIN(tag_id) FROM tag_follows WHERE member_id = 1").toLongLong();
    const QString tagName = db.scalar("SELECT name FROM tags WHERE id = ?", {tag}).toString();
    // 1: a followed member asks.
    const qint64 asked = s.addQuestion(3, "Asked by <3>", "", at(1));
    // 2: someone not followed asks under a followed tag.
    const qint64 tagged = s.addQuestion(notFollowed, "Tagged question", "", at(2));
    QVERIFY(s.tagQuestion(tagged, tag));
    // 3: a followed member asks under a followed tag: told once, as theirs.
    const qint64 both = s.addQuestion(4, "Both ways", "", at(3));
    // Two reasons now lead to this one question, its author and its tag. The list must show a
    // single row, with the author as its source.
    QVERIFY(s.tagQuestion(both, tag));
    // 4: a followed question gets an answer from someone not followed.
    QVERIFY(s.followQuestion(1, tagged, at(0)));
    // Member 16 is news here only because the question is followed. The 0 makes this an answer to
    // the question itself; a comment passes the id of an answer instead.
    const qint64 answerOnFollowed = s.addAnswer(tagged, 0, notFollowed, "answer", at(4));
    // 5: a followed member answers a followed question: told once.
    const qint64 answerBoth = s.addAnswer(tagged, 0, 2, "answer of 2", at(5));
    // Not news: the demo member's own question under a followed tag, their own answer on a
    // followed question, a comment, a poll vote of a followed member.
    const qint64 own = s.addQuestion(1, "My own", "", at(6));
    // These last events, from second 6 on, are later than the wanted ones. If one of them counted
    // as news it would stand above the row of second 5 and shift the whole comparison below.
    QVERIFY(s.tagQuestion(own, tag));
    s.addAnswer(tagged, 0, 1, "my own answer", at(7));
    s.addAnswer(tagged, answerBoth, 3, "a comment", at(8));
    // Asked by someone not followed and without a tag, so neither the poll nor its author gives a
    // reason for a row. That leaves the vote of member 3 as the thing tested.
    const qint64 poll = s.addQuestion(notFollowed, "Poll", "", at(0), true);
    const qint64 variant = s.addVariant(poll, 1, "yes");
    QVERIFY(s.addPollVote(poll, variant, 3, at(9)) > 0);

    const QJsonObject reply = send("news", {}, demoDevice, "1");
    const QJsonArray news = reply.value("news").toArray();
    // More than five rows means that older news follows the five made here, and a reply holds a
    // hundred at most.
    QVERIFY(news.size() > 5 && news.size() <= 100);
    // One expected row: type1 is "u" for a member or "t" for a tag, link1 is the id of that member
    // or tag, and link2 is the question.
    struct Want {
        QString type1;
        qint64 link1;
        qint64 link2;
        QString sqlDt;
    };
    // Newest first, the reverse of the order in which the events were added. Answers link to their
    // question, so `tagged` appears three times: for two answers and for having been asked under
    // the tag.
    const QList<Want> wanted = {
        {"u", 2, tagged, at(5)}, {"u", notFollowed, tagged, at(4)},
        {"u", 4, both, at(3)},   {"t", tag, tagged, at(2)},
        {"u", 3, asked, at(1)},
    };
    for (int i = 0; i < wanted.size(); ++i) {
        const QJsonObject r = news.at(i).toObject();
        QCOMPARE(r.value("link1_type").toString(), wanted.at(i).type1);
        QCOMPARE(r.value("link1").toInteger(), wanted.at(i).link1);
        QCOMPARE(r.value("link2_type").toString(), QStringLiteral("q"));
        QCOMPARE(r.value("link2").toInteger(), wanted.at(i).link2);
        QCOMPARE(r.value("sql_dt").toString(), wanted.at(i).sqlDt);
        QCOMPARE(r.value("dt").toString(), SqlDate::display(wanted.at(i).sqlDt));
        if (wanted.at(i).type1 == "t") {
            // isNull() is true for a JSON null but not for a missing key, so a tag's row must
            // carry `ava` with null in it.
            QVERIFY(r.value("ava").isNull());
            QCOMPARE(r.value("l2_text").toString(), tagName);
        } else {
            QCOMPARE(r.value("ava").toString(),
                     _server->context().members().member(wanted.at(i).link1)->ava);
        }
    }
    // Names and titles are HTML the client can show: no markup from the texts.
    QVERIFY2(news.at(4).toObject().value("txt").toString().contains("Asked by &lt;3&gt;"),
             qPrintable(news.at(4).toObject().value("txt").toString()));
    // A row names the question and not the answer, so this id has nothing to be compared with.
    Q_UNUSED(answerOnFollowed);
    // The whole list: newest first, never the member's own doing, every target real.
    for (int i = 0; i < news.size(); ++i) {
        const QJsonObject r = news.at(i).toObject();
        // Compared as strings, which follows the order in time for dates of fixed width with the
        // year first. Equal times are allowed, as older news may share a second.
        if (i > 0)
            QVERIFY(news.at(i - 1).toObject().value("sql_dt").toString() >=
                    r.value("sql_dt").toString());
        const QString type = r.value("link1_type").toString();
        QVERIFY(type == "u" || type == "t");
        // Only a member's id may be held against 1, because a tag can have the same number.
        if (type == "u")
            QVERIFY(r.value("link1").toInt() != 1);
        QCOMPARE(
            count("SELECT COUNT(*) FROM questions WHERE id = ?", {r.value("link2").toInteger()}),
            1);
    }
}

void TestPeople::newsRefresh() {
    const QJsonArray news = send("news").value("news").toArray();
    // The four newest rows come from newsOfWhatIsFollowed() and have a second each, so exactly
    // three are later than the fourth.
    QVERIFY(news.size() >= 5);
    // With the fourth on top, the three newer ones come, oldest first.
    const QJsonObject newer =
        send("news", {{"dt", news.at(3).toObject().value("sql_dt").toString()}});
    const QJsonArray rows = newer.value("news").toArray();
    QCOMPARE(rows.size(), 3);
    // The refresh runs the other way round: its rows 0, 1, 2 are rows 2, 1, 0 of the full list,
    // equal in every field.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(rows.at(i).toObject(), news.at(2 - i).toObject());
    // Asking with the time of the newest row gives nothing, so the limit is strict: a row of that
    // very second isn't sent again.
    QVERIFY(
        !send("news", {{"dt", news.at(0).toObject().value("sql_dt").toString()}}).contains("news"));
}

void TestPeople::newsLanguages_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("asked");
    QTest::newRow("ru") << "ru"
                        << " задаёт вопрос: ";
    QTest::newRow("ua") << "ua"
                        << " ставить запитання: ";
    QTest::newRow("en") << "en"
                        << " asked: ";
    QTest::newRow("es") << "es"
                        << " pregunta: ";
    QTest::newRow("de") << "de"
                        << " fragt: ";
    QTest::newRow("unknown is English") << "xx"
                                        << " asked: ";
}

void TestPeople::newsLanguages() {
    QFETCH(QString, lang);
    QFETCH(QString, asked);
    Params params = envelope("news", demoDevice, "1");
    // The envelope already has a `lang`, so it is replaced in place; send() could only have added
    // parameters. The binding is by reference, so the new value lands in params.
    for (auto& [name, value] : params) {
        if (name == "lang")
            value = lang;
    }
    const QJsonArray news = callService(_base, params).value("news").toArray();
    bool found = false;
    // One row with the phrase is enough. The questions added by newsOfWhatIsFollowed() give the
    // list rows that tell of someone asking.
    for (const QJsonValue& v : news)
        found = found || v.toObject().value("txt").toString().contains(asked);
    QVERIFY(found);
}

void TestPeople::noNews_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("myId");
    QTest::newRow("guest") << Params{} << "stranger"
                           << "0";
    QTest::newRow("another member's id") << Params{} << demoDevice << "2";
    QTest::newRow("junk dt") << Params{{"dt", "yesterday"}} << demoDevice << "1";
    // An empty `dt` is not the same as none: without the parameter the full list comes, with an
    // empty one no news.
    QTest::newRow("empty dt") << Params{{"dt", ""}} << demoDevice << "1";
    QTest::newRow("sql dt") << Params{{"dt", "2000-01-01 00:00:00' OR '1'='1"}} << demoDevice
                            << "1";
}

void TestPeople::noNews() {
    QFETCH(Params, params);
    QFETCH(QString, device);
    QFETCH(QString, myId);
    const QJsonObject reply = send("news", params, device, myId);
    // Nothing but the method's name may come back, the same reply for a guest as for a bad date.
    QVERIFY2(reply == QJsonObject({{"method", "news"}}), jsonText(reply));
}

QTEST_MAIN(TestPeople)
#include "tst_people.moc"
