#include "FaultPeer.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "api/Api.h"
#include "api/HttpGet.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "feed/MainPage.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/PageManager.h"
#include "shell/Toast.h"
#include "ui/Fonts.h"
#include "ui/LoaderCircle.h"
#include "ui/SimplePage.h"
#include "ui/Stage.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

using Fault = FaultPeer::Fault;

namespace {

const QString FIRST = QStringLiteral("first");
const QString FEED = QStringLiteral("get_q");
const QString POLL = QStringLiteral("unread_notice");
const QString FAILED_WORD = QStringLiteral("The request did not get through");

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// What the site answers when nothing is spoilt: a complete member, a feed of three questions,
// two unread answers and one unread comment.
FaultPeer::Answer siteAnswer(const FaultPeer::Request& r) {
    if (r.method == FIRST) {
        const QJsonObject user{{"id", 5},   {"lang", "en"},       {"email", "a@b.c"},
                               {"sex", 1},  {"bd", "1990-04-01"}, {"name", "Ann"},
                               {"ava", ""}, {"surname", "Lee"}};
        QJsonObject trans;
        trans.insert("421", QJsonObject{{"en", FAILED_WORD}});
        trans.insert("28", QJsonObject{{"en", "New questions"}});
        return {json({{"method", FIRST}, {"user", user}, {"trans", trans}})};
    }
    if (r.method == FEED) {
        QJsonArray questions;
        for (int id = 1; id <= 3; ++id)
            questions.append(QJsonObject{{"id", id},
                                         {"user", 7},
                                         {"title", QStringLiteral("Question %1").arg(id)},
                                         {"name", "Bo"},
                                         {"dt", "01.02.2024"}});
        return {json({{"method", FEED}, {"questions", questions}})};
    }
    if (r.method == POLL)
        return {json({{"method", POLL}, {"cnt_answer", 2}, {"cnt_comment", 1}})};
    return {json({{"method", r.method}})};
}

struct FaultCase {
    const char* name;
    Fault fault;
    // The fault's bytes end by themselves, so the client judges them at once (rather than
    // only when the watchdog fires).
    bool judgedAtOnce;
    // The rules take it as the reply: the HTTP status is not examined.
    bool taken;
};

const FaultCase FAULTS[] = {
    {"no reply", Fault::NoReply, false, false},
    {"late reply", Fault::LateReply, false, false},
    {"wrong method", Fault::WrongMethod, true, false},
    {"not JSON", Fault::NotJson, true, false},
    {"truncated body", Fault::TruncatedBody, true, false},
    {"50 MB", Fault::Huge, true, false},
    {"50 MB declared", Fault::HugeDeclared, true, false},
    {"one byte a second", Fault::OneByteASecond, false, false},
    {"reset mid-body", Fault::ResetMidBody, true, false},
    {"204", Fault::NoContent, true, false},
    {"404", Fault::NotFound, true, false},
    {"500", Fault::ServerError, true, false},
    {"500 carrying the reply", Fault::ServerErrorReply, true, true},
    {"redirect", Fault::Redirect, true, false},
    {"gzip bomb", Fault::GzipBomb, true, false},
    {"flood of headers", Fault::HeaderFlood, true, false},
};

// A reply in memory never grows past the cap; what is held besides is a partial line.
constexpr qint64 HELD_LIMIT = Api::MAX_REPLY_BYTES + 2 * 64 * 1024;

} // namespace

// Every way a request can go wrong on the wire, for the start-up request, a feed page and the
// poll, in a whole client against a peer that spoils that one request: each ends as the queue's
// rules say, on time, without holding more than a reply's cap, and the client goes on working.
class TestRequestFaults : public QObject {
    Q_OBJECT

    FaultPeer* _peer = nullptr;
    std::unique_ptr<Main> _main;
    qint64 _started = 0;
    QStringList _resets;
    QStringList _verdicts; // the queue's "sql: " lines: how it judged what came back
    QString _method;       // the request under test
    qint64 _sentAt = -1;   // the client's time when the queue put it on the wire
    qint64 _peakHeld = 0;

