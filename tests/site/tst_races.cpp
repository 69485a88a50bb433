// Two site processes on one database, as behind a load balancer: two connections of their own
// on threads of their own get the same request at the same moment, round after round. Of a
// vote, a poll vote, a best-answer choice, a login token and a sign-in code exactly one wins,
// and an answer written while its question's author opens the thread is either shown to the
// author or stays unread. The database decides (constraints, conditions on the row), not
// checks in a process's memory.

#include "SiteTestKit.h"

#include "AuthCodes.h"
#include "Database.h"
#include "LoginTokens.h"
#include "QuestionStore.h"
#include "ServiceContext.h"
#include "ServiceDispatcher.h"
#include "ServiceRequest.h"
#include "SiteRoutes.h"
#include "SiteServer.h"
#include "SqlDate.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

using namespace SiteTestKit;

namespace {

// One round can come out right by luck of timing, so each test repeats its race this many times,
// with fresh rows or devices in each round.
constexpr int ROUNDS = 40;

// One site process's side: a connection to the database and the service on it, on a thread
// of its own. run() hands both workers their requests and returns once both have answered;
// they start together, each spinning until the other is ready too.
class Worker {
public:
    // Returns only after loop() has tried to open the database and left Starting, so isReady()
    // gives its final answer from then on.
    Worker(const QString& database, const QString& imageDir)
        : _database(database), _imageDir(imageDir), _thread([this] { loop(); }) {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _state != State::Starting; });
    }
    // Meant for a worker that is Idle: loop() looks for Quit only while it waits for work. The
    // join keeps the members alive until the thread is done with them.
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _state = State::Quit;
        }
        _changed.notify_all();
        _thread.join();
    }
    // Reads without the lock. The flag is written once, under the lock, before the constructor's
    // wait can end, and does not change afterwards.
    bool isReady() const { return _ready; }

    // Both requests are given before either reply is taken; waiting for the first worker any
    // earlier would hang, as it spins until the second arrives. The counter lives in this call's
    // frame, which is long enough because both workers are past it once they have replied. The
    // pair keeps the order of the arguments: first is a's reply, second is b's.
    static QPair<QJsonObject, QJsonObject> race(Worker& a, Worker& b, const QByteArray& queryA,
                                                const QByteArray& queryB) {
        std::atomic<int> arrived{0};
        a.give(queryA, &arrived);
        b.give(queryB, &arrived);
        return {a.take(), b.take()};
    }

private:
    // loop() moves Starting to Idle and Busy back to Idle, give() moves Idle to Busy, and the
    // destructor sets Quit. Every change is made under _mutex and followed by a notify, since both
    // sides sleep on the same condition variable.
    enum class State { Starting, Idle, Busy, Quit };

    // Expects an Idle worker, as an unanswered query would be overwritten. It does not wait for
    // the reply; take() does.
    void give(const QByteArray& query, std::atomic<int>* arrived) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _query = query;
            _arrived = arrived;
            _state = State::Busy;
        }
        _changed.notify_all();
    }
    // give() has already set Busy, so Idle can only mean that the reply to that query is stored.
    // Called without a give() before it, this would return the previous reply.
    QJsonObject take() {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _state == State::Idle; });
        return _reply;
    }
    // The database, context and dispatcher are built here and not in the constructor, because a Qt
    // SQL connection belongs to the thread that created it. They live on this thread's stack until
    // Quit.
    void loop() {
        Database db(DatabaseUrl::parse(_database), Database::Settings{});
        const bool opened = db.open();
        SiteOptions options;
        ServiceContext context(db, options, _imageDir);
        ServiceDispatcher dispatcher;
        SiteRoutes::addMethods(dispatcher);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // The state becomes Idle even when opening failed. The constructor therefore always
            // returns, and the failure shows in isReady() instead of as a hang.
            _ready = opened;
            _state = State::Idle;
        }
        _changed.notify_all();
        for (;;) {
            QByteArray query;
            std::atomic<int>* arrived = nullptr;
            {
                std::unique_lock<std::mutex> lock(_mutex);
                // Tests the state and not the wake-up itself, so a give() that came before this
                // wait is not missed.
                _changed.wait(lock, [this] { return _state != State::Idle; });
                if (_state == State::Quit)
                    return;
                // Copied out so that the lock is free while the worker spins and dispatches.
                query = _query;
                arrived = _arrived;
            }
            // Parsed before the meeting point, which leaves only the dispatch itself to be raced.
            const ServiceRequest request = ServiceRequest::fromQuery(query);
            // The first worker to arrive makes this 1 and keeps yielding; the second makes it 2
            // and both go on at nearly the same instant. Spinning is used because waking from a
            // condition variable could set them further apart.
            arrived->fetch_add(1);
            while (arrived->load() < 2)
                std::this_thread::yield();
            const QJsonObject reply = dispatcher.dispatch(request, context);
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _reply = reply;
                _state = State::Idle;
            }
            _changed.notify_all();
        }
    }

    QString _database;
    QString _imageDir;
    std::mutex _mutex;
    std::condition_variable _changed;
    State _state = State::Starting;
    bool _ready = false;
    QByteArray _query;
    // Points into the frame of the running race() and is stale once that returns.
    std::atomic<int>* _arrived = nullptr;
    QJsonObject _reply;
    // Must stay the last member. Members are initialised in the order they are declared, and
    // loop() uses the mutex, the state and the paths as soon as the thread starts.
    std::thread _thread;
};

