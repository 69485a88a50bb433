// Reading the start-up reply, the unread notice and the rating without a window: each limit
// at its boundary (just under: taken whole; just over: cut with "…", dropped or left out and
// counted) and values of the wrong kind.
#include "core/FirstReply.h"
#include "core/InputLimits.h"
#include "core/RatingReply.h"
#include "core/UnreadNoticeReply.h"
#include "core/UserRecord.h"

#include <QtTest>

namespace {

const QString ELLIPSIS = QString(QChar(0x2026));

// Builds {"1": {"ru": text, "l1": text}, "2": ...}. "ru" is put in first, so even a set of one
// language holds the key that `valueOf` reads for "word 1".
QJsonObject words(int count, int languages = 1, const QString& text = "w") {
    QJsonObject trans;
    for (int i = 0; i < count; ++i) {
        QJsonObject texts;
        for (int l = 0; l < languages; ++l)
            texts.insert(l == 0 ? QStringLiteral("ru") : QStringLiteral("l%1").arg(l), text);
        trans.insert(QString::number(i + 1), texts);
    }
    return trans;
}

// The entries are alike, so the counting rows also need the reader to keep a repeated symbol and
// not merge it.
QJsonArray smiles(int count, const QString& symbol = ":)", const QString& path = "s.png") {
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"symbol", symbol}, {"path", path}});
    return list;
}

// Padding to three digits puts the names in number order, F007 before F010, as QJsonObject sorts
// its keys by text.
QJsonObject fields(int count) {
    QJsonObject o;
    for (int i = 0; i < count; ++i)
        o.insert(QStringLiteral("F%1").arg(i, 3, 10, QChar('0')), i);
    return o;
}