    MainPage* feed() const { return qobject_cast<MainPage*>(_main->pages()->currentPage()); }

    void sampleHeld() {
        if (const HttpGet* call = Api::instance()->callInFlight())
            _peakHeld = qMax(_peakHeld, call->bytesHeld());
    }
    // Lets the sockets run without moving the clock, sampling what the reply holds.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            sampleHeld();
        }
    }
    // Steps the client's clock by `ms` in steps of a second at most, letting the sockets run
    // between the steps as they would while that time passes.
    void step(qint64 ms) {
        while (ms > 0) {
            const qint64 d = qMin<qint64>(ms, 1000);
            Clock::advance(d);
            ms -= d;
            settle();
        }
    }
    // Real time for what takes real time (reading 8 MB); the clock stands still meanwhile.
    bool waitFor(const std::function<bool()>& done) {
        QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            sampleHeld();
        }
        return done();
    }
    bool judged(const QString& method) const {
        for (const QString& v : _verdicts)
            if (v.startsWith(QStringLiteral("sql: ") + method + QStringLiteral(" * ")))
                return true;
        return false;
    }
    // Runs the client up to the moment the request under test is on the wire.
    void reach(const QString& method) {
        _method = method;
        _sentAt = -1;
        _main = std::make_unique<Main>(QSize(360, 640));
        _started = Clock::now();
        AppInfo::stage()->addEventListener(AppEvent::RESET_QUERY, this, [this](const AppEvent& e) {
            _resets << e.data().value("method").toString();
        });
        AppInfo::stage()->addEventListener(AppEvent::TO_LOG, this, [this](const AppEvent& e) {
            const QString text = e.data().value("text").toString();
            if (text.startsWith(QStringLiteral("sql: ")))
                _verdicts << text;
            // The queue logs each parameter just before it sends; the watchdog starts then.
            if (_sentAt < 0 && text == QStringLiteral("method: ") + _method)
                _sentAt = Clock::now();
        });
        if (method == POLL) {
            QVERIFY(pumpQueue([this] { return feed() && !feed()->entries().isEmpty(); }));
            step(_started + Main::POLL_INTERVAL - Clock::now());
        }
        // The clock stops at the tick that sends it: the peer takes it, and answers whatever it
        // answers at once, at that same instant, however long the machine takes.
        QVERIFY(pumpQueue([this] { return _sentAt >= 0; }));
        QVERIFY(waitFor([this] { return _peer->faultHit(); }));
    }
    // Taps the first row of the feed through the window: the question page opens.
    void tapFirstRow() {
        QVERIFY(feed() && !feed()->entries().isEmpty());
        const BasicUIElement* row = feed()->entries().first();
        viewTap(_main->view(), QPointF(400 * DeviceInfo::scaleFactor,
                                       row->mapToScene(QPointF(0, row->height() / 2)).y()));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
    }

