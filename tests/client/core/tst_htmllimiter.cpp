// The bounds on service HTML before a document parses it, and on plain texts: each limit at
// its boundary (just under: the text comes out whole; just over: cut or left out, bounded),
// tags that could be read two ways, and hostile texts that must come out small whatever they
// hold.
#include "core/HtmlLimiter.h"
#include "core/InputLimits.h"

#include <QRegularExpression>
#include <QtTest>

namespace {

const QString ELLIPSIS = QString(QChar(0x2026));

// The box's limits with one of them set to `value`.
HtmlLimiter::Limits with(const QString& limit, int value) {
    // The other limits stay as the box has them, so a row trips only the named one as long as its
    // text is small by the other measures.
    HtmlLimiter::Limits l = HtmlLimiter::box();
    int* fields[] = {&l.chars, &l.breaks, &l.depth,  &l.cells,
                     &l.span,  &l.images, &l.length, &l.source};
    // The order here must match `fields`: the index of the name picks the pointer, so "depth",
    // third in the list, writes `l.depth`. A new limit goes into both at the same place, and the
    // name passed in has to be one of these.
    const QStringList names = {"chars", "breaks", "depth",  "cells",
                               "span",  "images", "length", "source"};
    *fields[names.indexOf(limit)] = value;
    return l;
}

// The deepest nesting of the elements in well-formed `html` (as the limiter writes it).
int depthOf(const QString& html) {
    // Group 1 tells an end tag, group 3 a tag closed by its own slash; the lazy middle leaves that
    // slash to group 3. Stopping at the first ">" works because the limiter writes a ">" inside a
    // value as "&gt;", and lower case is enough because it lowers tag names.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9]+)[^>]*?(/?)>"));
    // These have no end tag. Counted as openings they would never be taken off again, and a row of
    // pictures would read as deep nesting.
    static const QStringList voids = {"br",   "hr",  "img",   "input", "meta",   "link",  "area",
                                      "base", "col", "embed", "param", "source", "track", "wbr"};
    int depth = 0;
    int deepest = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (voids.contains(m.captured(2)) || !m.captured(3).isEmpty())
            continue;
        // "<b><i>x</i></b><u>y</u>" runs 1, 2, 1, 0, 1, 0 and gives 2. The peak is kept apart
        // because balanced markup ends at zero again.
        depth += m.captured(1).isEmpty() ? 1 : -1;
        deepest = qMax(deepest, depth);
    }
    return deepest;
}

} // namespace