// What `what` names of the reply as read.
QJsonValue valueOf(const FirstReply& r, const QString& what) {
    // Wrapping the parts in a QJsonValue lets one column hold texts, counts and missing values.
    // With no word read the answer is null, which equals no text, so the row fails instead of
    // reading from an empty list.
    if (what == "word 1")
        return r.words.isEmpty() ? QJsonValue() : r.words.first().second.value("ru");
    if (what == "words")
        return int(r.words.size());
    if (what == "ignored words")
        return r.ignoredWords;
    if (what == "languages")
        return r.words.isEmpty() ? 0 : int(r.words.first().second.size());
    if (what == "lang")
        return r.lang;
    if (what == "smiles")
        return int(r.smile.size());
    if (what == "ignored smiles")
        return r.ignoredSmiles;
    if (what == "constants")
        return int(r.cnst.size());
    // 5 is the length of "user " with its blank, so "user surname" asks for "surname"; "soc " is 4
    // in the same way.
    if (what.startsWith("user "))
        return r.user.value(what.mid(5));
    if (what.startsWith("soc "))
        return r.soc.value(what.mid(4));
    // A misspelled name ends here as Undefined, which is also what the rows for left out fields
    // expect, so in those rows the spelling of `what` matters most.
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace

// The slots hand a reply built in place to a reader's static `read` and compare the record it
// returns, so no connection or shared state comes in. The limits of FirstReply are looked up
// through `valueOf`; the member's id and language and the two smaller replies are checked on the
// record itself.
class TestReplyReaders : public QObject {
    Q_OBJECT

private slots:
    // A reply holds little more than the part its row is about, so the reader also has to get by
    // without the others.
    void firstReplyLimits_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QJsonValue>("read");

        // Lengths come from InputLimits, so the rows follow when a limit changes. The mark comes
        // on top: a word cut at the limit is one character longer than it.
        const int word = InputLimits::MAX_WORD_CHARS;
        QTest::newRow("word, just under") << QJsonObject{{"trans", words(1, 1, QString(word, 'w'))}}
                                          << "word 1" << QJsonValue(QString(word, 'w'));
        QTest::newRow("word, just over")
            << QJsonObject{{"trans", words(1, 1, QString(word + 1, 'w'))}} << "word 1"
            << QJsonValue(QString(word, 'w') + ELLIPSIS);
        const int count = InputLimits::MAX_WORDS;
        QTest::newRow("words, just under")
            << QJsonObject{{"trans", words(count)}} << "words" << QJsonValue(count);
        QTest::newRow("words, just over")
            << QJsonObject{{"trans", words(count + 1)}} << "words" << QJsonValue(count);
        // The same reply as in the row before, seen from the other side: of count + 1 words, count
        // are kept and 1 is reported as ignored.
        QTest::newRow("words, just over, counted")
            << QJsonObject{{"trans", words(count + 1)}} << "ignored words" << QJsonValue(1);
        const int languages = InputLimits::MAX_WORD_LANGUAGES;
        QTest::newRow("languages, just under")
            << QJsonObject{{"trans", words(1, languages)}} << "languages" << QJsonValue(languages);
        QTest::newRow("languages, just over") << QJsonObject{{"trans", words(1, languages + 1)}}
                                              << "languages" << QJsonValue(languages);

        const int code = InputLimits::MAX_LANG_CODE_CHARS;
        QTest::newRow("language code, just under") << QJsonObject{{"lang", QString(code, 'x')}}
                                                   << "lang" << QJsonValue(QString(code, 'x'));
        QTest::newRow("language code, just over")
            << QJsonObject{{"lang", QString(code + 1, 'x')}} << "lang" << QJsonValue("");
        // The id of 5 makes this a linked member, so its own language is the one used. Being too
        // long it gives an empty text, and the reply's "en" does not step in.
        QTest::newRow("member's language code, just over")
            << QJsonObject{{"user", QJsonObject{{"id", 5}, {"lang", QString(code + 1, 'x')}}},
                           {"lang", "en"}}
            << "lang" << QJsonValue("");

        const int smileCount = InputLimits::MAX_SMILES;
        QTest::newRow("smiles, just under")
            << QJsonObject{{"smile", smiles(smileCount)}} << "smiles" << QJsonValue(smileCount);
        QTest::newRow("smiles, just over")
            << QJsonObject{{"smile", smiles(smileCount + 1)}} << "ignored smiles" << QJsonValue(1);
        const int symbol = InputLimits::MAX_SMILE_SYMBOL_CHARS;
        QTest::newRow("smile symbol, just under")
            << QJsonObject{{"smile", smiles(1, QString(symbol, ':'))}} << "smiles" << QJsonValue(1);
        // A symbol over the limit takes its whole entry out, hence 0; a path over its limit does
        // the same.
        QTest::newRow("smile symbol, just over")
            << QJsonObject{{"smile", smiles(1, QString(symbol + 1, ':'))}} << "smiles"
            << QJsonValue(0);
        const int address = InputLimits::MAX_ADDRESS_CHARS;
        QTest::newRow("smile path, just over")
            << QJsonObject{{"smile", smiles(1, ":)", QString(address + 1, 'p'))}} << "smiles"
            << QJsonValue(0);

        const int name = InputLimits::MAX_NAME_CHARS;
        QTest::newRow("member's name, just under")
            << QJsonObject{{"user", QJsonObject{{"name", QString(name, 'n')}}}} << "user name"
            << QJsonValue(QString(name, 'n'));
        QTest::newRow("member's name, just over")
            << QJsonObject{{"user", QJsonObject{{"surname", QString(name + 1, 'n')}}}}
            << "user surname" << QJsonValue(QString(name, 'n') + ELLIPSIS);
        QTest::newRow("member's picture, just under")
            << QJsonObject{{"user", QJsonObject{{"ava", QString(address, 'a')}}}} << "user ava"
            << QJsonValue(QString(address, 'a'));
        // The picture's address is emptied and its field stays, while a login address over the
        // limit loses its entry and reads as Undefined.
        QTest::newRow("member's picture, just over")
            << QJsonObject{{"user", QJsonObject{{"ava", QString(address + 1, 'a')}}}} << "user ava"
            << QJsonValue("");
        const int field = InputLimits::MAX_FIELD_CHARS;
        QTest::newRow("member's other text, just over")
            << QJsonObject{{"user", QJsonObject{{"email", QString(field + 1, 'e')}}}}
            << "user email" << QJsonValue(QString(field, 'e') + ELLIPSIS);
        // Undefined means the field is gone from the record, not kept as an empty text or as 0.
        QTest::newRow("member's field that is a list")
            << QJsonObject{{"user", QJsonObject{{"id", 5}, {"rating", QJsonArray{1, 2}}}}}
            << "user rating" << QJsonValue(QJsonValue::Undefined);
        // The number stays a number: comparing QJsonValues tells 154 from "154".
        QTest::newRow("member's numbers as they came")
            << QJsonObject{{"user", QJsonObject{{"id", "5"}, {"rating", 154}}}} << "user rating"
            << QJsonValue(154);

        QTest::newRow("login address, just under")
            << QJsonObject{{"soc", QJsonObject{{"fb", QString(address, 'u')}}}} << "soc fb"
            << QJsonValue(QString(address, 'u'));
        QTest::newRow("login address, just over")
            << QJsonObject{{"soc", QJsonObject{{"fb", QString(address + 1, 'u')}}}} << "soc fb"
            << QJsonValue(QJsonValue::Undefined);
        const int record = InputLimits::MAX_RECORD_FIELDS;
        QTest::newRow("constants, just under")
            << QJsonObject{{"const", fields(record)}} << "constants" << QJsonValue(record);
        QTest::newRow("constants, just over")
            << QJsonObject{{"const", fields(record + 1)}} << "constants" << QJsonValue(record);
    }
    void firstReplyLimits() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, what);
        QFETCH(QJsonValue, read);
        QCOMPARE(valueOf(FirstReply::read(reply), what), read);
    }

    // The member's id and language as the shell routes by them.
    void firstReplyMember_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("lang");
        // An id other than 0 lets the member's language win over the reply's. The id comes as the
        // text "7" and is still read as a number.
        QTest::newRow("linked: the member's language")
            << QJsonObject{{"user", QJsonObject{{"id", "7"}, {"lang", "de"}}}, {"lang", "en"}} << 7
            << "de";
        QTest::newRow("not linked: the reply's language")
            << QJsonObject{{"user", QJsonObject{{"id", 0}, {"lang", "de"}}}, {"lang", "en"}} << 0
            << "en";
        // Both values are of the wrong kind, a text for the record and a number for the language.
        // Reading gives id 0 and no language instead of failing.
        QTest::newRow("no member record") << QJsonObject{{"user", "x"}, {"lang", 5}} << 0 << "";
    }
    void firstReplyMember() {
        QFETCH(QJsonObject, reply);
        QFETCH(int, id);
        QFETCH(QString, lang);
        const FirstReply r = FirstReply::read(reply);
        QCOMPARE(r.userId, id);
        QCOMPARE(r.lang, lang);
    }

    void unreadNotice_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("count"); // -1: none
        QTest::newRow("number") << QJsonValue(3) << 3;
        QTest::newRow("digits") << QJsonValue("12") << 12;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << -1;
        QTest::newRow("junk") << QJsonValue("many") << -1;
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << -1;
        // Below zero becomes 0, which keeps -1 free to stand for "none" in this table.
        QTest::newRow("below zero") << QJsonValue(-4) << 0;
        // 1e15 is past 2,147,483,647, so it is held at the largest int instead of wrapping.
        QTest::newRow("past an int") << QJsonValue(1e15) << std::numeric_limits<int>::max();
    }
    void unreadNotice() {
        QFETCH(QJsonValue, value);
        QFETCH(int, count);
        QJsonObject reply{{"method", "unread_notice"}};
        // An undefined value stands for a missing key, so neither is put in. Otherwise both counts
        // get the same value, and the reader must treat the two alike.
        if (!value.isUndefined()) {
            reply.insert("cnt_answer", value);
            reply.insert("cnt_comment", value);
        }
        const UnreadNoticeReply r = UnreadNoticeReply::read(reply);
        QCOMPARE(r.answers.value_or(-1), count);
        QCOMPARE(r.comments.value_or(-1), count);
    }

    void rating_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("there");
        QTest::addColumn<double>("rating");
        QTest::newRow("number") << QJsonValue(154) << true << 154.0;
        QTest::newRow("digits") << QJsonValue("12.5") << true << 12.5;
        // Unlike the unread counts, where junk means none, a junk rating is there and is 0.
        QTest::newRow("junk reads as nothing") << QJsonValue("x") << true << 0.0;
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << false << 0.0;
    }
    void rating() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, there);
        QFETCH(double, rating);
        QJsonObject reply{{"method", "get_rating"}};
        if (!value.isUndefined())
            reply.insert("cnt", value);
        const RatingReply r = RatingReply::read(reply);
        // Checked apart from the value: missing and junk both give 0 in the next line, and only
        // this one tells them apart.
        QCOMPARE(r.rating.has_value(), there);
        QCOMPARE(r.rating.value_or(0), rating);
    }
};

QTEST_APPLESS_MAIN(TestReplyReaders)
#include "tst_replyreaders.moc"
