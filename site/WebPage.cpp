/*
 * Puts together complete HTML pages and the responses that carry them. document() fills the frame
 * with title, style and body, response() adds the headers, and error() runs a message through
 * both. The stylesheet is written into each page, so the page needs no second request for it, and
 * the content policy has to allow inline styles.
 */
#include "WebPage.h"

#include "HtmlText.h"

#include <QHttpServerResponse>

namespace {

// The c1 to c8 classes indent by 1.2em a level, so c8 stands at 9.6em. Keep the text ASCII, since
// document() reads it as Latin-1.
const char* style =
    "body{font-family:'Open Sans',Arial,sans-serif;max-width:46em;margin:0 auto;"
    "padding:1em;color:#222;background:#fff;line-height:1.45}"
    "h1{color:#11777b;font-size:1.45em;margin:.2em 0}"
    "h2{font-size:1.1em;color:#444;border-bottom:1px solid #ddd;padding-bottom:.3em}"
    ".meta{color:#777;font-size:.88em;margin:.2em 0}"
    ".photos img{height:120px;margin:6px 8px 0 0;border-radius:4px}"
    ".row{border-top:1px solid #eee;padding:.55em 0}"
    ".best{background:#f1f8e9;border-left:4px solid #7cb342;padding-left:.6em}"
    ".closed{color:#b71c1c;font-weight:bold}"
    ".c1{margin-left:1.2em}.c2{margin-left:2.4em}.c3{margin-left:3.6em}"
    ".c4{margin-left:4.8em}.c5{margin-left:6em}.c6{margin-left:7.2em}"
    ".c7{margin-left:8.4em}.c8{margin-left:9.6em}"
    ".poll li{margin:.3em 0}.bar{display:inline-block;height:.7em;"
    "background:#11777b;border-radius:2px;margin-right:.4em}"
    "form{margin:1em 0}label{display:block;margin:.3em 0}"
    "button{font-size:1.05em;padding:.5em 1.4em;margin-top:.8em}";

} // namespace

// Only a to z and the hyphen survive from lang, so it cannot end the attribute it is put into.
// "EN" loses both letters and falls back to "en".
QByteArray WebPage::document(const QString& titleHtml, const QString& body, const QString& lang) {
    QString lc;
    for (const QChar c : lang) {
        if ((c >= u'a' && c <= u'z') || c == u'-')
            lc += c;
    }
    if (lc.isEmpty() || lc.size() > 8)
        lc = QStringLiteral("en");
    // One arg() call with all four texts replaces the markers in a single pass; with chained
    // calls, a "%2" inside a member's text could be taken for a marker.
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                       "<title>%2</title><style>%3</style></head>\n<body>%4</body></html>\n")
            .arg(lc, titleHtml, QString::fromLatin1(style), body);
    return page.toUtf8();
}

QHttpServerResponse WebPage::response(const QByteArray& document, int status) {
    QHttpServerResponse response(QByteArrayLiteral("text/html; charset=utf-8"), document,
                                 QHttpServerResponse::StatusCode(status));
    response.addHeader(QByteArrayLiteral("Content-Security-Policy"),
                       QByteArrayLiteral("default-src 'none'; img-src 'self'; style-src "
                                         "'unsafe-inline'; form-action 'self'; base-uri 'none'; "
                                         "frame-ancestors 'none'"));
    response.addHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    response.addHeader(QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY"));
    response.addHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    return response;
}

// Takes the message as plain text and escapes it once for both title and heading; one escaped
// beforehand would show its entities.
QHttpServerResponse WebPage::error(int status, const QString& message, const QString& lang) {
    const QString text = HtmlText::escape(message);
    return response(document(text, QStringLiteral("<h1>%1</h1>").arg(text), lang), status);
}
