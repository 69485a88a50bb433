#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

class Dictionary;

// The web page of a question, at the address that get_one_q gives as `url`, so a link copied
// in the client opens in any browser: title, text, photos, the poll's results or the answers
// with their comments indented by depth. Stored titles and texts go through
// HtmlText::allowListed, names and options are escaped: nothing on the page comes from outside
// as markup of its own.
class QuestionWebPage {
public:
    // reply: QuestionThread::reply for a guest. Words come from the dictionary in lang.
    static QByteArray html(const QJsonObject& reply, const Dictionary& words, const QString& lang);
};
