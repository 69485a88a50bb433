// Odd and hostile requests: every one gets JSON or an HTTP error, nothing is executed, and the
// data stays as it was.

#include "SiteTestKit.h"

#include "Database.h"
#include "ServiceContext.h"
#include "SiteServer.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace SiteTestKit;

// Runs one site server on a temporary directory and sends it unknown method names, hostile
// parameter values, malformed query strings and a POST. initTestCase records the demo member's
// reply and the member count as a baseline, and a test that passes its own checks ends in
// verifyIntact, which compares the live database and replies with that baseline. The rows share
// the server, so damage done by one request carries over into the rows after it.
class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void unknownAndMissingMethod_data();
    void unknownAndMissingMethod();
    void hostileParameters_data();
    void hostileParameters();
    void malformedQueries_data();
    void malformedQueries();
    void otherHttpMethods();

private:
    // A failed check in here marks the test as failed but returns from this helper only, so
    // callers put the call last.
    void verifyIntact();

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
    QJsonObject _demoUser;
    int _members = 0;
};

// Qt Test skips the test functions when a check here fails, so they don't run without a listening
// server and a baseline.
void TestHostile::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
    _demoUser = call(_server->baseUrl(), "first", demoDevice, "0").value("user").toObject();
    // An empty baseline would equal an equally empty reply later on; requiring id 1 rules that
    // out.
    QCOMPARE(_demoUser.value("id").toInt(), 1);
    _members = _server->context().database().scalar("SELECT COUNT(*) FROM members").toInt();
    // toInt gives 0 for a value it can't convert, so a zero baseline would let a failed query pass
    // as a match.
    QVERIFY(_members > 0);
}

// QTemporaryDir deletes its directory when destroyed, so the server built on that path has to go
// first.
void TestHostile::cleanupTestCase() {
    _server.reset();
    _dir.reset();
}

// The demo member, their device link and every table are still there, unchanged.
void TestHostile::verifyIntact() {
    Database& db = _server->context().database();
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM members").toInt(), _members);
    for (const char* table :
         {"members", "devices", "login_tokens", "smiles", "questions", "answers", "site_meta"}) {
        QVERIFY2(db.scalar(tableExistsSql(), {QString::fromLatin1(table)}).toInt() == 1, table);
    }
    const QJsonObject user =
        call(_server->baseUrl(), "first", demoDevice, "0").value("user").toObject();
    QVERIFY2(user == _demoUser, jsonText(user));
    // my_id has to be 1 here: with 0 the device would get a count of 0, not the demo member's 154.
    QCOMPARE(call(_server->baseUrl(), "get_rating", demoDevice, "1").value("cnt").toInt(), 154);
}

// The method column holds the name as the reply must echo it, which differs from the name sent
// when that is too long or absent.
void TestHostile::unknownAndMissingMethod_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown") << Params{{"method", "get_everything"}} << "get_everything"
                             << "unknown method";
    QTest::newRow("case matters") << Params{{"method", "FIRST"}} << "FIRST"
                                  << "unknown method";
    QTest::newRow("sql as name") << Params{{"method", "first'; DROP TABLE members; --"}}
                                 << "first'; DROP TABLE members; --"
                                 << "unknown method";
    // The 205 characters sent come back as 5 + 59 = 64, so the echo is cut at 64 and doesn't grow
    // with the request.
    QTest::newRow("too long") << Params{{"method", "first" + QString(200, u'x')}}
                              << "first" + QString(59, u'x') << "unknown method";
    QTest::newRow("empty") << Params{{"method", ""}} << ""
                           << "missing method";
    QTest::newRow("absent") << Params{{"imei", demoDevice}} << ""
                            << "missing method";
    QTest::newRow("no query at all") << Params{} << ""
                                     << "missing method";
}

void TestHostile::unknownAndMissingMethod() {
    QFETCH(Params, params);
    QFETCH(QString, method);
    QFETCH(QString, error);
    HttpResult raw;
    const QJsonObject reply = callService(_server->baseUrl(), params, &raw);
    QCOMPARE(raw.status, 200);
    QCOMPARE(raw.contentType, QByteArray("application/json"));
    // Comparing whole objects also fails on an extra field, so an error reply can't carry data
    // beside the echoed name.
    const QJsonObject expected{{"method", method}, {"error", error}};
    QVERIFY2(reply == expected, jsonText(reply));
    verifyIntact();
}

