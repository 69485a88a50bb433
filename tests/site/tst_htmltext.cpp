// The HTML filters between stored texts and the pages and replies that show them.

#include "HtmlText.h"
#include "TextRules.h"

#include <QtTest>

// Feeds tables of input and expected output to the HTML filters and the character counter and
// compares the results exactly. Each _data slot fills the rows for the slot it is named after,
// which Qt Test runs once per row, and the rows share no state. The filters differ in how they
// treat markup: allowListed keeps a few bare tags and escapes others, textOnly drops those few,
// and fromTyped escapes typed tags as plain text.
class TestHtmlText : public QObject {
    Q_OBJECT

private slots:
    void allowListed_data();
    void allowListed();
    void textOnly_data();
    void textOnly();
    void fromTyped_data();
    void fromTyped();
    void characters_data();
    void characters();
};

void TestHtmlText::allowListed_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Кот спит"
                           << "Кот спит";
    QTest::newRow("allowed tags") << "<b>a</b> <I>b</I> <p>c</p><br/>d<br />"
                                  << "<b>a</b> <i>b</i> <p>c</p><br>d<br>";
    // The opening tag becomes text, so the closing tag after it matches nothing open and is
    // dropped.
    QTest::newRow("attributes make it text") << "<p onclick=\"x()\">hi</p>"
                                             << "&lt;p onclick=&quot;x()&quot;&gt;hi";
    QTest::newRow("script") << "<script>alert(1)</script>"
                            << "&lt;script&gt;alert(1)&lt;/script&gt;";
    QTest::newRow("img") << "<img src=\"/etc/passwd\">"
                         << "&lt;img src=&quot;/etc/passwd&quot;&gt;";
    QTest::newRow("entities kept") << "&laquo;a&raquo; &#9731; &#x263A; &amp;"
                                   << "&laquo;a&raquo; &#9731; &#x263A; &amp;";
    // An ampersand stays only when it starts a complete entity: the first one here is followed by
    // a blank, x lacks its semicolon and the numeric form its digits.
    QTest::newRow("bare ampersand") << "Tom & Jerry &x y &#;"
                                    << "Tom &amp; Jerry &amp;x y &amp;#;";
    QTest::newRow("escaped markup stays text") << "&lt;img&gt;"
                                               << "&lt;img&gt;";
    QTest::newRow("left open") << "<b>bold <i>both"
                               << "<b>bold <i>both</i></b>";
    // Closing b first closes the i inside it, so the later closing i is a stray and is dropped.
    QTest::newRow("closed across") << "<b>x<i>y</b>z</i>"
                                   << "<b>x<i>y</i></b>z";
    QTest::newRow("stray closing") << "a</b>c"
                                   << "ac";
    QTest::newRow("quotes") << "say \"hi\" it's"
                            << "say &quot;hi&quot; it&#39;s";
    // The two control bytes go but not the sequence the second one starts, so [31m remains; tab
    // and newline are kept.
    QTest::newRow("controls") << QString::fromUtf8("a\x01\x1b[31mb\tc\nd") << "a[31mb\tc\nd";
    QTest::newRow("lone brackets") << "1 < 2 > 0 <"
                                   << "1 &lt; 2 &gt; 0 &lt;";
    QTest::newRow("comment") << "<!-- x --><b>y</b>"
                             << "&lt;!-- x --&gt;<b>y</b>";
}

void TestHtmlText::allowListed() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(HtmlText::allowListed(html), expected);
}

void TestHtmlText::textOnly_data() {
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    QTest::newRow("tags go") << "Почему <b>кот</b> спит?"
                             << "Почему кот спит?";
    // The closing and opening p between a and b leave one blank together, and none remains at the
    // ends.
    QTest::newRow("paragraphs leave blanks") << "<p>a</p><p>b</p>c<br>d"
                                             << "a b c d";
    QTest::newRow("other tags show") << "<script>x</script>"
                                     << "&lt;script&gt;x&lt;/script&gt;";
    QTest::newRow("entities kept") << "What does &lt;img&gt; do?"
                                   << "What does &lt;img&gt; do?";
}

void TestHtmlText::textOnly() {
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(HtmlText::textOnly(html), expected);
}

void TestHtmlText::fromTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Привет :)"
                           << "Привет :)";
    QTest::newRow("markup shows as typed") << "<b>x</b> & y"
                                           << "&lt;b&gt;x&lt;/b&gt; &amp; y";
    // The ampersand is escaped even in a complete entity, unlike in allowListed, so the reader
    // sees the five characters that were typed.
    QTest::newRow("entity shows as typed") << "&amp;"
                                           << "&amp;amp;";
    QTest::newRow("line breaks") << "a\nb\r\nc\rd"
                                 << "a<br>b<br>c<br>d";
    // Quotes stay as typed, which keeps a smile code such as this one whole; allowListed would
    // turn the apostrophe into an entity.
    QTest::newRow("smile with quote") << ":'( \"q\""
                                      << ":'( \"q\"";
    QTest::newRow("controls") << QString::fromUtf8("a\x00\x07z", 4) << "az";
}

void TestHtmlText::fromTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(HtmlText::fromTyped(typed), expected);
}

void TestHtmlText::characters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("cyrillic") << "кот" << 3;
    // Five UTF-16 units, 1 + 2 + 2, count as three characters.
    QTest::newRow("outside the basic plane") << QStringLiteral("a𝄞😀") << 3;
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) << 1;
}

void TestHtmlText::characters() {
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(TextRules::characters(text), qsizetype(count));
}

// The functions under test work on plain strings, so no application object or event loop is
// needed.
QTEST_APPLESS_MAIN(TestHtmlText)
#include "tst_htmltext.moc"