// Qt Test calls a `_data` slot before the slot of the same name and runs that slot once per row,
// so the names and types in QFETCH have to match the columns. The boundary test changes one limit
// at a time through `with`; the tag and hostile tests call `limit` with no limits given. The slots
// share no state, so their order does not matter.
class TestHtmlLimiter : public QObject {
    Q_OBJECT

private slots:
    void eachLimitAtItsBoundary_data() {
        QTest::addColumn<QString>("limit");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("out"); // empty: as it went in

        // Tags and blanks are free here: seven characters stand outside the tags, but only a, b,
        // c, d and e count against the 5.
        QTest::newRow("chars, just under") << "chars" << 5 << "ab <b>cd</b> e"
                                           << "";
        QTest::newRow("chars, just over") << "chars" << 5 << "ab <b>cd</b> ef"
                                          << "ab <b>cd</b> e" + ELLIPSIS;
        QTest::newRow("chars, an entity is one") << "chars" << 3 << "a&amp;&#x1F600;"
                                                 << "";
        // The four UTF-8 bytes become two QChar units, so the QString has size 3 and yet counts as
        // 2.
        QTest::newRow("chars, a letter beyond the basic plane is one")
            << "chars" << 2 << QString::fromUtf8("a\xF0\x9F\x98\x80") << "";
        QTest::newRow("chars, cut inside an element") << "chars" << 2 << "<b>abc</b>"
                                                      << "<b>ab" + ELLIPSIS + "</b>";

        QTest::newRow("breaks, just under") << "breaks" << 2 << "a<br>b<br>c"
                                            << "";
        QTest::newRow("breaks, just over") << "breaks" << 2 << "a<br>b<br>c<br>d"
                                           << "a<br>b<br>c" + ELLIPSIS;
        QTest::newRow("breaks, paragraphs") << "breaks" << 2 << "<p>a</p><p>b</p><p>c</p>"
                                            << "<p>a</p><p>b</p>" + ELLIPSIS;
        // Two newlines go over a limit of 2 because the <pre> takes one itself: <pre> is 1, the
        // first newline 2, and the second would be 3.
        QTest::newRow("breaks, lines of pre") << "breaks" << 2 << "<pre>a\nb\nc</pre>"
                                              << "<pre>a\nb" + ELLIPSIS + "</pre>";

        QTest::newRow("depth, just under") << "depth" << 3 << "<b><i><u>x</u></i></b>"
                                           << "";
        // b, i and u fill the depth of 3, so <s> goes together with its end tag. No text is lost,
        // hence no mark, and reading goes on to the y.
        QTest::newRow("depth, just over: the deeper tag goes, its text stays")
            << "depth" << 3 << "<b><i><u><s>x</s></u></i></b>y"
            << "<b><i><u>x</u></i></b>y";

        QTest::newRow("cells, just under")
            << "cells" << 2 << "<table><tr><td>a</td><td>b</td></tr></table>"
            << "";
        // The third cell ends the whole text, the d after the table included. The mark comes after
        // </table> because HTML parsers move text that stands in a table but outside a cell.
        QTest::newRow("cells, just over: cut below the table")
            << "cells" << 2 << "<table><tr><td>a</td><td>b</td><td>c</td></tr></table>d"
            << "<table><tr><td>a</td><td>b</td></tr></table>" + ELLIPSIS;

        QTest::newRow("span, just under")
            << "span" << 10 << "<table><tr><td colspan=\"10\" rowspan=\"10\">a</td></tr></table>"
            << "";
        QTest::newRow("span, just over")
            << "span" << 10
            << "<table><tr><td colspan=\"11\" rowspan=\"100000\">a</td></tr></table>"
            << "<table><tr><td colspan=\"10\" rowspan=\"10\">a</td></tr></table>";

        QTest::newRow("images, just under") << "images" << 2 << "<img src=\"a\"><img src=\"b\">"
                                            << "";
        QTest::newRow("images, just over: the next one goes")
            << "images" << 2 << "<img src=\"a\"><img src=\"b\"><img src=\"c\">x"
            << "<img src=\"a\"><img src=\"b\">x";

        QTest::newRow("length, just under")
            << "length" << 1024
            << "<table width=\"1024\" cellpadding=\"1024\"><tr><td width=\"100%\">a</td></tr>"
               "</table>"
            << "";
        // 1025 drops to 1024 and 101% to 100%. The padding is larger than a 32-bit int can hold,
        // so it must not wrap or fail on its way to 1024.
        QTest::newRow("length, just over")
            << "length" << 1024
            << "<table width=\"1025\" cellpadding=\"99999999999\"><tr><td width=\"101%\">a</td>"
               "</tr></table>"
            << "<table width=\"1024\" cellpadding=\"1024\"><tr><td width=\"100%\">a</td></tr>"
               "</table>";
        // Lowering both sides to 1024 would turn a 2:1 picture into a square, so these sizes pass
        // as they came, though far over the limit.
        QTest::newRow("length, a picture keeps its proportions")
            << "length" << 1024 << "<img src=\"a\" width=\"100000\" height=\"50000\">"
            << "";

        // Source counts the markup as well: 3 for <b>, 1 for a, 4 for </b> and 1 for b make
        // exactly 9.
        QTest::newRow("source, just under") << "source" << 9 << "<b>a</b>b"
                                            << "";
        QTest::newRow("source, just over") << "source" << 9 << "<b>a</b>bc"
                                           << "<b>a</b>b" + ELLIPSIS;
        QTest::newRow("source, a tag past it") << "source" << 9 << "<b>a</b><i>b</i>"
                                               << "<b>a</b>" + ELLIPSIS;
    }
    void eachLimitAtItsBoundary() {
        QFETCH(QString, limit);
        QFETCH(int, value);
        QFETCH(QString, html);
        QFETCH(QString, out);
        QCOMPARE(HtmlLimiter::limit(html, with(limit, value)), out.isEmpty() ? html : out);
    }

