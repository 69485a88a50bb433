// Tags: the lists of every kind `tag` answers with, letter mode and a letter's tags, and the
// toggles tag_sub and q_sub, on the demo community's tags in several alphabets.

#include "SiteTestKit.h"

#include "Database.h"
#include "MemberStore.h"
#include "QuestionStore.h"
#include "ServiceContext.h"
#include "SiteServer.h"
#include "SqlDate.h"
#include "TagList.h"

#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace SiteTestKit;

namespace {

// Keeps the order of the reply, so comparing the result with a list checks the sorting as well as
// the names. A field left out of the reply arrives here as an empty array and gives an empty list.
QStringList texts(const QJsonArray& records) {
    QStringList list;
    for (const QJsonValue& v : records)
        list << v.toObject().value("text").toString();
    return list;
}

} // namespace

// The test functions run in the order declared here and share one server and its database;
// everyTag alone starts a second one. What a test writes stays for the later ones: questionTags
// leaves tagged questions and a followed one, tagSub leaves a followed tag. Expected values are
// therefore mostly read from the database at the moment of the check.
class TestTags : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void letterMode();
    void lettersTags_data();
    void lettersTags();
    void everyTag();
    void lists_data();
    void lists();
    void questionTags();
    void nothingToList_data();
    void nothingToList();
    void tagSub();
    void qSub();
    void togglesRefuse_data();
    void togglesRefuse();

private:
    // By default asks the shared server as the demo member. An empty base stands for _base, since
    // a default argument cannot name a member variable.
    QJsonObject tag(const Params& params, const QString& device = demoDevice,
                    const QString& myId = "1", const QUrl& base = {}) const;
    qint64 count(const QString& sql, const QVariantList& values = {}) const;
    QStringList names(const QString& sql, const QVariantList& values = {}) const;
    void verifyRecords(const QJsonArray& records, qint64 member) const;

    // Declared before the server, so that it is also destroyed after it.
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
    QUrl _base;
};

void TestTags::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    // listen() is called only once the server reports itself ready, and a failure here keeps Qt
    // Test from running the test functions.
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
    _base = _server->baseUrl();
}

void TestTags::cleanupTestCase() {
    // The server goes first: QTemporaryDir deletes the directory the server works in when it is
    // destroyed.
    _server.reset();
    _dir.reset();
}

QJsonObject TestTags::tag(const Params& params, const QString& device, const QString& myId,
                          const QUrl& base) const {
    return call(base.isEmpty() ? _base : base, "tag", device, myId, params);
}

qint64 TestTags::count(const QString& sql, const QVariantList& values) const {
    // The -1 is a value no COUNT(*) can give, which keeps a query without a result apart from a
    // true zero.
    return _server->context().database().scalar(sql, values, -1).toLongLong();
}

// The queries passed here carry no ORDER BY, because the order is made below. QString compares
// UTF-16 code units, not dictionary order: "Rust" comes before "recipes", and Latin names before
// Cyrillic ones.
QStringList TestTags::names(const QString& sql, const QVariantList& values) const {
    QStringList list;
    QSqlQuery query = _server->context().database().run(sql, values);
    while (query.next())
        list << query.value(0).toString();
    // Character order, as the client's strips sort.
    std::sort(list.begin(), list.end());
    return list;
}

// Each record is the tag it names, with its count and the member's follow.
void TestTags::verifyRecords(const QJsonArray& records, qint64 member) const {
    // A failed check leaves only this helper; the calling test is marked as failed but goes on
    // with its next line. An empty array passes, which the rows of lettersTags without results
    // need.
    for (const QJsonValue& v : records) {
        const QJsonObject r = v.toObject();
        const qint64 id = r.value("id").toInteger();
        QVERIFY2(!r.contains("letter"), jsonText(r));
        // Looks for id and name in the same row, so a right name under another tag's id fails.
        QCOMPARE(count("SELECT COUNT(*) FROM tags WHERE id = ? AND name = ?",
                       {id, r.value("text").toString()}),
                 1);
        QCOMPARE(r.value("cnt").toInteger(),
                 count("SELECT COUNT(*) FROM question_tags WHERE tag_id = ?", {id}));
        // The number of follow rows is compared with the flag directly: 0 or 1 match, while a
        // follow stored twice would count 2 and fail.
        QCOMPARE(r.value("sub").toInt(),
                 int(count("SELECT COUNT(*) FROM tag_follows WHERE tag_id = ? AND member_id = ?",
                           {id, member})));
    }
}

