/*
 * Builds a member's news list by reading questions, answers and follows in one SQL statement and
 * turning the rows into JSON records. latest() and newer() differ just in date bound and
 * direction, and both go through read(). There the statement is completed, its values are bound by
 * position, and rows that tell the same news are dropped before the text is put together in the
 * asked language. The order of the rows matters as much as their content, because the first row of
 * a duplicate pair is the one that is kept.
 */
#include "NewsFeed.h"

#include "Database.h"
#include "HtmlText.h"
#include "SqlDate.h"

#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>

namespace {

// The numbers are the literals in the first column of newsSql and also its second sort key, so
// they decide which line wins when one event is found twice. Asked sorts before InTag, and
// Answered before AnswerToFollowed.
enum Kind { Asked = 1, Answered = 2, InTag = 3, AnswerToFollowed = 4 };

// The table below fills these by position. The texts are UTF-8 and are HTML templates, so whatever
// goes into the markers must already be HTML.
struct Lines {
    const char* lang;
    const char* asked;    // %1 the member, %2 the title
    const char* answered; // the same
    const char* inTag;    // %1 the tag, %2 the title
    const char* followed; // %1 the member, %2 the title
};

const Lines lines[] = {
    {"ru", "<b>%1</b> задаёт вопрос: %2", "<b>%1</b> отвечает на вопрос: %2",
     "Новый вопрос в теме «%1»: %2", "<b>%1</b> отвечает на вопрос, за которым вы следите: %2"},
    {"ua", "<b>%1</b> ставить запитання: %2", "<b>%1</b> відповідає на запитання: %2",
     "Нове запитання в темі «%1»: %2", "<b>%1</b> відповідає на запитання, за яким ви стежите: %2"},
    {"en", "<b>%1</b> asked: %2", "<b>%1</b> answered: %2", "New question in «%1»: %2",
     "<b>%1</b> answered a question you follow: %2"},
    {"es", "<b>%1</b> pregunta: %2", "<b>%1</b> responde: %2", "Nueva pregunta en «%1»: %2",
     "<b>%1</b> responde a una pregunta que sigues: %2"},
    {"de", "<b>%1</b> fragt: %2", "<b>%1</b> antwortet: %2", "Neue Frage in „%1“: %2",
     "<b>%1</b> antwortet auf eine Frage, der du folgst: %2"},
};

// The match is exact and case-sensitive: "de" gives German, while "DE" or an unknown code falls
// through to the default.
const Lines& linesFor(const QString& lang) {
    for (const Lines& l : lines) {
        if (lang == QLatin1String(l.lang))
            return l;
    }
    // Index 2 is the English row; putting a language in front of it would silently change the
    // fallback.
    return lines[2];
}

// The four kinds in one statement; %1 and %2 are the date conditions of the parts, bound after
// their member, %3 the direction. Columns: kind, date, question, title, member, name, surname,
// ava, tag, tag name, answer. A member's answers to one question are one piece of news, at
// their latest answer: a busy thread does not fill the list with one line again and again.
const QString newsSql = QStringLiteral(
    "SELECT 1, q.created, q.id, q.title, m.id, m.name, m.surname, m.ava, 0, '', 0"
    " FROM questions q JOIN members m ON m.id = q.member_id"
    " WHERE q.member_id IN (SELECT f.followed_id FROM member_follows f WHERE f.follower_id = ?)"
    " %1"
    " UNION ALL"
    " SELECT 2, MAX(a.created), q.id, q.title, m.id, m.name, m.surname, m.ava, 0, '', MAX(a.id)"
    " FROM answers a JOIN questions q ON q.id = a.question_id JOIN members m ON m.id = a.member_id"
    " WHERE a.parent_id IS NULL AND a.variant_id IS NULL AND a.member_id IN"
    " (SELECT f.followed_id FROM member_follows f WHERE f.follower_id = ?) %2"
    " GROUP BY q.id, q.title, m.id, m.name, m.surname, m.ava"
    " UNION ALL"
    " SELECT 3, q.created, q.id, q.title, m.id, m.name, m.surname, m.ava, t.id, t.name, 0"
    " FROM questions q JOIN question_tags n ON n.question_id = q.id JOIN tags t ON t.id ="
    " n.tag_id JOIN members m ON m.id = q.member_id"
    " WHERE n.tag_id IN (SELECT f.tag_id FROM tag_follows f WHERE f.member_id = ?)"
    " AND q.member_id <> ? %1"
    " UNION ALL"
    " SELECT 4, MAX(a.created), q.id, q.title, m.id, m.name, m.surname, m.ava, 0, '', MAX(a.id)"
    " FROM answers a JOIN questions q ON q.id = a.question_id JOIN members m ON m.id = a.member_id"
    " WHERE a.parent_id IS NULL AND a.variant_id IS NULL AND a.question_id IN"
    " (SELECT f.question_id FROM question_follows f WHERE f.member_id = ?) AND a.member_id <> ? %2"
    " GROUP BY q.id, q.title, m.id, m.name, m.surname, m.ava"
    " ORDER BY 2 %3, 1, 11 %3, 3 %3 LIMIT ?");

} // namespace

