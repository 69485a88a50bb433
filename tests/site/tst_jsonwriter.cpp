// The site's own JSON writer for its busiest replies: what it writes reads back as what was
// written, byte for byte as QJsonDocument would write it, whatever the texts hold.

#include "JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// QtTest runs the private slots in turn and calls texts() once for each row of texts_data(). The
// expected bytes of texts() come from QJsonDocument itself, while nesting() compares with a string
// written out by hand.
class TestJsonWriter : public QObject {
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void nesting();
};

void TestJsonWriter::texts_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("quotes and backslashes") << QStringLiteral("say \"hi\" \\ \\\" end");
    QTest::newRow("controls") << QString::fromUtf16(u"a\u0001b\u001fc\td\ne\rf\bg\fh\u0000i");
    QTest::newRow("html") << QStringLiteral("<p>a &amp; b</p><script>x</script>");
    QTest::newRow("cyrillic and greek") << QStringLiteral("Ёлка в Київі, Ελένη");
    // U+1F600 takes two UTF-16 units, so a writer that encodes unit by unit would break it.
    QTest::newRow("beyond the basic plane") << QString::fromUtf16(u"smile \U0001F600 end");
    QTest::newRow("separators") << QString::fromUtf16(u"line\u2028para\u2029del\u007f");
    QTest::newRow("long") << QString(100000, u'ж');
}

void TestJsonWriter::texts() {
    QFETCH(QString, text);
    QByteArray written;
    JsonWriter out(written);
    out.beginObject();
    // The number needs more than 32 bits, so a writer that narrowed it to int would show here.
    out.field(QLatin1StringView("n"), qint64(-1234567890123));
    out.field(QLatin1StringView("t"), text);
    out.endObject();
    // QJsonObject keeps its keys sorted, so the writer has to be given "n" before "t" for the
    // bytes to match.
    const QJsonObject expected{{"n", qint64(-1234567890123)}, {"t", text}};
    QCOMPARE(written, QJsonDocument(expected).toJson(QJsonDocument::Compact));
    QJsonParseError error{};
    QCOMPARE(QJsonDocument::fromJson(written, &error).object(), expected);
    QCOMPARE(error.error, QJsonParseError::NoError);
}

void TestJsonWriter::nesting() {
    QByteArray inner;
    JsonWriter rows(inner);
    rows.beginArray();
    for (int i = 0; i < 3; ++i) {
        rows.beginObject();
        rows.field(QLatin1StringView("id"), i);
        rows.endObject();
    }
    rows.endArray();
    QByteArray written;
    JsonWriter out(written);
    out.beginObject();
    out.key(QLatin1StringView("a"));
    // The finished array goes in as the value of "a". The writer must still put a comma before
    // "b", as it does after an ordinary value.
    out.raw(inner);
    out.key(QLatin1StringView("b"));
    out.beginArray();
    out.endArray();
    out.field(QLatin1StringView("c"), QStringLiteral("x"));
    out.endObject();
    QCOMPARE(written, QByteArray(R"({"a":[{"id":0},{"id":1},{"id":2}],"b":[],"c":"x"})"));
}

QTEST_GUILESS_MAIN(TestJsonWriter)
#include "tst_jsonwriter.moc"