// Letter mode is what `tag` without parameters answers with once the tags outnumber the setting,
// hence the check on the count first. Below that number the same request lists the tags
// themselves, as everyTag shows.
void TestTags::letterMode() {
    // The demo community has more tags than the default letter-mode setting.
    QVERIFY(count("SELECT COUNT(*) FROM tags") > SiteOptions().tagLetterModeAbove);
    const QJsonArray letters = tag({}).value("tag").toArray();
    // A set, because many names share a letter. It shows that the reply agrees with
    // TagList::letterOf; the literal letters at the end pin down what letterOf itself has to give.
    QSet<QString> expected;
    for (const QString& name : names("SELECT name FROM tags"))
        expected.insert(TagList::letterOf(name));
    QStringList got;
    qint64 tags = 0;
    for (const QJsonValue& v : letters) {
        const QJsonObject r = v.toObject();
        QVERIFY2(r.contains("letter"), jsonText(r));
        QCOMPARE(r.value("text").toString(), r.value("letter").toString());
        got << r.value("text").toString();
        tags += r.value("cnt").toInteger();
    }
    // Comparing as sets leaves the order aside, which the sorted copy checks next.
    QCOMPARE(QSet<QString>(got.begin(), got.end()), expected);
    QStringList sorted = got;
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(got, sorted);
    // The letters' counts add up to the number of tags, so a tag left out or counted under two
    // letters would change the sum.
    QCOMPARE(tags, count("SELECT COUNT(*) FROM tags"));
    // Small and capital letters stand under one; Cyrillic ё under Ё.
    for (const char* letter : {"A", "C", "Я", "Ё", "Ε", "中"})
        QVERIFY2(got.contains(QString::fromUtf8(letter)), letter);
    for (const char* letter : {"a", "я", "ё"})
        QVERIFY2(!got.contains(QString::fromUtf8(letter)), letter);
}

void TestTags::lettersTags_data() {
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QStringList>("expected");
    // Capitals sort before small letters, so "Apple" precedes "android" although a dictionary
    // would have them the other way round.
    QTest::newRow("A") << "A" << QStringList{"Apple", "android", "apple pie", "art", "astronomy"};
    QTest::newRow("a small letter is its capital")
        << "a" << QStringList{"Apple", "android", "apple pie", "art", "astronomy"};
    // "Ap" still finds "android" and "art": the text is cut to its first character, not used as a
    // prefix.
    QTest::newRow("only the first character counts")
        << "Ap" << QStringList{"Apple", "android", "apple pie", "art", "astronomy"};
    QTest::newRow("one-character tags") << "R" << QStringList{"R", "Rust", "recipes"};
    QTest::newRow("Ё") << "Ё" << QStringList{"ё", "ёлка"};
    // The blanks have to go before the first character is taken, or the letter looked up would be
    // a space.
    QTest::newRow("blanks around") << " Я " << QStringList{"Я", "языки"};
    // This is the Greek capital epsilon, a different character from the Latin E it looks like.
    QTest::newRow("Greek") << "Ε" << QStringList{"Ελλάδα"};
    QTest::newRow("unknown letter") << "Щ" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("sql") << "' OR '1'='1" << QStringList();
}

void TestTags::lettersTags() {
    QFETCH(QString, letter);
    QFETCH(QStringList, expected);
    const QJsonObject reply = tag({{"type", "tag_by_letter"}, {"letter", letter}});
    QCOMPARE(texts(reply.value("tag").toArray()), expected);
    // An empty result drops the field from the reply instead of sending an empty array.
    QCOMPARE(reply.contains("tag"), !expected.isEmpty());
    verifyRecords(reply.value("tag").toArray(), 1);
}

