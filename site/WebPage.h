#pragma once

#include <QByteArray>
#include <QString>

class QHttpServerResponse;

// The frame of the site's own HTML pages (question pages, login pages): one document with the
// site's look, sent with headers that let it load nothing but the site's own pictures and run
// no script, be framed by nobody and leak no address onwards. Callers escape what they put in.
class WebPage {
public:
    // titleHtml: text without tags, already safe (HtmlText::escape or textOnly); body: the
    // HTML inside <body>, already safe.
    static QByteArray document(const QString& titleHtml, const QString& body, const QString& lang);
    // A 200 response with the document and those headers; status for other outcomes.
    static QHttpServerResponse response(const QByteArray& document, int status = 200);
    // A page that says what went wrong, with that status.
    static QHttpServerResponse error(int status, const QString& message, const QString& lang);
};
