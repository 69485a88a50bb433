// Asking: new_q holds a question to the form's rules again on the site (title, text, poll
// options, rating, photos), and stores nothing it refuses.

#include "SiteTestKit.h"

#include "Database.h"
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

// Starts one site server in a temporary folder and sends it new_q calls, then checks the JSON
// reply and the stored rows through the server's own database. Rows from the _data slots feed the
// test of the same name; Qt Test runs the slots in declaration order, between initTestCase and
// cleanupTestCase. The database is shared and not reset between rows, so the tests compare counts
// before and after, or look for the id just returned, instead of expecting fixed totals.
class TestAsking : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void asks_data();
    void asks();
    void refuses_data();
    void refuses();
    void ratingRule_data();
    void ratingRule();
    void photosOfTheQuestion();

private:
    QJsonObject ask(const Params& params, const QString& device = demoDevice,
                    const QString& myId = "1") const;
    qint64 count(const QString& sql, const QVariantList& values = {}) const;

    // Holds the server's files, so it has to outlive _server. Declared first, it is also destroyed
    // last if cleanupTestCase has not reset both.
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
    // Set only after listen() has succeeded; the calls to the site start from it.
    QUrl _base;
};

void TestAsking::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    // listen() runs only if the server is ready; a failure of either shows the server's error text
    // and keeps the test functions from running.
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
    _base = _server->baseUrl();
    // A second device, tied to member 7 straight through the store. ratingRule asks from it, and
    // photosOfTheQuestion uses its key for a photo that is not the demo member's.
    QVERIFY(_server->context().members().linkDevice("phone-of-7", 7));
}

void TestAsking::cleanupTestCase() {
    // The server goes first: it works on files in the folder that the next line deletes.
    _server.reset();
    _dir.reset();
}

// The defaults are the demo device with member id 1, a pair that asks() expects to be accepted.
// Refusal rows pass another device or id to break that pair.
QJsonObject TestAsking::ask(const Params& params, const QString& device,
                            const QString& myId) const {
    return call(_base, "new_q", device, myId, params);
}

// The values are bound to the question marks in the SQL. The fallback of -1 cannot be mistaken for
// a real row count, which is 0 or more.
qint64 TestAsking::count(const QString& sql, const QVariantList& values) const {
    return _server->context().database().scalar(sql, values, -1).toLongLong();
}

void TestAsking::asks_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("title"); // as stored and answered
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("variants");
    // 34 letters, a space and 35 letters make exactly 70 characters, the longest title accepted
    // here. The space matters too, since a title of one word is refused. In UTF-8 the Cyrillic
    // letters take two bytes each, so a limit counted in bytes would see 139.
    const QString seventy = QString(34, u'д') + u' ' + QString(35, u'ы');
    QTest::newRow("plain") << Params{{"title", "Как выбрать чайник?"}, {"text", ""}}
                           << "Как выбрать чайник?"
                           << "" << QStringList();
    // Runs of blanks inside the title, tabs included, shrink to one space, and the ends are
    // trimmed.
    QTest::newRow("blanks around and between")
        << Params{{"title", "  Как   выбрать \t чайник?  "}, {"text", "  по делу  "}}
        << "Как выбрать чайник?"
        << "по делу" << QStringList();
    // Title and text are stored already escaped, and a line break in the text becomes a br tag.
    // The escaped title is much longer than what was typed.
    QTest::newRow("markup is text")
        << Params{{"title", "<b>Bold</b> & <script>x</script>"}, {"text", "a\n<i>b</i>"}}
        << "&lt;b&gt;Bold&lt;/b&gt; &amp; &lt;script&gt;x&lt;/script&gt;"
        << "a<br>&lt;i&gt;b&lt;/i&gt;" << QStringList();
    // The outer blanks bring the sent title to 74 characters, so it passes only if trimming comes
    // before the length check.
    QTest::newRow("seventy characters")
        << Params{{"title", "  " + seventy + "  "}} << seventy << "" << QStringList();
    // Each emoji is a surrogate pair, two QChars: 69 of them and a space give 139 QChars but 70
    // code points. The row passes only if the limit counts code points.
    const QString wide =
        QString::fromUtf8("😀").repeated(34) + u' ' + QString::fromUtf8("😀").repeated(35);
    QTest::newRow("seventy characters beyond the basic plane")
        << Params{{"title", wide}} << wide << "" << QStringList();
    QTest::newRow("sql is text") << Params{{"title", "x'); DROP TABLE questions; --"}}
                                 << "x'); DROP TABLE questions; --"
                                 << "" << QStringList();
    QTest::newRow("longest text") << Params{{"title", "Long text"}, {"text", QString(5000, u'ж')}}
                                  << "Long text" << QString(5000, u'ж') << QStringList();
    QTest::newRow("poll") << Params{{"title", "Чай или кофе?"}, {"var-1", "Чай"}, {"var-2", "Кофе"}}
                          << "Чай или кофе?"
                          << "" << QStringList{"Чай", "Кофе"};
    // Blank options are dropped and the rest trimmed, which leaves two, enough for a poll. With
    // one left the question is refused, see refuses_data.
    QTest::newRow("poll with a blank option")
        << Params{{"title", "Which one?"}, {"var-1", " a "}, {"var-2", "   "}, {"var-3", "c"}}
        << "Which one?"
        << "" << QStringList{"a", "c"};
    // With no option left after the blanks are dropped, the question is stored as a plain one,
    // with is_poll 0.
    QTest::newRow("only blank options: no poll")
        << Params{{"title", "No poll here"}, {"var-1", " "}, {"var-2", ""}} << "No poll here"
        << "" << QStringList();
    Params ten{{"title", "Ten options"}};
    QStringList tenTexts;
    for (int i = 1; i <= 10; ++i) {
        // Unlike title and text, options come back unescaped: "<1>" stays "<1>".
        ten << qMakePair(QStringLiteral("var-%1").arg(i), QStringLiteral("<%1>").arg(i));
        tenTexts << QStringLiteral("<%1>").arg(i);
    }
    QTest::newRow("ten options, kept as plain text") << ten << "Ten options"
                                                     << "" << tenTexts;
}

