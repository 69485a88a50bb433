// Reading feed replies into records, without a window: each field's limit at its boundary
// (just under: taken whole; just over: cut with "…" or dropped), and the cap on the records of
// one reply, sections included.
#include "Fixtures.h"
#include "core/HtmlLimiter.h"
#include "core/InputLimits.h"
#include "feed/FeedReply.h"
#include "feed/QuestionRecord.h"

#include <QJsonArray>
#include <QtTest>

namespace {

const QString ELLIPSIS = QString(QChar(0x2026));

// The first question of a stored reply gives a record to start from, so a test sets only the
// fields it is about. The caller gets its own object and may change it.
QJsonObject recorded() {
    return Fixtures::reply("get_q_new").value("questions")[0].toObject();
}

// Ids count up from `first`, so records(100, 3) has 100, 101 and 102, and range(100, 3) is the
// list to expect. Apart from the ids the records are alike.
QJsonArray records(int first, int count) {
    QJsonArray out;
    for (int i = 0; i < count; ++i) {
        QJsonObject r = recorded();
        r.insert("id", first + i);
        out.append(r);
    }
    return out;
}

QList<int> idsOf(const QList<QJsonObject>& list) {
    QList<int> out;
    for (const QJsonObject& r : list)
        out << r.value("id").toInt();
    return out;
}

QList<int> range(int first, int count) {
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << first + i;
    return out;
}

} // namespace

// The field and title tests read one record through `QuestionRecord::read`; the other two read a
// whole reply through `FeedReply::read`, where records are told apart by their ids alone. Limits
// and cap are taken from the program's own constants, so the rows move with them.
class TestFeedReplies : public QObject {
    Q_OBJECT

private slots:
    void fieldLimits_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("read"); // as the record keeps it

