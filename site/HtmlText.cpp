/*
 * Makes HTML from two kinds of input. escape() and fromTyped() take plain text, where an ampersand
 * is just a character; allowListed() and textOnly() take text that is HTML already and share
 * filter(), which reads it once from left to right, matching tags and entities at the current
 * position. The two kinds must not be mixed up: escaping stored HTML would show its markup and
 * entities as text.
 */
#include "HtmlText.h"

#include <QList>
#include <QRegularExpression>

namespace {

// The carriage return counts as dropped here too; fromTyped() lets it through itself because it
// still has to become a line break.
bool isDroppedControl(QChar c) {
    return c.category() == QChar::Other_Control && c != u'\n' && c != u'\t';
}

// An entity that a browser reads as one: named, decimal or hexadecimal, ended by ";".
const QRegularExpression entityForm(
    QStringLiteral("\\G&(?:[A-Za-z][A-Za-z0-9]{0,31}|#[0-9]{1,7}|#[xX][0-9A-Fa-f]{1,6});"));

// Exactly the allowed tags, without attributes; anything else is not a tag to us.
const QRegularExpression allowedTag(QStringLiteral("\\G<(/?)(b|i|u|s|em|strong|code|p|br)\\s*/?>"),
                                    QRegularExpression::CaseInsensitiveOption);

} // namespace

// Not to be applied twice: "&lt;" would become "&amp;lt;" and show as the entity's source.
QString HtmlText::escape(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString HtmlText::fromTyped(const QString& typed) {
    QString clean;
    clean.reserve(typed.size());
    for (const QChar c : typed) {
        if (!isDroppedControl(c) || c == u'\r')
            clean += c;
    }
    // Pairs go first; with the single returns replaced first, one Windows line end would give two
    // breaks.
    clean.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    clean.replace(u'\r', u'\n');
    // Quotes stay as typed: the text goes into text content only, and smiles like :'( must
    // keep their look in the client's own smile matching.
    QString out;
    out.reserve(clean.size() + clean.size() / 8);
    for (const QChar c : clean) {
        if (c == u'&')
            out += QLatin1String("&amp;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'>')
            out += QLatin1String("&gt;");
        else if (c == u'\n')
            out += QLatin1String("<br>");
        else
            out += c;
    }
    return out;
}

QString HtmlText::allowListed(const QString& html) {
    return filter(html, true);
}

QString HtmlText::textOnly(const QString& html) {
    // simplified() trims the ends and joins runs of white space, so "a<br><br>b" comes out as "a
    // b".
    return filter(html, false).simplified();
}

QString HtmlText::filter(const QString& html, bool keepTags) {
    QString out;
    out.reserve(html.size() + html.size() / 8);
    // The kept tags still waiting for their closing, innermost last.
    QList<QString> open;
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        if (c == u'<') {
            // \G ties the match to position i; without it the search would run on and find a tag
            // further along.
            const QRegularExpressionMatch tag = allowedTag.match(html, i);
            if (!tag.hasMatch()) {
                out += QLatin1String("&lt;");
                // Only the bracket is consumed, and the rest of the refused tag passes through as
                // ordinary text: <a href="x"> becomes &lt;a href=&quot;x&quot;&gt;.
                ++i;
                continue;
            }
            i += tag.capturedLength();
            const QString name = tag.captured(2).toLower();
            const bool closing = !tag.captured(1).isEmpty();
            if (!keepTags) {
                if (name == u"p" || name == u"br")
                    out += u' ';
                continue;
            }
            // br has no content, so it never enters the open list, and a closing </br> is dropped.
            if (name == u"br") {
                if (!closing)
                    out += QLatin1String("<br>");
            } else if (!closing) {
                // Written from the lower-cased name and not copied from the input, so "<B >" comes
                // out as "<b>". A form like "<b/>" counts as an opening too.
                out += u'<' + name + u'>';
                open << name;
            } else if (open.contains(name)) {
                // Closes what was opened inside it too, so the markup stays nested.
                while (!open.isEmpty()) {
                    // For "<b><i>x</b>y</i>" the </b> writes "</i></b>"; the later </i> then finds
                    // nothing open and is dropped, giving "<b><i>x</i></b>y".
                    const QString last = open.takeLast();
                    out += QLatin1String("</") + last + u'>';
                    if (last == name)
                        break;
                }
            }
            continue;
        }
        if (c == u'&') {
            const QRegularExpressionMatch entity = entityForm.match(html, i);
            if (entity.hasMatch()) {
                // Copied whole, so "&amp;" is not escaped again, while "&copy" without its
                // semicolon becomes "&amp;copy".
                out += entity.captured(0);
                i += entity.capturedLength();
            } else {
                out += QLatin1String("&amp;");
                ++i;
            }
            continue;
        }
        if (c == u'>')
            out += QLatin1String("&gt;");
        else if (c == u'"')
            out += QLatin1String("&quot;");
        else if (c == u'\'')
            out += QLatin1String("&#39;");
        else if (!isDroppedControl(c))
            out += c;
        ++i;
    }
    while (!open.isEmpty())
        out += QLatin1String("</") + open.takeLast() + u'>';
    return out;
}