NewsFeed::NewsFeed(Database& db) : _db(db) {}

// The empty date switches the date condition off in read().
QJsonArray NewsFeed::latest(qint64 member, const QString& lang, int count) const {
    return read(member, {}, lang, count, false);
}

QJsonArray NewsFeed::newer(qint64 member, const QString& sqlDate, const QString& lang,
                           int count) const {
    // read() takes an empty date as "no bound", so without this check the caller would get the
    // oldest news there is instead of nothing.
    if (sqlDate.isEmpty())
        return {};
    return read(member, sqlDate, lang, count, true);
}

QJsonArray NewsFeed::read(qint64 member, const QString& sqlDate, const QString& lang, int count,
                          bool oldestFirst) const {
    if (member <= 0 || count <= 0)
        return {};
    const bool after = !sqlDate.isEmpty();
    // The date itself is bound, not pasted in. For answers the condition applies before the
    // grouping, so a thread already shown comes back when the same member answers it again, dated
    // by the new answer.
    const QString sql = newsSql.arg(after ? QStringLiteral("AND q.created > ?") : QString(),
                                    after ? QStringLiteral("AND a.created > ?") : QString(),
                                    oldestFirst ? QStringLiteral("ASC") : QStringLiteral("DESC"));
    QVariantList values;
    // Appends the values of one SELECT in the order of its question marks: the member ids, then
    // the date if there is one. For member 7 and date D the list is 7 D, 7 D, 7 7 D, 7 7 D and
    // then the limit, 11 values; without a date it is 7 values.
    auto part = [&](const QVariantList& ids) {
        values << ids;
        if (after)
            values << sqlDate;
    };
    part({member});
    part({member});
    part({member, member});
    part({member, member});
    // Room for the duplicates that are dropped below.
    values << count * 3;
    QSqlQuery query = _db.run(sql, values);

    const Lines& text = linesFor(lang);
    QSet<QString> told;
    QJsonArray news;
    // A failed statement is not active and gives an empty list. The row limit is three times
    // count, so the loop stops by itself once enough distinct records are told.
    while (query.isActive() && query.next() && news.size() < count) {
        const int kind = query.value(0).toInt();
        const bool answer = kind == Answered || kind == AnswerToFollowed;
        // Member 5 answering question 12 gives "a5:12", whether the member or the question is
        // followed. The asking of question 12 gives "q12", whether found through its author or
        // through one or more tags. The asking and the answers therefore remain separate news.
        const QString key = answer ? QStringLiteral("a%1:%2")
                                         .arg(query.value(4).toLongLong())
                                         .arg(query.value(2).toLongLong())
                                   : QStringLiteral("q%1").arg(query.value(2).toLongLong());
        // Both rows of a pair carry the same date, and the kind is sorted ascending in either
        // direction, so the line naming the followed member comes first and the later one is
        // skipped.
        if (told.contains(key))
            continue;
        told.insert(key);
        const QString created = query.value(1).toString();
        const QString title = HtmlText::allowListed(query.value(3).toString());
        const QString name =
            HtmlText::escape(query.value(5).toString() + u' ' + query.value(6).toString());
        // sql_dt keeps the stored form because that is what newer() compares with; dt is for
        // reading.
        QJsonObject r{{QStringLiteral("dt"), SqlDate::display(created)},
                      {QStringLiteral("sql_dt"), created},
                      {QStringLiteral("link2"), query.value(2).toLongLong()},
                      {QStringLiteral("link2_type"), QStringLiteral("q")}};
        if (kind == InTag) {
            const QString tag = query.value(9).toString();
            // Both markers are filled by one arg() call. With two chained calls, a tag named "a%2"
            // would have the title inserted into its own name.
            r.insert(QStringLiteral("txt"),
                     QString::fromUtf8(text.inTag).arg(HtmlText::escape(tag), title));
            r.insert(QStringLiteral("ava"), QJsonValue::Null);
            r.insert(QStringLiteral("link1"), query.value(8).toLongLong());
            r.insert(QStringLiteral("link1_type"), QStringLiteral("t"));
            r.insert(QStringLiteral("l2_text"), tag);
        } else {
            // InTag was handled above, so the last branch stands for AnswerToFollowed.
            const char* line = kind == Asked      ? text.asked
                               : kind == Answered ? text.answered
                                                  : text.followed;
            r.insert(QStringLiteral("txt"), QString::fromUtf8(line).arg(name, title));
            r.insert(QStringLiteral("ava"), query.value(7).toString());
            r.insert(QStringLiteral("link1"), query.value(4).toLongLong());
            r.insert(QStringLiteral("link1_type"), QStringLiteral("u"));
            r.insert(QStringLiteral("l2_text"), QString());
        }
        news.append(r);
    }
    return news;
}