void TestAsking::asks() {
    QFETCH(Params, params);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QStringList, variants);
    const QJsonObject reply = ask(params);
    // A reply without question_id gives 0 here, so the next check fails and prints the reply.
    const qint64 id = reply.value("question_id").toInteger();
    QVERIFY2(id > 0, jsonText(reply));
    // One query checks all the columns together: the count is 1 only if the row with this id
    // matches each of them.
    QCOMPARE(count("SELECT COUNT(*) FROM questions WHERE id = ? AND member_id = 1 AND title = ?"
                   " AND text = ? AND is_open = 1 AND is_poll = ?",
                   {id, title, text, variants.isEmpty() ? 0 : 1}),
             1);
    const QJsonObject thread =
        call(_base, "get_one_q", demoDevice, "1", {{"id", QString::number(id)}});
    QCOMPARE(thread.value("question").toObject().value("title").toString(), title);
    // If the thread has no "variant", the loop does nothing and the empty list matches the rows
    // without a poll.
    QStringList options;
    for (const QJsonValue& v : thread.value("variant").toArray())
        options << v.toObject().value("text").toString();
    QCOMPARE(options, variants);
    // The newest of the newest questions, and of the member's own.
    for (const char* type : {"28", "401"}) {
        const QJsonArray page =
            call(_base, "get_q", demoDevice, "1", {{"type", type}, {"from", "0"}, {"to", "9"}})
                .value("questions")
                .toArray();
        QCOMPARE(page.first().toObject().value("id").toInteger(), id);
    }
}

void TestAsking::refuses_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("myId");
    // 35 letters, a space and 35 letters: 71 characters, one more than the longest title asks_data
    // has accepted.
    const QString seventyOne = QString(35, u'д') + u' ' + QString(35, u'ы');
    Params eleven{{"title", "Eleven options"}};
    for (int i = 1; i <= 11; ++i)
        eleven << qMakePair(QStringLiteral("var-%1").arg(i), QString::number(i));
    // These rows go out as the demo member, so the parameters alone are the reason for refusal.
    // The limits are probed one step past the accepted values: 5001 characters of text against
    // 5000, eleven options against ten.
    const QList<QPair<const char*, Params>> rows = {
        {"missing title", {{"text", "text"}}},
        {"empty title", {{"title", ""}}},
        {"blank title", {{"title", " \t\n "}}},
        {"one word", {{"title", "Почему?"}}},
        {"one word with blanks around", {{"title", "  Почему?  "}}},
        {"71 characters", {{"title", seventyOne}}},
        {"text too long", {{"title", "Long text"}, {"text", QString(5001, u'ж')}}},
        {"one option", {{"title", "One option"}, {"var-1", "only"}}},
        {"one option among blanks", {{"title", "One option"}, {"var-1", " "}, {"var-2", "x"}}},
        {"eleven options", eleven},
        {"option too long",
         {{"title", "Long option"}, {"var-1", "a"}, {"var-2", QString(201, u'x')}}},
    };
    for (const auto& [tag, params] : rows)
        QTest::newRow(tag) << params << demoDevice << "1";
    // The parameters of the last two rows are fine; the device and the member id do not belong
    // together.
    QTest::newRow("another member's id") << Params{{"title", "Not mine"}} << demoDevice << "2";
    QTest::newRow("unlinked device") << Params{{"title", "No member"}} << "stranger"
                                     << "1";
}