private slots:
    void initTestCase() {
        // Notices go nowhere: these runs are about the wire, not the desktop.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        resetClientState();
        _peer = new FaultPeer(this);
        QVERIFY(_peer->listen());
        _peer->setAnswerer(siteAnswer);
        AppInfo::SITE_URL = _peer->baseUrl();
        _resets.clear();
        _verdicts.clear();
        _peakHeld = 0;
    }
    void cleanup() {
        _main.reset();
        delete _peer;
        _peer = nullptr;
    }

    void endsAsTheRulesSay_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("judgedAtOnce");
        QTest::addColumn<bool>("taken");
        for (const QString& method : {FIRST, FEED, POLL})
            for (const FaultCase& c : FAULTS)
                QTest::addRow("%s, %s", qPrintable(method), c.name)
                    << method << c.fault << c.judgedAtOnce << c.taken;
    }
    void endsAsTheRulesSay() {
        QFETCH(QString, method);
        QFETCH(Fault, fault);
        QFETCH(bool, judgedAtOnce);
        QFETCH(bool, taken);
        _peer->arm(fault, [method](const FaultPeer::Request& r) { return r.method == method; });
        // At the very instant the client gives up: its watchdog started first, so it fires
        // first, and the answer meets a connection the client has already dropped.
        _peer->setLateReplyDelay(Api::watchdogFor(method));
        reach(method);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(_sentAt >= 0);
        const qint64 sent = _sentAt;
        QPointer<SimplePage> pageBefore = _main->pages()->currentPage();
        const QString titleBefore = _main->headerTitle();

        if (judgedAtOnce)
            QVERIFY2(waitFor([&] { return judged(method); }), qPrintable(_verdicts.join('\n')));

        if (taken) {
            // Handled as any reply of its method.
            if (method == FIRST)
                QCOMPARE(_main->firstRoute(), Const::PAGE_MAIN);
            else if (method == FEED)
                QTRY_VERIFY(pageBefore && !feed()->entries().isEmpty());
            else
                QCOMPARE(_main->menu()->unreadAnswer(), 2);
            QVERIFY(_resets.isEmpty());
        } else {
            // Nothing is given up before the watchdog's time, and everything at it.
            const int watchdog = Api::watchdogFor(method);
            step(sent + watchdog - 1 - Clock::now());
            QVERIFY2(_resets.isEmpty(), qPrintable(_resets.join(',')));
            step(1);
            QCOMPARE(_resets, QStringList{method});
            // What waited behind it went with it (the poll that came due meanwhile); only the
            // fresh feed's own request is queued.
            QCOMPARE(Api::instance()->queueLength(), method == FEED ? 1 : 0);
            // The client hangs up on the request it gave up.
            QTRY_VERIFY(!_peer->faultConnectionOpen());
            if (fault == Fault::LateReply)
                QVERIFY(_peer->lateReplySent());

            if (method == FIRST) {
                QCOMPARE(_main->toast()->text(), QStringLiteral("Connection error"));
                QVERIFY(_main->toast()->isShowing());
                QCOMPARE(_main->pages()->currentName(), Const::PAGE_PRELOADER);
                QVERIFY(!_main->pages()->currentPage()->progress()->isVisible());
                QVERIFY(_main->firstRoute().isEmpty());
                QVERIFY(!_main->header());
            } else if (method == FEED) {
                QCOMPARE(_main->toast()->text(), FAILED_WORD);
                QVERIFY(_main->toast()->isShowing());
                // A fresh feed of new questions in place of the one that failed.
                QVERIFY(feed() && feed() != pageBefore);
                QCOMPARE(feed()->kind().toInt(), MainPage::NEW);
                QCOMPARE(_main->headerTitle(), QStringLiteral("New questions"));
                QVERIFY(pumpQueue([this] { return !feed()->entries().isEmpty(); }));
                QCOMPARE(_peer->requestCount(POLL), 0);
            } else {
                QVERIFY(!_main->toast()->isShowing());
                QCOMPARE(_main->pages()->currentPage(), pageBefore.data());
                QCOMPARE(_main->headerTitle(), titleBefore);
                QCOMPARE(_main->menu()->unreadAnswer(), 0);
                // The next poll goes through.
                step(_started + 3 * Main::POLL_INTERVAL - Clock::now());
                QVERIFY(pumpQueue([this] { return _main->menu()->unreadAnswer() == 2; }));
                // The poll that came due while the first hung was dropped with it.
                QCOMPARE(_peer->requestCount(POLL), 2);
            }
        }

        // Never more in memory than a reply may take, and a peer that would send without end
        // is cut off: the client stops reading.
        QVERIFY2(_peakHeld <= HELD_LIMIT, qPrintable(QString::number(_peakHeld)));
        QVERIFY(_peer->faultBytesSent() < _peer->hugeBytes());

        // The client goes on: the next request is answered and its handler runs, and the feed
        // answers a member's tap.
        bool answered = false;
        Api::send(QStringLiteral("get_rating"), {},
                  [&answered](const QJsonObject&) { answered = true; });
        QVERIFY(pumpQueue([&answered] { return answered; }));
        if (method != FIRST || taken)
            tapFirstRow();
    }
};

QTEST_MAIN(TestRequestFaults)
#include "tst_requestfaults.moc"
