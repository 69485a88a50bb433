// The device id is the credential: login tokens are bound to the device that asked for them,
// and a request acts for a member only from that member's device with a matching my_id.

#include "SiteTestKit.h"

#include "Database.h"
#include "LoginTokens.h"
#include "MemberStore.h"
#include "ServiceContext.h"
#include "SiteServer.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace SiteTestKit;

class TestIdentity : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tokensBoundToDevice();
    void tokenLinksOnce();
    void tokensStayFewOverManyFirsts();
    void noDeviceNoToken_data();
    void noDeviceNoToken();
    void matchingMyIdActs();
    void mismatchedMyIdRevealsNothing_data();
    void mismatchedMyIdRevealsNothing();
    void otherDeviceCannotClaimMember();

private:
    QString tokenOf(const QJsonObject& firstReply, const QString& code) const;
    QByteArray snapshot() const;
    void addUnreadItems();

    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
};

void TestIdentity::init() {
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
}

void TestIdentity::cleanup() {
    _server.reset();
    _dir.reset();
}

QString TestIdentity::tokenOf(const QJsonObject& firstReply, const QString& code) const {
    const QString address = firstReply.value("soc").toObject().value(code).toString();
    return QUrlQuery(QUrl(address)).queryItemValue(QStringLiteral("token"));
}

// Everything a request could change or leak through: members and device links.
QByteArray TestIdentity::snapshot() const {
    QByteArray dump;
    Database& db = _server->context().database();
    for (const QString& sql :
         {QStringLiteral("SELECT * FROM members ORDER BY id"),
          QStringLiteral("SELECT device_key, member_id FROM devices ORDER BY device_key")}) {
        QSqlQuery query = db.run(sql);
        while (query.next()) {
            for (int i = 0; i < query.record().count(); ++i)
                dump += query.value(i).toString().toUtf8() + '|';
            dump += '\n';
        }
    }
    return dump;
}

// The demo member (1) gets one more unread answer to a question and one more unread comment on
// an answer; the things that must not count stand beside them. The ids lie far above the demo
// content's.
void TestIdentity::addUnreadItems() {
    Database& db = _server->context().database();
    QVERIFY(db.run("INSERT INTO questions (id, member_id, title) VALUES (100010, 1, 'mine')")
                .isActive());
    QVERIFY(db.run("INSERT INTO questions (id, member_id, title) VALUES (100011, 2, 'theirs')")
                .isActive());
    const QStringList answers = {
        // id, question, parent, author, read
        "100100, 100010, NULL, 2, 0",   // unread answer to member 1: counts
        "100101, 100010, NULL, 3, 1",   // already read
        "100102, 100010, NULL, 1, 0",   // member 1's own answer in their own question
        "100103, 100011, NULL, 1, 0",   // member 1 answers member 2: news for member 2 only
        "100104, 100011, 100103, 3, 0", // unread comment on member 1's answer: counts
        "100105, 100011, 100103, 1, 0", // member 1 replying to themselves
        "100106, 100011, 100104, 1, 0", // member 1 comments member 3's comment: news for 3
    };
    for (const QString& values : answers) {
        QVERIFY(db.run("INSERT INTO answers (id, question_id, parent_id, member_id, is_read)"
                       " VALUES (" +
                       values + ")")
                    .isActive());
    }
}

void TestIdentity::tokensBoundToDevice() {
    const QUrl base = _server->baseUrl();
    const QJsonObject a = call(base, "first", "phone-a", "0");
    const QJsonObject b = call(base, "first", "phone-b", "0");
    LoginTokens& tokens = _server->context().loginTokens();
    for (const QString& code : LoginTokens::providers()) {
        const auto tokenA = tokens.find(tokenOf(a, code));
        const auto tokenB = tokens.find(tokenOf(b, code));
        QVERIFY(tokenA && tokenB);
        QCOMPARE(tokenA->deviceKey, MemberStore::deviceKey("phone-a"));
        QCOMPARE(tokenB->deviceKey, MemberStore::deviceKey("phone-b"));
        QCOMPARE(tokenA->provider, code);
        QCOMPARE(tokenA->memberId, 0);
        QVERIFY(!tokenA->used);
    }
    // Neither the tokens nor the device ids are stored as they are.
    QSqlQuery query =
        _server->context().database().run("SELECT token_hash, device_key FROM login_tokens");
    QVERIFY(query.next());
    const QString stored = query.value(0).toString() + query.value(1).toString();
    QVERIFY(!stored.contains(tokenOf(a, "fb")) && !stored.contains("phone-a"));
    QVERIFY(!tokens.find(QStringLiteral("made-up")));
    // One character off is another token.
    QString forged = tokenOf(a, "fb");
    forged.back() = forged.back() == u'A' ? u'B' : u'A';
    QVERIFY(!tokens.find(forged));
}

void TestIdentity::tokenLinksOnce() {
    const QJsonObject a = call(_server->baseUrl(), "first", "phone-a", "0");
    LoginTokens& tokens = _server->context().loginTokens();
    const QString fb = tokenOf(a, "fb");
    QVERIFY(tokens.complete(fb, 3));
    QVERIFY(!tokens.complete(fb, 4));       // a completed login is not taken over
    QVERIFY(!tokens.consume("phone-b", 3)); // another device cannot use it
    QVERIFY(!tokens.consume("phone-a", 4)); // nor can it link another member
    QVERIFY(tokens.consume("phone-a", 3));
    QVERIFY(!tokens.consume("phone-a", 3)); // one link per login
    QVERIFY(tokens.find(fb)->used);
}