void TestAsking::refuses() {
    QFETCH(Params, params);
    QFETCH(QString, device);
    QFETCH(QString, myId);
    // Both tables are counted before the call, since earlier rows have left questions and options
    // in them. Counting the options as well shows that a refused poll leaves none behind.
    const qint64 questions = count("SELECT COUNT(*) FROM questions");
    const qint64 variants = count("SELECT COUNT(*) FROM poll_variants");
    const QJsonObject reply = ask(params, device, myId);
    QVERIFY2(!reply.contains("question_id") && reply.contains("error"), jsonText(reply));
    QCOMPARE(count("SELECT COUNT(*) FROM questions"), questions);
    QCOMPARE(count("SELECT COUNT(*) FROM poll_variants"), variants);
}

void TestAsking::ratingRule_data() {
    QTest::addColumn<int>("rating");
    QTest::addColumn<bool>("asks");
    QTest::newRow("well above") << 42 << true;
    // The lowest rating that may still ask is -RATING_NQ itself; one point less is refused.
    QTest::newRow("at the limit") << -SiteConstants::RATING_NQ << true;
    QTest::newRow("one below") << -SiteConstants::RATING_NQ - 1 << false;
    QTest::newRow("far below") << -1000 << false;
}

void TestAsking::ratingRule() {
    QFETCH(int, rating);
    QFETCH(bool, asks);
    Database& db = _server->context().database();
    // The rating is written straight to the database before each call. Member 7 keeps the last
    // row's -1000 afterwards, so a later test that has to ask successfully needs another member or
    // a new rating.
    QVERIFY(db.run("UPDATE members SET rating = ? WHERE id = 7", {rating}).isActive());
    const QJsonObject reply = ask({{"title", "Rated question"}}, "phone-of-7", "7");
    QCOMPARE(reply.contains("question_id"), asks);
    QCOMPARE(reply.contains("error"), !asks);
}

void TestAsking::photosOfTheQuestion() {
    // The photos are added through the store with question id 0, not yet tied to a question, and
    // under the device's key rather than its plain name.
    QuestionStore store(_server->context().database());
    const QString mine = MemberStore::deviceKey(demoDevice);
    const qint64 first = store.addPhoto(0, "img/photos/landscape-1.jpg", SqlDate::now(), mine);
    const qint64 second = store.addPhoto(0, "img/photos/landscape-2.jpg", SqlDate::now(), mine);
    // Dated 2 * 86400 seconds back, two days, which is too old to be taken.
    const qint64 expired =
        store.addPhoto(0, "img/photos/landscape-3.jpg",
                       SqlDate::fromSecs(QDateTime::currentSecsSinceEpoch() - 2 * 86400), mine);
    // Sent from member 7's phone: the demo member's question does not take it.
    const qint64 foreign = store.addPhoto(0, "img/photos/landscape-3.jpg", SqlDate::now(),
                                          MemberStore::deviceKey("phone-of-7"));
    // The newer photo is sent in upload1 and the older in upload4, with the two unusable ones
    // between. The answer must follow the upload fields, not the photo ids, and skip the refused
    // photos without refusing the question.
    const qint64 id = ask({{"title", "With photos"},
                           {"upload1", QString::number(second)},
                           {"upload2", QString::number(expired)},
                           {"upload3", QString::number(foreign)},
                           {"upload4", QString::number(first)}})
                          .value("question_id")
                          .toInteger();
    QVERIFY(id > 0);
    const QJsonObject thread =
        call(_base, "get_one_q", demoDevice, "1", {{"id", QString::number(id)}});
    // The paths are stored without a leading slash and answered with one.
    QCOMPARE(thread.value("photo").toArray(),
             QJsonArray({"/img/photos/landscape-2.jpg", "/img/photos/landscape-1.jpg"}));
    // Taken: another question cannot have them.
    const qint64 other = ask({{"title", "Same photos"}, {"upload1", QString::number(first)}})
                             .value("question_id")
                             .toInteger();
    // A question without photos has no "photo" key at all, rather than an empty array.
    QVERIFY(!call(_base, "get_one_q", demoDevice, "1", {{"id", QString::number(other)}})
                 .contains("photo"));
}

QTEST_MAIN(TestAsking)
#include "tst_asking.moc"