        const int name = InputLimits::MAX_NAME_CHARS;
        QTest::newRow("name, just under") << "name" << QString(name, 'n') << QString(name, 'n');
        QTest::newRow("name, just over")
            << "name" << QString(name + 1, 'n') << QString(name, 'n') + ELLIPSIS;
        QTest::newRow("surname, just over")
            << "surname" << QString(name + 1, 's') << QString(name, 's') + ELLIPSIS;
        const int date = InputLimits::MAX_DATE_CHARS;
        QTest::newRow("date, just under") << "dt" << QString(date, '1') << QString(date, '1');
        QTest::newRow("date, just over")
            << "dt" << QString(date + 1, '1') << QString(date, '1') + ELLIPSIS;
        // Sent back as it came or not at all: a cut date would be a wrong one.
        const int sql = InputLimits::MAX_SQL_DATE_CHARS;
        QTest::newRow("service date, just under")
            << "sql_dt" << QString(sql, '2') << QString(sql, '2');
        QTest::newRow("service date, just over") << "sql_dt" << QString(sql + 1, '2') << "";
        const int address = InputLimits::MAX_ADDRESS_CHARS;
        // "img/" takes 4 characters, so address - 4 fills the limit exactly. With address - 3 the
        // next row is one over, which empties the address instead of cutting it.
        QTest::newRow("avatar, just under")
            << "ava"
            << "img/" + QString(address - 4, 'a') << "img/" + QString(address - 4, 'a');
        QTest::newRow("avatar, just over") << "ava"
                                           << "img/" + QString(address - 3, 'a') << "";
        const int text = QuestionRecord::textLimits().chars;
        // The limit counts the letters shown: the seven characters of <b> and </b> come on top, so
        // this title stays whole.
        QTest::newRow("title, just under") << "title"
                                           << "<b>" + QString(text, 't') + "</b>"
                                           << "<b>" + QString(text, 't') + "</b>";
        QTest::newRow("title, just over") << "title"
                                          << "<b>" + QString(text + 1, 't') + "</b>"
                                          << "<b>" + QString(text, 't') + ELLIPSIS + "</b>";
        QTest::newRow("answer, just over")
            << "answer" << QString(text + 1, 'a') << QString(text, 'a') + ELLIPSIS;
        // The test sets "An answer" beforehand; with "opros" at "1" that answer must come out
        // empty.
        QTest::newRow("a poll's answer is not read") << "opros"
                                                     << "1"
                                                     << "";
    }
    void fieldLimits() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, read);
        QJsonObject r = recorded();
        // The name is "A" only when the surname is tested, to show how the two are joined.
        // Otherwise both start out empty, so a tested name stands alone in the record.
        r.insert("name", field == "surname" ? "A" : "");
        r.insert("surname", "");
        r.insert("opros", 0);
        r.insert("answer", "An answer");
        // Has to come last, as it replaces the default set above for the same field.
        r.insert(field, value);
        const QuestionRecord record = QuestionRecord::read(r);
        // The surname is looked for in the record's `name`, and the poll flag shows only in
        // whether `answer` is empty.
        const QHash<QString, QString> kept = {
            {"name", record.name},      {"surname", record.name},   {"dt", record.dt},
            {"sql_dt", record.sqlDate}, {"ava", record.avaAddress}, {"title", record.title},
            {"answer", record.answer},  {"opros", record.answer}};
        // "A " is expected on top of the cut surname, so the limit holds for the surname before
        // the parts are joined, not for the joined name.
        QCOMPARE(kept.value(field), field == "surname" ? "A " + read : read);
    }

    // However large, a title is read only as far as the row could show it.
    void hostileTitleIsReadBounded() {
        QJsonObject r = recorded();
        r.insert("title", QString("line<br>").repeated(1 << 20));
        const QuestionRecord record = QuestionRecord::read(r);
        QVERIFY(record.title.size() <= 2 * QuestionRecord::textLimits().source);
        // Equal, not merely at most: the breaks run out first with this text, and the title is
        // filled up to that limit before it is cut.
        QCOMPARE(record.title.count("<br>"), QuestionRecord::textLimits().breaks);
        QVERIFY(record.title.endsWith(ELLIPSIS));
    }

    void recordsOfOneReply_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("sections");
        QTest::addColumn<QList<int>>("best");
        QTest::addColumn<QList<int>>("questions");
        QTest::addColumn<int>("ignored");
        const int cap = FeedReply::MAX_RECORDS;
        QTest::newRow("just under the cap") << QJsonObject{{"questions", records(1, cap)}} << false
                                            << QList<int>() << range(1, cap) << 0;
        QTest::newRow("just over the cap") << QJsonObject{{"questions", records(1, cap + 1)}}
                                           << false << QList<int>() << range(1, cap) << 1;
        QTest::newRow("ten thousand") << QJsonObject{{"questions", records(1, 10000)}} << false
                                      << QList<int>() << range(1, cap) << 10000 - cap;
        // The section takes cap - 2 places and leaves 2, so of the five questions 1 and 2 are kept
        // and 3 are counted as ignored.
        QTest::newRow("sections come first and share the cap")
            << QJsonObject{{"best", records(100, cap - 2)}, {"questions", records(1, 5)}} << true
            << range(100, cap - 2) << range(1, 2) << 3;
        // A "best" list that is not asked for takes no place under the cap and does not show up in
        // the ignored count either.
        QTest::newRow("sections are not read in other feeds")
            << QJsonObject{{"best", records(100, cap)}, {"questions", records(1, 5)}} << false
            << QList<int>() << range(1, 5) << 0;
        // `ignored` counts records past the cap, not junk: a number, a text, a null and a list are
        // passed over and it stays 0.
        QTest::newRow("entries that are no record neither count nor show")
            << QJsonObject{{"questions",
                            QJsonArray{1, "x", QJsonValue(), QJsonArray{}, recorded()}}}
            << false << QList<int>() << QList<int>{recorded().value("id").toInt()} << 0;
    }
    void recordsOfOneReply() {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, sections);
        QFETCH(QList<int>, best);
        QFETCH(QList<int>, questions);
        QFETCH(int, ignored);
        const FeedReply read = FeedReply::read(reply, sections);
        // With no section read the list to compare is empty; first() must not be called then.
        QCOMPARE(read.sections.isEmpty() ? QList<int>() : idsOf(read.sections.first().records),
                 best);
        QCOMPARE(idsOf(read.questions), questions);
        QCOMPARE(read.ignored, ignored);
    }

    // A list is there when the reply holds it with a value: that is what ends the paging.
    void listThereOrNot_data() {
        QTest::addColumn<QJsonValue>("questions");
        QTest::addColumn<bool>("there");
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false;
        QTest::newRow("null") << QJsonValue() << false;
        QTest::newRow("empty list") << QJsonValue(QJsonArray()) << true;
        // "There" says only that the key has a value other than null: a text counts as well, but
        // yields no records.
        QTest::newRow("no list") << QJsonValue("junk") << true;
    }
    void listThereOrNot() {
        QFETCH(QJsonValue, questions);
        QFETCH(bool, there);
        QJsonObject reply{{"method", "get_q"}};
        if (!questions.isUndefined())
            reply.insert("questions", questions);
        // Sections are asked for, but the reply has no "best", so none may turn up.
        const FeedReply read = FeedReply::read(reply, true);
        QCOMPARE(read.hasQuestions, there);
        QVERIFY(read.questions.isEmpty());
        QVERIFY(read.sections.isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestFeedReplies)
#include "tst_feedreplies.moc"