void TestIdentity::tokensStayFewOverManyFirsts() {
    Database& db = _server->context().database();
    LoginTokens& tokens = _server->context().loginTokens();
    // Another device's token that ran out long ago, and one of a third device still live.
    QVERIFY(db.run("INSERT INTO login_tokens (token_hash, device_key, provider, created_at,"
                   " expires_at) VALUES ('old', 'other', 'fb', 1, 2), ('live', 'third', 'fb',"
                   " 1, 9999999999)")
                .isActive());
    const QUrl base = _server->baseUrl();
    const QJsonObject firstReply = call(base, "first", "phone-a", "0");
    QJsonObject last;
    for (int i = 0; i < 50; ++i)
        last = call(base, "first", "phone-a", "0");
    const QString device = MemberStore::deviceKey("phone-a");
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM login_tokens WHERE device_key = ?", {device}).toInt(),
             int(LoginTokens::providers().size()));
    for (const QString& code : LoginTokens::providers()) {
        QVERIFY2(!tokens.find(tokenOf(firstReply, code)), qPrintable(code)); // replaced
        const auto current = tokens.find(tokenOf(last, code));
        QVERIFY(current && current->deviceKey == device && current->provider == code);
    }
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM login_tokens WHERE token_hash = 'old'").toInt(), 0);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM login_tokens WHERE token_hash = 'live'").toInt(), 1);
}

void TestIdentity::noDeviceNoToken_data() {
    QTest::addColumn<QString>("device");
    QTest::newRow("empty") << QString();
    QTest::newRow("too long") << QString(129, u'x');
    QTest::newRow("control characters") << QStringLiteral("phone\n\x01");
}

void TestIdentity::noDeviceNoToken() {
    QFETCH(QString, device);
    const QByteArray before = snapshot();
    const QJsonObject reply = call(_server->baseUrl(), "first", device, "0");
    QCOMPARE(reply.value("user").toObject().value("id").toInt(-1), 0);
    const QJsonObject soc = reply.value("soc").toObject();
    QCOMPARE(soc.size(), 5);
    for (const QString& code : soc.keys())
        QCOMPARE(soc.value(code).toString(), _server->baseUrl().toString() + "login/" + code);
    QCOMPARE(_server->context().database().scalar("SELECT COUNT(*) FROM login_tokens").toInt(), 0);
    QCOMPARE(snapshot(), before);
}

void TestIdentity::matchingMyIdActs() {
    const QUrl base = _server->baseUrl();
    // The demo content has news for the demo member already; the items add one of each.
    const QJsonObject before = call(base, "unread_notice", demoDevice, "1");
    addUnreadItems();
    const QJsonObject unread = call(base, "unread_notice", demoDevice, "1");
    QCOMPARE(unread.value("method").toString(), QStringLiteral("unread_notice"));
    QCOMPARE(unread.value("cnt_answer").toInt(-1), before.value("cnt_answer").toInt(-1) + 1);
    QCOMPARE(unread.value("cnt_comment").toInt(-1), before.value("cnt_comment").toInt(-1) + 1);
    const QJsonObject rating = call(base, "get_rating", demoDevice, "1");
    QCOMPARE(rating.value("method").toString(), QStringLiteral("get_rating"));
    QCOMPARE(rating.value("cnt").toInt(), 154);
}

void TestIdentity::mismatchedMyIdRevealsNothing_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("myId");
    QTest::addColumn<bool>("sendMyId");
    const QStringList methods{"get_rating", "unread_notice"};
    const QList<QPair<const char*, QString>> ids = {
        {"another member", "2"},
        {"zero", "0"},
        {"empty", ""},
        {"negative", "-1"},
        {"not a number", "abc"},
        {"sql", "1' OR '1'='1"},
        {"sql without quotes", "1 OR 1=1"},
        {"padded", " 1"},
        {"decimal", "1.0"},
        {"too big", "99999999999999999999"},
    };
    for (const QString& method : methods) {
        for (const auto& [tag, id] : ids)
            QTest::newRow(qPrintable(method + ": " + tag)) << method << id << true;
        QTest::newRow(qPrintable(method + ": missing")) << method << QString() << false;
    }
}

void TestIdentity::mismatchedMyIdRevealsNothing() {
    QFETCH(QString, method);
    QFETCH(QString, myId);
    QFETCH(bool, sendMyId);
    addUnreadItems();
    const QByteArray before = snapshot();

    Params params = envelope(method, demoDevice, myId);
    if (!sendMyId)
        params.removeAt(1);
    const QJsonObject reply = callService(_server->baseUrl(), params);
    // The answer for a device with no member.
    const QJsonObject expected =
        method == "get_rating"
            ? QJsonObject{{"method", method}, {"cnt", 0}}
            : QJsonObject{{"method", method}, {"cnt_answer", 0}, {"cnt_comment", 0}};
    QVERIFY2(reply == expected, jsonText(reply));
    QCOMPARE(snapshot(), before);
}

void TestIdentity::otherDeviceCannotClaimMember() {
    addUnreadItems();
    const QUrl base = _server->baseUrl();
    const QByteArray before = snapshot();
    QCOMPARE(call(base, "get_rating", "intruder", "1").value("cnt").toInt(-1), 0);
    QCOMPARE(call(base, "unread_notice", "intruder", "1").value("cnt_answer").toInt(-1), 0);
    const QJsonObject first = call(base, "first", "intruder", "1");
    QCOMPARE(first.value("user").toObject().value("id").toInt(-1), 0);
    QCOMPARE(first.value("user").toObject().value("email").toString(), QString());
    // Only the device itself is remembered, unlinked.
    QCOMPARE(_server->context().members().linkedMember("intruder"), 0);
    QCOMPARE(_server->context().members().linkedMember(demoDevice), 1);
    QVERIFY(snapshot() != before);
    QCOMPARE(snapshot().count('\n'), before.count('\n') + 1);
}

QTEST_MAIN(TestIdentity)
#include "tst_identity.moc"