void TestTags::everyTag() {
    // With a setting above the number of tags, all of them come at once.
    QTemporaryDir dir;
    SiteOptions options;
    options.tagLetterModeAbove = 1000;
    // Declared after dir, so it is destroyed first when the test ends or a check returns early.
    SiteServer server(dir.path(), siteOptions(dir.path(), options));
    QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
    const QJsonArray all = tag({}, demoDevice, "1", server.baseUrl()).value("tag").toArray();
    // names() and verifyRecords read the shared server's database, not this one's. The two agree
    // only while the shared one still holds the untouched demo data, so this test must stay
    // declared before questionTags and tagSub, which change counts and follows there.
    QCOMPARE(texts(all), names("SELECT name FROM tags"));
    verifyRecords(all, 1);
    // A guest follows nothing.
    for (const QJsonValue& v : tag({}, "stranger", "0", server.baseUrl()).value("tag").toArray())
        QCOMPARE(v.toObject().value("sub").toInt(), 0);
}

void TestTags::lists_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("sql"); // the names the list must hold
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("followed") << Params{{"type", "406"}}
                              << "SELECT t.name FROM tags t JOIN tag_follows f ON f.tag_id = t.id"
                                 " WHERE f.member_id = 1"
                              << QVariantList();
    // DISTINCT because a member may use one tag in several questions: the join repeats it, the
    // list must not.
    QTest::newRow("a member's")
        << Params{{"type", "tag_on_id"}, {"id", "2"}}
        << "SELECT DISTINCT t.name FROM tags t JOIN question_tags n ON n.tag_id = t.id"
           " JOIN questions q ON q.id = n.question_id WHERE q.member_id = 2"
        << QVariantList();
}

void TestTags::lists() {
    QFETCH(Params, params);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    const QJsonArray list = tag(params).value("tag").toArray();
    // Without this, an empty reply would match an empty query result and prove nothing.
    QVERIFY(!list.isEmpty());
    QCOMPARE(texts(list), names(sql, values));
    verifyRecords(list, 1);
}

void TestTags::questionTags() {
    QuestionStore store(_server->context().database());
    const qint64 q = store.addQuestion(3, "Tagged question", "", SqlDate::now());
    // Attached in the order кино, machine learning, C, and expected back as C, machine learning,
    // кино: the list is sorted, not kept in the order of tagging.
    for (const char* name : {"кино", "machine learning", "C"})
        QVERIFY(store.tagQuestion(q, store.tagId(QString::fromUtf8(name))));
    const QJsonObject reply = tag({{"type", "408"}, {"id", QString::number(q)}});
    QCOMPARE(texts(reply.value("tag").toArray()), QStringList({"C", "machine learning", "кино"}));
    QCOMPARE(reply.value("question").toObject(), QJsonObject({{"id", q}, {"sub", 0}}));
    // q_sub is a toggle, so one call on a question nobody has followed yet turns sub from 0 to 1.
    // The follow is left in place.
    QVERIFY(call(_base, "q_sub", demoDevice, "1", {{"id", QString::number(q)}}).contains("ok"));
    QCOMPARE(tag({{"type", "408"}, {"id", QString::number(q)}}).value("question").toObject(),
             QJsonObject({{"id", q}, {"sub", 1}}));
    // A question without tags still has its follow button.
    const qint64 bare = store.addQuestion(3, "Untagged question", "", SqlDate::now());
    const QJsonObject untagged = tag({{"type", "408"}, {"id", QString::number(bare)}});
    QVERIFY2(!untagged.contains("tag") && untagged.contains("question"), jsonText(untagged));
}

void TestTags::nothingToList_data() {
    QTest::addColumn<Params>("params");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("myId");
    // The device is unknown, so claiming my_id 1 does not give it the demo member's list.
    QTest::newRow("followed, guest") << Params{{"type", "406"}} << "stranger"
                                     << "1";
    // The reverse case: a known device with an id that is not its own.
    QTest::newRow("followed, another member's id") << Params{{"type", "406"}} << demoDevice << "2";
    QTest::newRow("unknown question")
        << Params{{"type", "408"}, {"id", "987654321"}} << demoDevice << "1";
    QTest::newRow("question without id") << Params{{"type", "408"}} << demoDevice << "1";
    QTest::newRow("unknown member")
        << Params{{"type", "tag_on_id"}, {"id", "987654321"}} << demoDevice << "1";
    QTest::newRow("member without id") << Params{{"type", "tag_on_id"}} << demoDevice << "1";
    QTest::newRow("unknown type") << Params{{"type", "999"}} << demoDevice << "1";
    QTest::newRow("sql type") << Params{{"type", "406 OR 1=1"}} << demoDevice << "1";
}

