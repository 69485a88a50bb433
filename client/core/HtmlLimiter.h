#pragma once

#include <QString>

// Bounds HTML from the service before a text document parses it. The document's parser and
// layout are not linear in what they are given: cells of colspan 100000 take gigabytes, tags
// nested 30,000 deep or a million line breaks take minutes, and cutting a text to length after
// the document has parsed it is too late. This is one pass over the text, linear in the part
// it reads, that gives the document a text it can lay out in a few milliseconds:
//
// - at most `chars` visible characters (an entity is one, blanks are not counted), `breaks`
//   line breaks and block starts (paragraphs, list items, table rows, <br>, new lines in
//   <pre>), `cells` table cells and `source` characters of the HTML read, and never more than
//   twice `source` written; where one of them runs out the text stops, shows "…" and every
//   element still open is closed (a table first, so that "…" stands below it);
// - at most `depth` elements open at once: deeper tags are left out, their text kept;
// - at most `images` pictures: later <img> tags are left out;
// - colspan and rowspan at most `span`; width, height, border, cellpadding and cellspacing at
//   most `length` pixels or 100 % (but for pictures, which SafeTextDocument fits itself,
//   keeping their proportions);
// - no inline style, <style> or <script> (they could size text and margins at will), no
//   comments; a tag longer than MAX_TAG_CHARS stops the text there.
//
// Tags come out rebuilt (lower-case names, attribute values quoted and escaped) and a "<" or
// "&" that starts no tag or entity comes out escaped, so the document reads the same elements
// the count saw, whatever the input's quoting. Well-formed HTML within the limits comes out as
// it went in, but for the spelling of its tags.
class HtmlLimiter {
public:
    struct Limits {
        int chars;
        int breaks;
        int depth;
        int cells;
        int span;
        int images;
        int length;
        int source;
    };

    // One tag, attributes included: far more than any formatting needs.
    static constexpr int MAX_TAG_CHARS = 2048;

    // What any text box takes: a long answer with its paragraphs (the site takes texts of
    // 5,000 characters), a few tables and pictures. A thousand lines are already 50,000
    // points of text; beyond that a wall of empty lines is no text anymore.
    static Limits box();

    static QString limit(const QString& html, const Limits& limits);
    static QString limit(const QString& html) { return limit(html, box()); }
};