// Gives the whole encoded query, so the same bytes can be handed to both workers. The sign-in
// tests pass member 0, as their devices are not linked to anyone yet.
QByteArray request(const QString& method, const QString& device, qint64 member,
                   const Params& more = {}) {
    return formEncode(envelope(method, device, QString::number(member)) + more);
}

// A missing or non-numeric "ok" reads as 0 and counts as refused. The tests add up two of these
// results and expect exactly 1.
bool accepted(const QJsonObject& reply) {
    return reply.value("ok").toInt() == 1;
}

} // namespace

// The server's own connection prepares the rows before a race and inspects them after it; the two
// workers do nothing but the racing requests. All tests share one database that keeps filling up,
// so each round makes its own question, token, code or device and its counts are limited to that.
class TestRaces : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void votesOnce();
    void pollVoteOnce();
    void bestAnswerOnce();
    void loginTokenOnce();
    void signInCodeOnce();
    void wrongCodesCountedOneByOne();
    void answerWhileTheThreadIsOpenedStaysUnreadOrIsShown();

private:
    // Linking in initTestCase() and the later requests both use this name, so they agree without a
    // table: member 3 has race-phone-3.
    QString deviceOf(qint64 member) const { return QStringLiteral("race-phone-%1").arg(member); }
    qint64 count(const QString& sql, const QVariantList& values = {}) const {
        return _server->context().database().scalar(sql, values, -1).toLongLong();
    }
    // A new open question of the author, with an answer of the answerer; the question's id
    // and the answer's.
    QPair<qint64, qint64> questionWithAnswer(qint64 author, qint64 answerer, int round);

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
    std::unique_ptr<Worker> _a;
    std::unique_ptr<Worker> _b;
    QList<qint64> _members;
};

void TestRaces::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    const SiteOptions options = siteOptions(_dir->path());
    _server = std::make_unique<SiteServer>(_dir->path(), options);
    QVERIFY2(_server->isReady(), qPrintable(_server->errorString()));
    // Sorted, because the tests pick members by position and a position should mean the same
    // member throughout.
    QSqlQuery members = _server->context().database().run("SELECT id FROM members ORDER BY id");
    while (members.next())
        _members << members.value(0).toLongLong();
    // The tests take fixed positions 0 and 1 and divide by size - 1 and size - 2, so a short list
    // would index past the end or divide by zero.
    QVERIFY(_members.size() >= 8);
    for (const qint64 member : _members)
        QVERIFY(_server->context().members().linkDevice(deviceOf(member), member));
    _a = std::make_unique<Worker>(options.database, _dir->filePath("img"));
    _b = std::make_unique<Worker>(options.database, _dir->filePath("img"));
    QVERIFY(_a->isReady() && _b->isReady());
}

void TestRaces::cleanupTestCase() {
    // The workers go first: their destructors join the threads, which closes their connections
    // before the server and the database folder disappear.
    _a.reset();
    _b.reset();
    _server.reset();
    _dir.reset();
}

// Writes through the store and not through the service, so the workers race only over the step
// being tested.
QPair<qint64, qint64> TestRaces::questionWithAnswer(qint64 author, qint64 answerer, int round) {
    QuestionStore store(_server->context().database());
    const qint64 question = store.addQuestion(author, QStringLiteral("Race %1").arg(round),
                                              QStringLiteral("<p>text</p>"), SqlDate::now());
    const qint64 answer =
        store.addAnswer(question, 0, answerer, QStringLiteral("answer"), SqlDate::now());
    return {question, answer};
}