// Crosses 21 methods with 11 values and both placements, 462 rows in all, tagged like "vote others
// sql drop".
void TestHostile::hostileParameters_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("inDevice");
    QTest::addColumn<QString>("value");

    const QString big(100 * 1024, u'\'');
    // The NUL row passes its length of 6 because conversion would otherwise stop after the a. The
    // unicode row mixes a surrogate pair with invisible direction and byte order marks.
    const QList<QPair<const char*, QString>> values = {
        {"quotes", "\"'`"},
        {"sql or", "1' OR '1'='1"},
        {"sql drop", "'; DROP TABLE members; --"},
        {"sql drop no quote", "1; DROP TABLE devices"},
        {"sql union", "0 UNION SELECT email FROM members"},
        {"100 KB", big},
        {"not a number", "NaN"},
        {"huge number", "1e308"},
        {"nul and controls", QString::fromUtf8("a\0b\r\n\t", 6)},
        {"unicode", QStringLiteral("Ё𝄞\u202E\uFEFF")},
        {"percent junk", "%zz%"},
    };
    // The value goes either into the device id, or into every other parameter while the
    // device is the demo member's, so that the member-side code reads it too.
    for (const char* method : {"first",
                               "get_rating",
                               "unread_notice",
                               "get_one_q",
                               "new_answer",
                               "vote",
                               "chose_best_answer",
                               "new_q",
                               "tag",
                               "tag_sub",
                               "q_sub",
                               "user_info",
                               "change_status",
                               "subscribe_to_user",
                               "users_list",
                               "news",
                               "device_to_user",
                               "confirm_auth_code",
                               "add_data",
                               "change_lang",
                               "reset_connect_to_device"}) {
        for (const auto& [tag, value] : values) {
            for (const bool inDevice : {true, false}) {
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 %2 %3").arg(method, inDevice ? "imei" : "others", tag)))
                    << QString::fromLatin1(method) << inDevice << value;
            }
        }
    }
}

void TestHostile::hostileParameters() {
    QFETCH(QString, method);
    QFETCH(bool, inDevice);
    QFETCH(QString, value);
    Params params = envelope(method, demoDevice, "1");
    // With inDevice set the condition picks imei alone, otherwise everything but imei. The method
    // name stays as it is, since the reply is matched against it below.
    for (auto& [name, text] : params) {
        if (name != "method" && (name == "imei") == inDevice)
            text = value;
    }
    if (!inDevice) {
        for (const char* name :
             {"trans",  "email",   "from", "id",     "text",   "question_id", "comment_id",
              "opros",  "upload1", "cid",  "qid",    "value",  "uid",         "title",
              "var-1",  "var-2",   "type", "letter", "status", "to",          "dt",
              "search", "user",    "code", "pol",    "bd",     "fake"})
            params << qMakePair(QString::fromLatin1(name), value);
    }

    HttpResult raw;
    const QJsonObject reply = callService(_server->baseUrl(), params, &raw);
    QVERIFY(raw.answered);
    // A 200 must be JSON that echoes the method; otherwise only an error status counts, so a
    // redirect such as 302 fails.
    if (raw.status == 200)
        QVERIFY2(reply.value("method").toString() == method, raw.body.left(300));
    else
        QVERIFY2(raw.status >= 400, QByteArray::number(raw.status));
    verifyIntact();
}

void TestHostile::malformedQueries_data() {
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("bare names") << QByteArray("method&imei&my_id");
    QTest::newRow("empty pairs") << QByteArray("&&&=&==&method=first&");
    QTest::newRow("broken escapes") << QByteArray("method=first&imei=%&trans=%G1,%2");
    QTest::newRow("raw utf-8 and plus") << QByteArray("method=first&imei=\xD0\x81+a&trans=385+261");
    // FF and FE never occur in UTF-8, and C0 AF is an overlong form of the slash that a strict
    // decoder rejects.
    QTest::newRow("invalid utf-8") << QByteArray("method=first&imei=%FF%FE&trans=%C0%AF");
    QTest::newRow("repeated method") << QByteArray("method=first&method=get_rating&imei=x");
    // 13 + 5000 * 4 = 20013 bytes of query.
    QTest::newRow("many parameters")
        << QByteArray("method=first&") + QByteArray("a=1&").repeated(5000);
}

void TestHostile::malformedQueries() {
    QFETCH(QByteArray, query);
    const HttpResult raw = rawGet(_server->port(), "/mobile/api_1.2.5.php?" + query);
    QVERIFY(raw.answered);
    // Only the shape of the reply is checked, which leaves open which name wins when the method is
    // repeated.
    if (raw.status == 200)
        QVERIFY2(QJsonDocument::fromJson(raw.body).isObject(), raw.body.left(300));
    else
        QVERIFY(raw.status >= 400);
    verifyIntact();
}

void TestHostile::otherHttpMethods() {
    QNetworkAccessManager manager;
    // A GET of this URL is answered normally, as verifyIntact relies on, so a refusal comes from
    // the HTTP method.
    const QUrl url = serviceUrl(_server->baseUrl(), envelope("first", demoDevice, "0"));
    QNetworkReply* reply = manager.post(QNetworkRequest(url), QByteArray("method=first"));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Without this guard a reply that never finishes would hang the run; with it the loop ends and
    // the isFinished check fails.
    QTimer::singleShot(GUARD_MS, &loop, &QEventLoop::quit);
    loop.exec();
    QVERIFY(reply->isFinished());
    QVERIFY(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400);
    delete reply;
    verifyIntact();
}

QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