void TestTags::nothingToList() {
    QFETCH(Params, params);
    QFETCH(QString, device);
    QFETCH(QString, myId);
    const QJsonObject reply = tag(params, device, myId);
    // Compares the whole object: the reply has neither an empty "tag" nor an "error", unlike the
    // refusals of the toggles.
    QVERIFY2(reply == QJsonObject({{"method", "tag"}}), jsonText(reply));
}

void TestTags::tagSub() {
    const qint64 id = count("SELECT id FROM tags WHERE name = 'шахматы'");
    QVERIFY(id > 0);
    // The expected states 1, 0, 1 hold only when the tag starts unfollowed.
    QCOMPARE(count("SELECT COUNT(*) FROM tag_follows WHERE member_id = 1 AND tag_id = ?", {id}), 0);
    auto followed = [&] { return texts(tag({{"type", "406"}}).value("tag").toArray()); };
    for (const int state : {1, 0, 1}) {
        const QJsonObject reply =
            call(_base, "tag_sub", demoDevice, "1", {{"id", QString::number(id)}});
        // The default of -1 keeps a reply without "sub" from passing as state 0.
        QCOMPARE(reply.value("sub").toInt(-1), state);
        QCOMPARE(followed().contains("шахматы"), state == 1);
        QCOMPARE(count("SELECT COUNT(*) FROM tag_follows WHERE member_id = 1 AND tag_id = ?", {id}),
                 state);
    }
    const QJsonArray letterList =
        tag({{"type", "tag_by_letter"}, {"letter", "Ш"}}).value("tag").toArray();
    // Relies on the loop having ended with the tag followed, and on шахматы being the first of the
    // demo tags under Ш.
    QCOMPARE(letterList.first().toObject().value("sub").toInt(), 1);
}

void TestTags::qSub() {
    const qint64 q = QuestionStore(_server->context().database())
                         .addQuestion(4, "Followed question", "", SqlDate::now());
    auto favourite = [&] {
        const QJsonArray page =
            call(_base, "get_q", demoDevice, "1", {{"type", "407"}, {"from", "0"}, {"to", "9"}})
                .value("questions")
                .toArray();
        // Compares the id instead of testing for an empty page, because the question followed in
        // questionTags may still be listed after this one is dropped.
        return !page.isEmpty() && page.first().toObject().value("id").toInteger() == q;
    };
    for (const int state : {1, 0}) {
        const QJsonObject reply =
            call(_base, "q_sub", demoDevice, "1", {{"id", QString::number(q)}});
        QCOMPARE(reply.value("sub").toInt(-1), state);
        QCOMPARE(favourite(), state == 1);
    }
}

void TestTags::togglesRefuse_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("myId");
    for (const char* method : {"tag_sub", "q_sub"}) {
        const QString m = QString::fromLatin1(method);
        QTest::newRow(qPrintable(m + " unknown")) << m << "987654321" << demoDevice << "1";
        // The parameter is still sent here, with an empty value.
        QTest::newRow(qPrintable(m + " missing")) << m << "" << demoDevice << "1";
        QTest::newRow(qPrintable(m + " junk")) << m << "1 OR 1=1" << demoDevice << "1";
        // The id is a plain 1 in this row and the last, so that the sender is what gets refused.
        QTest::newRow(qPrintable(m + " guest")) << m << "1"
                                                << "stranger"
                                                << "1";
        QTest::newRow(qPrintable(m + " another member's id")) << m << "1" << demoDevice << "3";
    }
}

void TestTags::togglesRefuse() {
    QFETCH(QString, method);
    QFETCH(QString, id);
    QFETCH(QString, device);
    QFETCH(QString, myId);
    // Adds up both tables, so one number shows a row added or removed by either method.
    const qint64 follows = count("SELECT (SELECT COUNT(*) FROM tag_follows) +"
                                 " (SELECT COUNT(*) FROM question_follows)");
    const QJsonObject reply = call(_base, method, device, myId, {{"id", id}});
    QVERIFY2(reply.contains("error") && !reply.contains("sub"), jsonText(reply));
    QCOMPARE(count("SELECT (SELECT COUNT(*) FROM tag_follows) +"
                   " (SELECT COUNT(*) FROM question_follows)"),
             follows);
}

QTEST_MAIN(TestTags)
#include "tst_tags.moc"