void TestRaces::votesOnce() {
    for (int round = 0; round < ROUNDS; ++round) {
        const qint64 author = _members.at(1);
        // With 8 members this gives positions 2 to 7 in turn, so the voter is neither the asker at
        // 0 nor the answerer at 1. Round 6 returns to position 2, but with a new answer to vote
        // on.
        const qint64 voter = _members.at(2 + round % (_members.size() - 2));
        const auto [question, answer] = questionWithAnswer(_members.at(0), author, round);
        // Read after the question and answer are written and just before the race, so the
        // difference below comes from the vote alone.
        const qint64 ratingBefore = count("SELECT rating FROM members WHERE id = ?", {author});
        const QByteArray vote = request(
            "vote", deviceOf(voter), voter,
            {{"cid", QString::number(answer)}, {"qid", QString::number(question)}, {"value", "1"}});
        const auto [first, second] = Worker::race(*_a, *_b, vote, vote);
        QCOMPARE(int(accepted(first)) + int(accepted(second)), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM answer_votes WHERE answer_id = ?", {answer}), 1);
        // Checked besides the row count, because a refused second vote could leave one row and
        // still have raised the rating twice.
        QCOMPARE(count("SELECT rating FROM members WHERE id = ?", {author}), ratingBefore + 1);
    }
}

void TestRaces::pollVoteOnce() {
    QuestionStore store(_server->context().database());
    for (int round = 0; round < ROUNDS; ++round) {
        // Positions 1 and up, so the voter is never the poll's author at 0.
        const qint64 voter = _members.at(1 + round % (_members.size() - 1));
        const qint64 poll = store.addQuestion(_members.at(0), QStringLiteral("Poll %1").arg(round),
                                              {}, SqlDate::now(), true);
        const qint64 yes = store.addVariant(poll, 1, QStringLiteral("yes"));
        const qint64 no = store.addVariant(poll, 2, QStringLiteral("no"));
        // A doubled tap on two options of the poll.
        auto choose = [&](qint64 variant) {
            // A poll vote travels as new_answer, with the chosen option's id in the text field.
            return request("new_answer", deviceOf(voter), voter,
                           {{"opros", "1"},
                            {"question_id", QString::number(poll)},
                            {"text", QString::number(variant)}});
        };
        const auto [first, second] = Worker::race(*_a, *_b, choose(yes), choose(no));
        QCOMPARE(int(accepted(first)) + int(accepted(second)), 1);
        // Counts by poll and voter and not by option, since either option may win the race.
        QCOMPARE(count("SELECT COUNT(*) FROM answers WHERE question_id = ? AND member_id = ?"
                       " AND variant_id IS NOT NULL",
                       {poll, voter}),
                 1);
    }
}

void TestRaces::bestAnswerOnce() {
    for (int round = 0; round < ROUNDS; ++round) {
        const qint64 author = _members.at(0);
        const qint64 answerer = _members.at(1 + round % (_members.size() - 1));
        const auto [question, answer] = questionWithAnswer(author, answerer, round);
        // The next member along, always a different one from answerer: with 8 members round 0
        // pairs positions 1 and 2, and round 6 pairs 7 and 1.
        const qint64 other =
            QuestionStore(_server->context().database())
                .addAnswer(question, 0, _members.at(1 + (round + 1) % (_members.size() - 1)),
                           QStringLiteral("another"), SqlDate::now());
        // Both choices come from the question's author on the same device; only the answer and its
        // writer differ.
        auto choose = [&](qint64 chosen, qint64 by) {
            return request("chose_best_answer", deviceOf(author), author,
                           {{"qid", QString::number(question)},
                            {"cid", QString::number(chosen)},
                            {"uid", QString::number(by)}});
        };
        const qint64 otherAuthor = count("SELECT member_id FROM answers WHERE id = ?", {other});
        // Two answers chosen at the same moment: one is the best, the question closed once.
        const auto [first, second] =
            Worker::race(*_a, *_b, choose(answer, answerer), choose(other, otherAuthor));
        QCOMPARE(int(accepted(first)) + int(accepted(second)), 1);
        QCOMPARE(
            count("SELECT COUNT(*) FROM answers WHERE question_id = ? AND is_best = 1", {question}),
            1);
        QCOMPARE(count("SELECT is_open FROM questions WHERE id = ?", {question}), 0);
    }
}

void TestRaces::loginTokenOnce() {
    LoginTokens tokens(_server->context().database());
    for (int round = 0; round < ROUNDS; ++round) {
        const QString device = QStringLiteral("race-login-%1").arg(round);
        const qint64 member = _members.at(round % _members.size());
        const QString token = tokens.issue(device, {QStringLiteral("fb")}).value("fb");
        // Completed before the race, so both requests find a token that is ready and compete only
        // for using it.
        QVERIFY(tokens.complete(token, member));
        const QByteArray link =
            request("device_to_user", device, 0, {{"user", QString::number(member)}});
        const auto [first, second] = Worker::race(*_a, *_b, link, link);
        // The winner is told by the member in its reply and not by "ok". A reply without a user
        // reads as id 0 and counts as not linked.
        auto linkedBy = [&](const QJsonObject& reply) {
            return reply.value("user").toObject().value("id").toInteger() == member ? 1 : 0;
        };
        QCOMPARE(linkedBy(first) + linkedBy(second), 1);
        // There is one row per token, so this stays 1 even if both requests had used it; the sum
        // above is what catches a double win. This shows that the use was recorded.
        QCOMPARE(count("SELECT COUNT(*) FROM login_tokens WHERE token_hash = ? AND used_at IS NOT"
                       " NULL",
                       {LoginTokens::hash(token)}),
                 1);
    }
}

void TestRaces::signInCodeOnce() {
    AuthCodes codes(_server->context().database());
    for (int round = 0; round < ROUNDS; ++round) {
        const qint64 member = _members.at(round % _members.size());
        const QString code = codes.issue(member);
        QVERIFY(!code.isEmpty());
        // Two phones type the same code at the same moment.
        auto confirm = [&](const QString& device) {
            return request("confirm_auth_code", device, 0, {{"code", code}});
        };
        const QString one = QStringLiteral("race-code-a-%1").arg(round);
        const QString two = QStringLiteral("race-code-b-%1").arg(round);
        const auto [first, second] = Worker::race(*_a, *_b, confirm(one), confirm(two));
        // "code" in a reply is a result number and not the typed code. The sum is 1 when one reply
        // carries 1 and the other 0 or nothing.
        QCOMPARE(first.value("code").toInt() + second.value("code").toInt(), 1);
        const MemberStore& members = _server->context().members();
        // Looks at the stored links as well, because a phone that was told no must not end up
        // linked either.
        QCOMPARE(
            int(members.linkedMember(one) == member) + int(members.linkedMember(two) == member), 1);
    }
}

void TestRaces::wrongCodesCountedOneByOne() {
    Database& db = _server->context().database();
    for (int round = 0; round < ROUNDS; ++round) {
        // A new device each round, so its failures start from none and the loop below leaves
        // exactly MAX_FAILURES - 1 of them.
        const QString device = QStringLiteral("race-guess-%1").arg(round);
        // One try left; two wrong guesses at once may not both get it.
        for (int i = 1; i < AuthCodes::MAX_FAILURES; ++i)
            QVERIFY(db.run("INSERT INTO auth_code_failures (device_key, failed_at) VALUES (?, ?)",
                           {MemberStore::deviceKey(device), QDateTime::currentSecsSinceEpoch()})
                        .isActive());
        const QByteArray guess = request("confirm_auth_code", device, 0, {{"code", "0000-0000"}});
        // The replies are not looked at, since a wrong guess is turned down either way; the number
        // of recorded failures tells how many were tried.
        Worker::race(*_a, *_b, guess, guess);
        // Were the limit 5, there would be 4 rows before the race and 5 after it. A sixth would
        // mean that both guesses had passed the check before either was counted.
        QCOMPARE(count("SELECT COUNT(*) FROM auth_code_failures WHERE device_key = ?",
                       {MemberStore::deviceKey(device)}),
                 AuthCodes::MAX_FAILURES);
    }
}

void TestRaces::answerWhileTheThreadIsOpenedStaysUnreadOrIsShown() {
    for (int round = 0; round < ROUNDS; ++round) {
        const qint64 author = _members.at(0);
        const qint64 answerer = _members.at(1 + round % (_members.size() - 1));
        const auto [question, earlier] = questionWithAnswer(author, answerer, round);
        const QByteArray answer =
            request("new_answer", deviceOf(answerer), answerer,
                    {{"question_id", QString::number(question)}, {"text", QStringLiteral("late")}});
        const QByteArray open =
            request("get_one_q", deviceOf(author), author, {{"id", QString::number(question)}});
        // Here the two requests differ and either may come first. The test does not ask who won,
        // only that the reply and the read marks agree.
        const auto [written, opened] = Worker::race(*_a, *_b, answer, open);
        // The new answer's id comes from the writer's reply. Anything missing on the way there
        // reads as 0, which the next check reports together with the whole reply.
        const qint64 late =
            written.value("answers").toArray().first().toObject().value("id").toInteger();
        QVERIFY2(late > 0, jsonText(written));
        bool shown = false;
        for (const QJsonValue& a : opened.value("answers").toArray())
            shown = shown || a.toObject().value("id").toInteger() == late;
        // What the author was shown before is read; what the reply did not show is news still.
        QCOMPARE(count("SELECT is_read FROM answers WHERE id = ?", {earlier}), 1);
        // The harmful order is: the thread is read, the late answer is stored, then every answer
        // is marked as read, and the author never learns of it. When the answer was shown, its
        // mark is not checked.
        if (!shown)
            QCOMPARE(count("SELECT is_read FROM answers WHERE id = ?", {late}), 0);
    }
}

QTEST_MAIN(TestRaces)
#include "tst_races.moc"
