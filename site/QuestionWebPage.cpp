/*
 * Builds the HTML page of a question from the JSON object that QuestionThread::reply gives. html()
 * appends the parts to one string in page order: heading and meta line, closed notice, text and
 * photos, then the poll or the answers, and hands it to WebPage::document. addRows() calls itself
 * for the comments in each row, so nesting in the JSON becomes an indent class on a flat run of
 * blocks. Texts taken from the reply pass through HtmlText on their way in; numbers are written
 * from integers.
 */
#include "QuestionWebPage.h"

#include "Dictionary.h"
#include "HtmlText.h"
#include "WebPage.h"

#include <QJsonArray>

namespace {

// Deeper comments keep the indent of this level, so a long thread stays readable.
constexpr int MAX_INDENT = 8;

// Takes any object with a photo field: a row of the thread, or the whole reply, where the
// question's own photos lie beside the question object.
QString photos(const QJsonObject& record) {
    const QJsonArray list = record.value(QStringLiteral("photo")).toArray();
    if (list.isEmpty())
        return {};
    QString html = QStringLiteral("<div class=\"photos\">");
    for (const QJsonValue& path : list) {
        const QString p = path.toString();
        // Our own stored paths under img/; anything else is not shown.
        if (!p.startsWith(QLatin1String("/img/")))
            continue;
        html +=
            QStringLiteral("<img src=\"") + HtmlText::escape(p) + QStringLiteral("\" alt=\"\">");
    }
    return html + QStringLiteral("</div>");
}

QString author(const QJsonObject& record) {
    return HtmlText::escape(record.value(QStringLiteral("name")).toString() + u' ' +
                            record.value(QStringLiteral("surname")).toString());
}

// Appends to html in place and closes each row's div before going into its comments, so rows are
// siblings and only the class tells the level: depth 0 has no level class, depth 3 gets c3, depth
// 12 gets c8. bestWord is inserted as it comes, so the caller has to escape it first.
void addRows(QString& html, const QJsonArray& rows, int depth, const QString& bestWord) {
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        const bool best = row.value(QStringLiteral("best")).toInt() == 1;
        QString classes = QStringLiteral("row");
        if (depth > 0)
            classes += QStringLiteral(" c") + QString::number(qMin(depth, MAX_INDENT));
        if (best)
            classes += QStringLiteral(" best");
        html += QStringLiteral("<div class=\"") + classes +
                QStringLiteral("\"><p class=\"meta\">") + author(row) + QStringLiteral(" · ") +
                HtmlText::escape(row.value(QStringLiteral("dt")).toString()) +
                QStringLiteral(" · ") +
                QString::number(row.value(QStringLiteral("vote")).toInteger());
        if (best)
            html += QStringLiteral(" · <strong>") + bestWord + QStringLiteral("</strong>");
        html += QStringLiteral("</p><div class=\"text\">") +
                HtmlText::allowListed(row.value(QStringLiteral("text")).toString()) +
                QStringLiteral("</div>") + photos(row) + QStringLiteral("</div>\n");
        addRows(html, row.value(QStringLiteral("comments")).toArray(), depth + 1, bestWord);
    }
}

} // namespace

QByteArray QuestionWebPage::html(const QJsonObject& reply, const Dictionary& words,
                                 const QString& lang) {
    const QJsonObject q = reply.value(QStringLiteral("question")).toObject();
    const QString title = q.value(QStringLiteral("title")).toString();
    // The number after the word for answers is the question's cnt_answer field, not a count of the
    // rows listed below.
    QString body =
        QStringLiteral("<article><h1>") + HtmlText::allowListed(title) +
        QStringLiteral("</h1><p class=\"meta\">") + author(q) + QStringLiteral(" · ") +
        HtmlText::escape(q.value(QStringLiteral("dt")).toString()) + QStringLiteral(" · ") +
        HtmlText::escape(words.text(11, lang, QStringLiteral("Answers"))) + QStringLiteral(": ") +
        QString::number(q.value(QStringLiteral("cnt_answer")).toInteger());
    if (q.value(QStringLiteral("open")).toInt() == 0) {
        body += QStringLiteral(" · <span class=\"closed\">") +
                HtmlText::escape(words.text(75, lang, QStringLiteral("This question is closed"))) +
                QStringLiteral("</span>");
    }
    body += QStringLiteral("</p><div class=\"text\">") +
            HtmlText::allowListed(q.value(QStringLiteral("text")).toString()) +
            QStringLiteral("</div>") + photos(reply);

    const QJsonArray variants = reply.value(QStringLiteral("variant")).toArray();
    if (!variants.isEmpty()) {
        body += QStringLiteral("<ol class=\"poll\">");
        for (const QJsonValue& value : variants) {
            const QJsonObject v = value.toObject();
            // The clamp keeps the bar between 0 and 300 pixels: 50 percent gives a width of 150. A
            // guest's reply has percent and count; in one for a member who can still vote both are
            // left out and would read as 0.
            const qint64 percent =
                qBound(qint64(0), v.value(QStringLiteral("percent")).toInteger(), qint64(100));
            body += QStringLiteral("<li>") +
                    HtmlText::escape(v.value(QStringLiteral("text")).toString()) +
                    QStringLiteral("<br><span class=\"bar\" style=\"width:") +
                    QString::number(percent * 3) + QStringLiteral("px\"></span>") +
                    QString::number(percent) + QStringLiteral("% (") +
                    QString::number(v.value(QStringLiteral("count")).toInteger()) +
                    QStringLiteral(")</li>");
        }
        body += QStringLiteral("</ol>");
    }

    const QJsonArray answers = reply.value(QStringLiteral("answers")).toArray();
    if (!answers.isEmpty()) {
        body += QStringLiteral("<h2>") +
                HtmlText::escape(words.text(11, lang, QStringLiteral("Answers"))) +
                QStringLiteral("</h2>\n");
        addRows(body, answers, 0,
                HtmlText::escape(words.text(86, lang, QStringLiteral("Best answer"))));
    }
    body += QStringLiteral("</article>");
    // The heading keeps the markup that allowListed() lets through, while the document title gets
    // the same text by way of textOnly().
    return WebPage::document(HtmlText::textOnly(title) + QStringLiteral(" · Vopramo"), body, lang);
}
