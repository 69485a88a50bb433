/*
 * Drives the client's request queue against a fake HTTP service and checks what goes on the wire,
 * when it goes and whose handler runs. A test queues calls with Api::send(), sendNext() ticks
 * until the head has reached the service, and the answer comes from a script or is held and
 * released by hand. Two clocks run side by side: the queue's ticks and its watchdog move with
 * advance(), while the sockets need real time, given by qWait() and the QTRY macros. The Api
 * object is shared by all tests, so init() and cleanup() reset it around each row. Its signals
 * fill _resets and _logs, which the failure tests read.
 */
#include "FakeService.h"
#include "TestEnv.h"
#include "api/Api.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/DeviceInfo.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QtTest>

class TestApi : public QObject {
    Q_OBJECT

    FakeService* _fake = nullptr;
    // One entry for each time the watchdog gives up, naming the request it waited for. Requests
    // dropped from behind that one add no entry.
    QStringList _resets;
    // The client's log. Its "sql: " line appears once a request has ended, with or without a
    // usable reply, so tests wait for it before they judge a failure.
    QStringList _logs;

    void advance(int ms) { Clock::advance(ms); }
    // A tick sends the head; wait until it is on the wire. When the previous reply has not
    // been read yet the tick finds a request in flight and sends nothing, so after a real
    // pause another tick follows, never more than needed (ticks move the watchdog's time).
    void sendNext(int expectedRequests) {
        // `expectedRequests` is the total since init(), not the number of new ones: sendNext(2)
        // after sendNext(1) waits for one more. If the total is already reached, no tick is made.
        // The comparison at the end also catches a request too many.
        for (int i = 0; i < 20 && _fake->requests().size() < expectedRequests; ++i) {
            advance(Api::TICK);
            QElapsedTimer wait;
            wait.start();
            while (_fake->requests().size() < expectedRequests && wait.elapsed() < 500)
                QTest::qWait(5);
        }
        QCOMPARE(_fake->requests().size(), expectedRequests);
    }
    // Ticks the queue until `done` holds, giving each tick's request real time to travel.
    bool tickUntil(const std::function<bool()>& done) {
        // The condition is tested before the first tick, so one that already holds moves no time.
        // Twenty rounds of at most 500 ms give up after about ten real seconds, and the result
        // then says whether it came true.
        for (int i = 0; i < 20 && !done(); ++i) {
            advance(Api::TICK);
            QElapsedTimer wait;
            wait.start();
            while (!done() && wait.elapsed() < 500)
                QTest::qWait(5);
        }
        return done();
    }
    bool loggedStart(const QString& prefix) const {
        return std::any_of(_logs.begin(), _logs.end(),
                           [&](const QString& l) { return l.startsWith(prefix); });
    }

private slots:
    void initTestCase() {
        // The signals are connected once for the whole run, as the Api object outlives the tests.
        // Connecting in init() would record each event once more with every further row.
        Clock::useVirtualTime();
        connect(Api::instance(), &Api::requestLost, this,
                [this](const QString& method) { _resets << method; });
        connect(Api::instance(), &Api::logLine, this,
                [this](const QString& text) { _logs << text; });
    }

    void init() {
        // The reset comes before the device id and the address are set, so that it cannot undo
        // them. The id is fixed because two tests look for it by value, on the wire and in the
        // log.
        resetClientState();
        DeviceInfo::imei = QStringLiteral("device-123456");
        _fake = new FakeService(this);
        QVERIFY(_fake->listen());
        AppInfo::SITE_URL = _fake->baseUrl();
        _resets.clear();
        _logs.clear();
    }

    void cleanup() {
        // A row may end with a request still queued, and its handler refers to local variables of
        // the finished test. The queue is therefore emptied before the events run again, and
        // before the service goes.
        Api::instance()->clear();
        delete _fake;
    }