    void tags_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("out");
        const QString opening = "<b title=\"";
        const QString longest =
            opening + QString(HtmlLimiter::MAX_TAG_CHARS - opening.size() - 2, 'x') + "\">";
        QTest::newRow("the longest tag") << longest + "y</b>" << longest + "y</b>";
        // Taking two characters off and adding three makes the tag one over the maximum. It is not
        // skipped as a too deep tag is: the text ends before it, the y included.
        QTest::newRow("a tag too long stops the text")
            << "a" + longest.left(longest.size() - 2) + "x\">y</b>"
            << "a" + ELLIPSIS;
        // Markup inside a quoted value stays text, whichever way a parser reads quotes.
        QTest::newRow("markup in a value")
            << "<b title='\"><td colspan=100000>'>x</b>"
            << "<b title=\"&quot;&gt;&lt;td colspan=100000&gt;\">x</b>";
        QTest::newRow("names and unquoted values") << "<B Title=a>x</B><IMG SRC=a.png>"
                                                   << "<b title=\"a\">x</b><img src=\"a.png\">";
        QTest::newRow("inline style goes")
            << "<span style=\"font-size:2000px\" title=\"t\">x</span>"
            << "<span title=\"t\">x</span>";
        QTest::newRow("style and script elements go")
            << "a<style>p{font-size:2000px}</style>b<script>x()</script>c<STYLE/>d"
            << "abcd";
        QTest::newRow("comments go") << "a<!-- <b> -->b<!DOCTYPE html>c"
                                     << "abc";
        QTest::newRow("a comment that never ends hides the rest") << "a<!-- b"
                                                                  << "a";
        QTest::newRow("a tag that runs to the end hides the rest") << "x<y"
                                                                   << "x";
        // A "<" before a blank or a digit and an "&" that begins no entity are text. They are
        // escaped so that the next parser reads them the same way.
        QTest::newRow("letters that start nothing") << "a < b && c <3 &x"
                                                    << "a &lt; b &amp;&amp; c &lt;3 &amp;x";
        QTest::newRow("open elements are closed") << "<b><i>x"
                                                  << "<b><i>x</i></b>";
        // </b> first closes the <i> opened inside it; the later </i> then finds nothing open and
        // goes.
        QTest::newRow("ends close what opened inside") << "<b><i>x</b>y</i>"
                                                       << "<b><i>x</i></b>y";
        QTest::newRow("stray ends go") << "x</b></table>y"
                                       << "xy";
        // A new <td>, <tr>, <li> or <p> closes the open one of its kind, and <tr> also the cell in
        // the row before. The ends are written out, so the output is balanced, which `depthOf`
        // relies on.
        QTest::newRow("ends that HTML leaves out")
            << "<table><tr><td>a<td>b<tr><td>c</table><ul><li>d<li>e</ul><p>f<p>g"
            << "<table><tr><td>a</td><td>b</td></tr><tr><td>c</td></tr></table>"
               "<ul><li>d</li><li>e</li></ul><p>f</p><p>g</p>";
    }
    void tags() {
        QFETCH(QString, html);
        QFETCH(QString, out);
        QCOMPARE(HtmlLimiter::limit(html), out);
    }

    // Whatever a text holds, what comes out is within the box's limits.
    void hostileTextsComeOutBounded_data() {
        QTest::addColumn<QString>("html");
        const qsizetype mb = 1 << 20;
        QTest::newRow("10 MB of line breaks") << QString("line<br>").repeated(10 * mb / 8);
        QTest::newRow("tags nested 30,000 deep") << QString("<b><i><u>").repeated(30000) + "x";
        QTest::newRow("cells of colspan 100000")
            << "<table><tr>" +
                   QString("<td colspan=\"100000\" rowspan=\"100000\">x</td>").repeated(50000);
        QTest::newRow("a million cells") << "<table>" + QString("<tr><td>a<td>b").repeated(mb);
        QTest::newRow("100,000 pictures")
            << QString("<img src=\"a\" width=\"900\">").repeated(100000);
        QTest::newRow("one 10 MB word") << QString(10 * mb, QChar('w'));
        QTest::newRow("10 MB of blanks") << "a" + QString(10 * mb, QChar(' ')) + "b";
        QTest::newRow("a 10 MB attribute") << "<b title=\"" + QString(10 * mb, QChar('t')) + "\">x";
        QTest::newRow("a comment that does not end") << "a<!--" + QString(10 * mb, QChar('c'));
        QTest::newRow("a script that does not end") << "a<script>" + QString(10 * mb, QChar('c'));
        QTest::newRow("lines of pre") << "<pre>" + QString(10 * mb, QChar('\n'));
        QTest::newRow("unclosed paragraphs") << QString("<p>a").repeated(mb);
        // A double quote is one character here but is written as "&quot;", so 2,000 of them grow
        // to 12,000: that is the factor 6 in the size check below. <wbr> opens no element, so the
        // depth limit cannot stop these tags.
        QTest::newRow("quotes that grow when escaped")
            << QString("<wbr title='" + QString(2000, QChar('"')) + "'>").repeated(1000);
    }
    void hostileTextsComeOutBounded() {
        QFETCH(QString, html);
        const HtmlLimiter::Limits box = HtmlLimiter::box();
        const QString out = HtmlLimiter::limit(html);
        // At most twice what is read, one tag more, "…" and an end tag for each element open.
        QVERIFY2(out.size() <= 2 * box.source + HtmlLimiter::MAX_TAG_CHARS * 6 + 1 + box.depth * 16,
                 qPrintable(QString::number(out.size())));
        // Counting the raw "<td" is enough, since a "<" in text or in a value comes out as "&lt;".
        QVERIFY(out.count("<td") <= box.cells);
        QVERIFY(out.count("<img") <= box.images);
        QVERIFY(out.count("<br") + out.count("<p>") + out.count('\n') <= box.breaks + 1);
        QVERIFY2(depthOf(out) <= box.depth, qPrintable(QString::number(depthOf(out))));
        // Matches the end of both colspan and rowspan, so one pattern checks the two.
        static const QRegularExpression span(QStringLiteral("span=\"(\\d+)\""));
        for (auto it = span.globalMatch(out); it.hasNext();)
            QVERIFY(it.next().captured(1).toInt() <= box.span);
    }

    // `cut` keeps the start of a long text and adds the mark; `within` gives the text whole or
    // gives nothing.
    void plainTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("within");
        QTest::newRow("just under") << "abcde" << 5 << "abcde"
                                    << "abcde";
        QTest::newRow("just over") << "abcdef" << 5 << "abcde" + ELLIPSIS << "";
        // Length is counted in QChar units here: the last letter takes two, so the text is 6 long.
        // A cut at 5 would keep half of the pair, so it falls back to 4.
        QTest::newRow("never half a letter")
            << QString::fromUtf8("abcd\xF0\x9F\x98\x80") << 5 << "abcd" + ELLIPSIS << "";
        QTest::newRow("empty") << "" << 5 << ""
                               << "";
    }
    void plainTexts() {
        QFETCH(QString, text);
        QFETCH(int, max);
        QFETCH(QString, cut);
        QFETCH(QString, within);
        QCOMPARE(InputLimits::cut(text, max), cut);
        QCOMPARE(InputLimits::within(text, max), within);
    }
};

// Makes a main without an application object, so the slots must not need an event loop. The moc
// file is included because the Q_OBJECT class is declared in a source file.
QTEST_APPLESS_MAIN(TestHtmlLimiter)
#include "tst_htmllimiter.moc"
