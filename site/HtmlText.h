#pragma once

#include <QString>

// Texts between the site's stores and the HTML that shows them.
//
// Titles and texts of questions, answers and comments are stored as the HTML the client shows
// (the demo's carry markup and entities); what members type is plain text and is stored
// escaped (fromTyped), so it shows exactly as typed. On the site's own web pages no stored
// text is trusted: allowListed() lets through only a few formatting tags without attributes
// and shows every other tag as text.
class HtmlText {
public:
    // & < > " ' as entities: safe in text content and in quoted attribute values.
    static QString escape(const QString& text);
    // A member's typed text as HTML: escaped, line breaks as <br>, other control characters
    // dropped.
    static QString fromTyped(const QString& typed);
    // Stored HTML for a page: the tags b, i, u, s, em, strong, code, p and br without
    // attributes are kept (closed where left open, stray closings dropped); any other tag,
    // and every < and > besides, shows as text; well-formed entities are kept, any other &
    // is escaped; control characters but line breaks and tabs are dropped.
    static QString allowListed(const QString& html);
    // As allowListed(), with the tags taken out too (p and br leave a blank): for places that
    // take no markup, like a page's <title>.
    static QString textOnly(const QString& html);

private:
    static QString filter(const QString& html, bool keepTags);
};