    void oneInFlightInOrder() {
        _fake->setScript([](const FakeService::Request&) { return FakeService::hold(); });
        QStringList handled;
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) { handled << "a"; });
        Api::send(Api::METHOD_UNREAD_NOTICE, {}, [&](const QJsonObject&) { handled << "b"; });
        QCOMPARE(_fake->requests().size(), 0); // nothing before the first tick
        sendNext(1);
        QCOMPARE(_fake->requests().at(0).method(), Api::METHOD_GET_RATING);
        advance(Api::TICK * 5);
        // A request sent too early would need real time to arrive, so without this pause the count
        // below would prove nothing.
        QTest::qWait(50);
        QCOMPARE(_fake->requests().size(), 1); // the second waits for the first reply
        _fake->releaseHeld(R"({"method":"get_rating","cnt":5})");
        QTRY_COMPARE(handled, QStringList{"a"});
        QTest::qWait(50);
        QCOMPARE(_fake->requests().size(), 1); // and goes out only at the next tick
        sendNext(2);
        QCOMPARE(_fake->requests().at(1).method(), Api::METHOD_UNREAD_NOTICE);
        _fake->releaseHeld(R"({"method":"unread_notice"})");
        QTRY_COMPARE(handled, (QStringList{"a", "b"}));
        advance(Api::TICK);
        QVERIFY(!Api::instance()->ticking()); // an empty queue stops the tick
    }

    void envelopeAndEncoding() {
        AppInfo::setUser(QJsonObject{{"id", 42}});
        AppInfo::setLang(QStringLiteral("de"));
        // The caller tries to replace four envelope fields, and the envelope's values must win:
        // my_id is 42 from the member, not the 7 passed here. Lists are joined by commas, so the
        // three numbers of `trans` arrive as "385,261,57", and a zero is sent as "0" instead of
        // being left out.
        Api::send(Api::METHOD_GET_QUESTIONS, {{"imei", "forged"},
                                              {"my_id", 7},
                                              {"method", "other"},
                                              {"mobile", "0"},
                                              {"trans", QVariantList{385, 261, 57}},
                                              {"text", "a b&c+d=é?"},
                                              {"tags", QStringList{"x", "y"}},
                                              {"from", 0}});
        sendNext(1);
        const auto& r = _fake->requests().at(0);
        QCOMPARE(r.path, QStringLiteral("/mobile/api_1.2.5.php"));
        QCOMPARE(r.value("method"), QStringLiteral("get_q"));
        QCOMPARE(r.value("my_id"), QStringLiteral("42"));
        QCOMPARE(r.value("lang"), QStringLiteral("de"));
        QCOMPARE(r.value("imei"), QStringLiteral("device-123456"));
        QCOMPARE(r.value("mobile"), QStringLiteral("1"));
        QCOMPARE(r.value("trans"), QStringLiteral("385,261,57"));
        QCOMPARE(r.value("tags"), QStringLiteral("x,y"));
        QCOMPARE(r.value("text"), QStringLiteral("a b&c+d=é?"));
        QCOMPARE(r.value("from"), QStringLiteral("0"));
        // Each envelope field appears once, whatever the caller passed.
        int imeis = 0;
        // Counts over the raw list of fields, since reading the field by name returns a single
        // value and would not show a second copy.
        for (const auto& item : r.items)
            imeis += item.first == QLatin1String("imei");
        QCOMPARE(imeis, 1);
    }

    void wrongReplyRestartsWatchdog_data() {
        // Five replies that do not answer get_one_q: one names another method, and the others give
        // no method name at all.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("other method") << QByteArray(R"({"method":"get_q"})");
        QTest::newRow("not json") << QByteArray("<html>500</html>");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("json array") << QByteArray(R"(["get_one_q"])");
        QTest::newRow("method not text") << QByteArray(R"({"method":5})");
    }
    void wrongReplyRestartsWatchdog() {
        QFETCH(QByteArray, body);
        _fake->setScript([](const FakeService::Request&) { return FakeService::hold(); });
        bool ran = false;
        Api::send(Api::METHOD_GET_ONE_QUESTION, {{"id", 1}},
                  [&](const QJsonObject&) { ran = true; });
        sendNext(1);
        // Twenty of the watchdog's thirty seconds pass before the wrong reply. Had it not started
        // over, it would fire 10000 ms later, well inside the WDT - 1 awaited below.
        advance(20000);
        _fake->releaseHeld(body);
        // The log line ends with the method that the reply named, or with nothing. The search for
        // "get_q" matches the first row alone, since "get_one_q" does not contain that text.
        QTRY_VERIFY(_logs.contains(QStringLiteral("sql: get_one_q * ") +
                                   (body.contains("get_q") ? "get_q" : "")));
        QVERIFY(!ran);
        // The wrong reply does not remove the request: it stays at the head and holds back the
        // queue until the watchdog ends it.
        QCOMPARE(Api::instance()->queueLength(), 1);
        // The watchdog started over when the wrong reply came.
        advance(Api::WDT - 1);
        QVERIFY(_resets.isEmpty());
        advance(1);
        QCOMPARE(_resets, QStringList{"get_one_q"});
        QCOMPARE(Api::instance()->queueLength(), 0);
    }

    void timeoutDropsQueue_data() {
        // The start-up and three further methods are given 60 seconds, the last two rows 30. Each
        // row checks its limit to the millisecond: for "first" nothing may happen at 59999 and the
        // loss must come at 60000.
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("wait");
        QTest::newRow("first") << "first" << 60000;
        QTest::newRow("tag") << "tag" << 60000;
        QTest::newRow("new_q") << "new_q" << 60000;
        QTest::newRow("new_answer") << "new_answer" << 60000;
        QTest::newRow("get_one_q") << "get_one_q" << 30000;
        QTest::newRow("unread_notice") << "unread_notice" << 30000;
    }
    void timeoutDropsQueue() {
        QFETCH(QString, method);
        QFETCH(int, wait);
        _fake->setScript([](const FakeService::Request&) { return FakeService::hold(); });
        int ran = 0;
        Api::send(method, {}, [&](const QJsonObject&) { ++ran; });
        // Two more requests wait behind the tested one. The watchdog drops them as well, so none
        // of the three handlers may run.
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) { ++ran; });
        Api::send(Api::METHOD_NEWS, {}, [&](const QJsonObject&) { ++ran; });
        sendNext(1);
        advance(wait - 1); // the watchdog started with the send
        QVERIFY2(_resets.isEmpty(), "fired early");
        advance(1);
        QCOMPARE(_resets, QStringList{method});
        QCOMPARE(Api::instance()->queueLength(), 0);
        QVERIFY(!Api::instance()->ticking());
        // The late reply of the dropped request changes nothing.
        _fake->releaseHeld(QByteArray("{\"method\":\"") + method.toLatin1() + "\"}");
        QTest::qWait(100);
        QCOMPARE(ran, 0);
        advance(Api::TICK * 3);
        QCOMPARE(_fake->requests().size(), 1);
        // The next send starts the tick again.
        _fake->setScript({});
        // With the holding script removed the service answers again. This send has to restart the
        // tick by itself, as the timeout had stopped it.
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) { ++ran; });
        sendNext(2);
        QTRY_COMPARE(ran, 1);
    }

    void logLeavesOutTransAndMasksSecrets() {
        Api::send(Api::METHOD_CONFIRM_AUTH_CODE, {{"code", "987654"}, {"trans", "1,2,3"}});
        sendNext(1);
        // These two lines must be there, so the loop below cannot pass merely because nothing was
        // logged.
        QVERIFY(_logs.contains(QStringLiteral("method: confirm_auth_code")));
        QVERIFY(_logs.contains(QStringLiteral("mobile: 1")));
        for (const QString& line : std::as_const(_logs)) {
            QVERIFY2(!line.startsWith(QLatin1String("trans")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("987654")), qPrintable(line));
            QVERIFY2(!line.contains(QLatin1String("device-123456")), qPrintable(line));
        }
        // The masking touches the log alone; the service still gets the real code.
        QCOMPARE(_fake->requests().at(0).value("code"), QStringLiteral("987654"));
    }

    void releasedOwnerHandlerNeverRuns() {
        auto* page = new QObject;
        bool ran = false;
        bool laterRan = false;
        Api::send(
            Api::METHOD_GET_ONE_QUESTION, {}, [&](const QJsonObject&) { ran = true; }, page);
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) { laterRan = true; });
        // The owner is deleted while its request is still queued. The request is sent all the same
        // and takes its turn, and only its handler is skipped. As one request is in flight at a
        // time, the later handler's run proves that the first reply has already been dealt with.
        delete page;
        sendNext(1);
        sendNext(2);
        QTRY_VERIFY(laterRan);
        QVERIFY(!ran);
    }

    void handlerQueuesBehindWaitingRequests() {
        QStringList order;
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) {
            order << "rating";
            Api::send(Api::METHOD_NEWS, {}, [&](const QJsonObject&) { order << "news"; });
        });
        Api::send(Api::METHOD_UNREAD_NOTICE, {}, [&](const QJsonObject&) { order << "unread"; });
        // The first round answers the rating, whose handler queues the news. The unread request is
        // waiting already, so it goes in the second round and the news in the third.
        for (int i = 1; i <= 3; ++i) {
            sendNext(i);
            QTRY_COMPARE(order.size(), i);
        }
        QCOMPARE(order, (QStringList{"rating", "unread", "news"}));
    }

    // A reply that comes after the watchdog gave up on its request answers nobody, not even
    // the next request of the same method.
    void lateReplyIsNotHandedToTheNextRequest() {
        _fake->setScript([](const FakeService::Request&) { return FakeService::hold(); });
        QStringList got;
        auto handler = [&](const QJsonObject& r) { got << r.value("page").toString(); };
        Api::send(Api::METHOD_GET_QUESTIONS, {{"from", 0}}, handler);
        sendNext(1);
        advance(Api::WDT);
        QCOMPARE(_resets, QStringList{"get_q"});
        // The request the watchdog ended is not left open on the wire.
        QTRY_COMPARE(_fake->heldCount(), 0);
        Api::send(Api::METHOD_GET_QUESTIONS, {{"from", 0}}, handler);
        sendNext(2);
        // Both replies name get_q, so matching by method alone would hand "old" to the second
        // request. The result is not checked here, as this connection has been given up already;
        // the release of the second request must succeed.
        _fake->releaseRequest(0, R"({"method":"get_q","page":"old"})");
        QVERIFY(_fake->releaseRequest(1, R"({"method":"get_q","page":"new"})"));
        QTRY_COMPARE(got, QStringList{"new"});
        QCOMPARE(Api::instance()->queueLength(), 0);
    }

    void closedWithoutReplyIsSentOnce_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("wait");
        QTest::newRow("first") << "first" << 60000;
        QTest::newRow("get_q") << "get_q" << 30000;
    }
    // A site that reads a request and hangs up has seen it: sending it again could post a
    // vote or an answer twice, so the queue waits for its watchdog instead.
    void closedWithoutReplyIsSentOnce() {
        QFETCH(QString, method);
        QFETCH(int, wait);
        // Only the rating is answered, so it can serve as the probe afterwards; any other request
        // is read and then hung up on.
        _fake->setScript([](const FakeService::Request& r) {
            return r.method() == Api::METHOD_GET_RATING ? FakeService::json(FakeService::echo(r))
                                                        : FakeService::close();
        });
        bool ran = false;
        Api::send(method, {}, [&](const QJsonObject&) { ran = true; });
        Api::send(Api::METHOD_NEWS, {}, [&](const QJsonObject&) { ran = true; });
        sendNext(1);
        // Waits until the client has noticed the closed connection before time moves, so the
        // watchdog is tested on a failed request and not on a pending one.
        QTRY_VERIFY(loggedStart(QStringLiteral("sql: ") + method));
        advance(wait - 1);
        QVERIFY(_resets.isEmpty());
        advance(1);
        QCOMPARE(_resets, QStringList{method});
        QCOMPARE(Api::instance()->queueLength(), 0);
        QVERIFY(!ran);
        // A copy of the failed request sent again would reach the site before this one.
        bool rated = false;
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) { rated = true; });
        // tickUntil() is used because sendNext() would stop at the second arrival, whichever
        // request that was.
        QVERIFY(tickUntil([&] { return rated; }));
        QCOMPARE(_fake->requestsFor(method).size(), 1);
        // The two are the failed request and the rating. The news request was dropped with the
        // queue and never left.
        QCOMPARE(_fake->requests().size(), 2);
        QVERIFY(!ran);
    }

    void redirectIsNotFollowed_data() {
        // By the HTTP rules 307 and 308 keep the method and body, while clients commonly turn 301
        // and 302 into a GET. Both kinds must be refused.
        QTest::addColumn<int>("status");
        QTest::newRow("301") << 301;
        QTest::newRow("302") << 302;
        QTest::newRow("307") << 307;
        QTest::newRow("308") << 308;
    }
    void redirectIsNotFollowed() {
        QFETCH(int, status);
        FakeService elsewhere;
        QVERIFY(elsewhere.listen());
        // The target carries the method in its address, so a followed redirect would still be a
        // call of get_rating even if the body were lost on the way.
        const QByteArray target =
            (elsewhere.baseUrl() + QStringLiteral("mobile/api_1.2.5.php?method=get_rating"))
                .toLatin1();
        _fake->setScript(
            [&](const FakeService::Request&) { return FakeService::redirect(target, status); });
        bool ran = false;
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) { ran = true; });
        sendNext(1);
        QTRY_VERIFY(loggedStart(QStringLiteral("sql: get_rating")));
        QVERIFY(!ran);
        QCOMPARE(elsewhere.requests().size(), 0);
        advance(Api::WDT - 1);
        QVERIFY(_resets.isEmpty());
        advance(1);
        QCOMPARE(_resets, QStringList{"get_rating"});
        QVERIFY(!ran);
        // Looked at once more after the watchdog has ended the request, so that a redirect
        // followed late would show as well.
        QCOMPARE(elsewhere.requests().size(), 0);
    }

    void replyBodyIsCapped_data() {
        QTest::addColumn<int>("over");
        QTest::addColumn<bool>("taken");
        QTest::newRow("at the cap") << 0 << true;
        QTest::newRow("one byte over") << 1 << false;
    }
    void replyBodyIsCapped() {
        QFETCH(int, over);
        QFETCH(bool, taken);
        QByteArray body = "{\"method\":\"get_rating\",\"pad\":\"";
        const QByteArray tail = "\"}";
        // The padding fills the body to exactly the cap plus `over`. The text before it has 30
        // bytes and the end has 2, so with `over` at 0 the sum is 30 + (cap - 32) + 2, which is
        // the cap itself.
        body += QByteArray(Api::MAX_REPLY_BYTES - body.size() - tail.size() + over, 'x') + tail;
        _fake->setScript([&](const FakeService::Request&) { return FakeService::json(body); });
        bool ran = false;
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) { ran = true; });
        sendNext(1);
        QTRY_VERIFY(loggedStart(QStringLiteral("sql: get_rating")));
        QCOMPARE(ran, taken);
        // An oversized reply counts as none: its request stays queued for the watchdog, while an
        // accepted one leaves the queue.
        QCOMPARE(Api::instance()->queueLength(), taken ? 0 : 1);
    }

    // The parser refuses JSON nested 1024 levels deep or more: such a body is no reply, as
    // one that is not JSON, and nothing deeper ever reaches a handler.
    void replyNestingIsBounded_data() {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("taken");
        QTest::newRow("just under") << 1024 << true;
        QTest::newRow("just over") << 1025 << false;
        // A depth at which a parser that recursed without a limit could exhaust the stack.
        QTest::newRow("four million") << 4000000 << false;
    }
    void replyNestingIsBounded() {
        QFETCH(int, levels);
        QFETCH(bool, taken);
        // The reply itself is the first level.
        const QByteArray body = "{\"method\":\"get_rating\",\"x\":" + QByteArray(levels - 1, '[') +
                                QByteArray(levels - 1, ']') + "}";
        // The decoder is asked directly first, then the same body goes through the whole path of
        // request, reply and handler, and both must agree.
        QCOMPARE(Api::decodeReply(body).has_value(), taken);
        _fake->setScript([&](const FakeService::Request&) { return FakeService::json(body); });
        bool ran = false;
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) { ran = true; });
        sendNext(1);
        QTRY_VERIFY(loggedStart(QStringLiteral("sql: get_rating")));
        QCOMPARE(ran, taken);
        QCOMPARE(Api::instance()->queueLength(), taken ? 0 : 1);
    }

    void siteDownEndsThroughWatchdog() {
        // Replaces the address that init() set with a local port where no service is expected to
        // listen.
        AppInfo::SITE_URL = QStringLiteral("http://127.0.0.1:1/");
        bool ran = false;
        Api::send(Api::METHOD_GET_RATING, {}, [&](const QJsonObject&) { ran = true; });
        // A single tick instead of sendNext(), which counts arrivals at the fake service and would
        // wait in vain here.
        advance(Api::TICK);
        QTRY_VERIFY(std::any_of(_logs.begin(), _logs.end(),
                                [](const QString& l) { return l.startsWith("sql: get_rating"); }));
        // A refused connection does not end the request at once; the loss is reported when the
        // watchdog runs out, as for a silent site.
        advance(Api::WDT);
        QCOMPARE(_resets, QStringList{"get_rating"});
        QVERIFY(!ran);
    }
};

// Creates the application object that the sockets and the waiting macros need. The .moc file
// included after it is required because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestApi)
#include "tst_api.moc"
