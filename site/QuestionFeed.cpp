#include "QuestionFeed.h"

#include "Database.h"
#include "FeedRequest.h"
#include "JsonWriter.h"
#include "SqlDate.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

namespace {

using Kind = FeedRequest::Kind;

// One feed as SQL: fixed fragments chosen by kind, never text of the request; every value
// the request brings is bound in order (values belong to where, in that order).
struct FeedSql {
    QString from;
    QString where;
    QString key; // the feed's date: order and sql_dt
    QVariantList values;
    bool answers = false;
};

// A page is chosen first and its answers counted after: counted in the same select as the
// page, the count would run for every row the OFFSET skips as well, and the later pages of a
// feed would cost more than the first. The inner select names its columns so that the outer
// one can read and order them; %1 is the record's author, %2 its date, %3 the feed's date
// (sql_dt), %4 the row id the order breaks ties by.
const QString pageColumns = QStringLiteral(
    "q.id AS id, %1 AS author, q.title AS title, m.name AS name, m.surname AS surname,"
    " m.ava AS ava, %2 AS shown, %3 AS feed_date, q.view_count AS view_count,"
    " q.is_poll AS is_poll, %4 AS row_id");
// The columns every record is read from, in this order (see writeRecord); answer rows add
// answer, the answer's text.
const QString recordColumns = QStringLiteral(
    "p.id, p.author, p.title, p.name, p.surname, p.ava, p.shown, p.feed_date, p.view_count,"
    " p.is_poll, p.row_id,"
    " (SELECT COUNT(*) FROM answers n WHERE n.question_id = p.id AND n.parent_id IS NULL)");

const QString questionsFrom =
    QStringLiteral(" FROM questions q JOIN members m ON m.id = q.member_id");
const QString answersFrom = QStringLiteral(" FROM answers a JOIN questions q ON q.id ="
                                           " a.question_id JOIN members m ON m.id = a.member_id");

FeedSql feedSql(const FeedRequest& feed) {
    FeedSql sql;
    sql.from = questionsFrom;
    sql.key = QStringLiteral("q.created");
    switch (feed.kind()) {
    case Kind::Unknown:
        sql.where = QStringLiteral("1 = 0");
        break;
    case Kind::New:
        sql.where = QStringLiteral("q.is_open = 1");
        break;
    case Kind::Polls:
        sql.where = QStringLiteral("q.is_open = 1 AND q.is_poll = 1");
        break;
    case Kind::Popular:
        sql.where = QStringLiteral("q.is_open = 1 AND q.view_count >= ?");
        sql.values << FeedRequest::POPULAR_VIEWS;
        break;
    case Kind::WithoutAnswer:
        sql.where = QStringLiteral("q.is_open = 1 AND NOT EXISTS (SELECT 1 FROM answers n"
                                   " WHERE n.question_id = q.id AND n.parent_id IS NULL)");
        break;
    case Kind::Archived:
        sql.where = QStringLiteral("q.is_open = 0");
        break;
    case Kind::Search:
        sql.where = QStringLiteral(
            "(q.search_title LIKE ? ESCAPE '\\' OR q.search_text LIKE ? ESCAPE '\\')");
        sql.values << feed.searchPattern() << feed.searchPattern();
        break;
    case Kind::MyQuestions:
    case Kind::MemberQuestions:
        sql.where = QStringLiteral("q.member_id = ?");
        sql.values << feed.member();
        break;
    case Kind::MyQuestionsUnread:
        // The same unread answers as unread_notice counts.
        sql.where = QStringLiteral("q.member_id = ? AND EXISTS (SELECT 1 FROM answers n"
                                   " WHERE n.question_id = q.id AND n.parent_id IS NULL"
                                   " AND n.member_id <> q.member_id AND n.is_read = 0)");
        sql.values << feed.member();
        break;
    case Kind::Tag:
        sql.where = QStringLiteral("EXISTS (SELECT 1 FROM question_tags t"
                                   " WHERE t.question_id = q.id AND t.tag_id = ?)");
        sql.values << feed.tag();
        break;
    case Kind::Favourites:
        sql.from += QStringLiteral(" JOIN question_follows f ON f.question_id = q.id");
        sql.where = QStringLiteral("f.member_id = ?");
        sql.key = QStringLiteral("f.created");
        sql.values << feed.member();
        break;
    case Kind::Viewed:
        sql.from += QStringLiteral(" JOIN question_views v ON v.question_id = q.id");
        sql.where = QStringLiteral("v.member_id = ?");
        sql.key = QStringLiteral("v.viewed");
        sql.values << feed.member();
        break;
    case Kind::MyAnswers:
    case Kind::MyAnswersUnread:
    case Kind::MemberAnswers:
        sql.from = answersFrom;
        sql.where = QStringLiteral("a.member_id = ? AND a.parent_id IS NULL");
        sql.key = QStringLiteral("a.created");
        sql.values << feed.member();
        sql.answers = true;
        break;
    }
    return sql;
}

QString idColumn(const FeedSql& sql) {
    return sql.answers ? QStringLiteral("a.id") : QStringLiteral("q.id");
}

// The whole statement of a page: the rows of fromWhereOrder (FROM to LIMIT), their answers
// counted, in the order given by direction ("DESC" or "ASC") of the feed's date and row id.
// feedDate is the date the client gets as sql_dt; sort, when given, the first key of the
// inner order instead of it, which the outer order follows as the inner one did.
QString pageSelect(bool answers, const QString& feedDate, const QString& rest,
                   const QString& direction, const QString& sort = {}) {
    QString inner =
        pageColumns.arg(answers ? QStringLiteral("a.member_id") : QStringLiteral("q.member_id"),
                        answers ? QStringLiteral("a.created") : QStringLiteral("q.created"),
                        feedDate, answers ? QStringLiteral("a.id") : QStringLiteral("q.id"));
    QString outer = recordColumns;
    if (answers) {
        inner += QStringLiteral(", a.text AS answer");
        outer += QStringLiteral(", p.answer");
    }
    if (!sort.isEmpty())
        inner += QStringLiteral(", ") + sort + QStringLiteral(" AS sort_key");
    return QStringLiteral("SELECT ") + outer + QStringLiteral(" FROM (SELECT ") + inner + rest +
           QStringLiteral(") p ORDER BY ") +
           (sort.isEmpty() ? QStringLiteral("p.feed_date ") : QStringLiteral("p.sort_key ")) +
           direction + QStringLiteral(", p.row_id ") + direction;
}

// One record, its keys in sorted order (as QJsonDocument writes them).
void writeRecord(JsonWriter& out, const QSqlQuery& query, bool answer) {
    using L = QLatin1StringView;
    out.beginObject();
    if (answer) {
        out.field(L("aid"), query.value(10).toLongLong());
        out.field(L("answer"), query.value(12).toString());
    }
    out.field(L("ava"), query.value(5).toString());
    out.field(L("cnt_answer"), query.value(11).toLongLong());
    out.field(L("dt"), SqlDate::display(query.value(6).toString()));
    out.field(L("id"), query.value(0).toLongLong());
    out.field(L("name"), query.value(3).toString());
    out.field(L("opros"), query.value(9).toInt() != 0 ? 1 : 0);
    out.field(L("sql_dt"), query.value(7).toString());
    out.field(L("surname"), query.value(4).toString());
    out.field(L("title"), query.value(2).toString());
    out.field(L("user"), query.value(1).toLongLong());
    out.field(L("view"), query.value(8).toLongLong());
    out.endObject();
}

// The feeds are the site's most asked queries: their statements stay prepared.
QuestionFeed::Records records(const Database& db, const QString& sql, const QVariantList& values,
                              bool answers) {
    QuestionFeed::Records records;
    records.json.clear();
    JsonWriter out(records.json);
    out.beginArray();
    db.forEach(sql, values, [&](const QSqlQuery& query) {
        writeRecord(out, query, answers);
        ++records.count;
    });
    out.endArray();
    return records;
}

} // namespace

QuestionFeed::QuestionFeed(Database& db) : _db(db) {}

QJsonArray QuestionFeed::Records::toArray() const {
    return QJsonDocument::fromJson(json).array();
}

QuestionFeed::Records QuestionFeed::page(const FeedRequest& feed, qint64 offset, int count) const {
    if (feed.isEmpty() || count <= 0 || offset < 0)
        return {};
    FeedSql sql = feedSql(feed);
    sql.values << count << offset;
    return records(_db,
                   pageSelect(sql.answers, sql.key,
                              sql.from + QStringLiteral(" WHERE ") + sql.where +
                                  QStringLiteral(" ORDER BY ") + sql.key +
                                  QStringLiteral(" DESC, ") + idColumn(sql) +
                                  QStringLiteral(" DESC LIMIT ? OFFSET ?"),
                              QStringLiteral("DESC")),
                   sql.values, sql.answers);
}

QuestionFeed::Records QuestionFeed::newer(const FeedRequest& feed, const QString& sqlDate,
                                          qint64 firstAnswerId, int count) const {
    if (feed.isEmpty() || count <= 0)
        return {};
    FeedSql sql = feedSql(feed);
    QString after;
    if (sql.answers && firstAnswerId > 0) {
        // Answer ids grow with time, and the id is exact where two answers share a second.
        after = QStringLiteral(" AND a.id > ?");
        sql.values << firstAnswerId;
    } else if (!sqlDate.isEmpty()) {
        after = QStringLiteral(" AND ") + sql.key + QStringLiteral(" > ?");
        sql.values << sqlDate;
    } else {
        return {};
    }
    sql.values << count;
    // Fetched oldest first and kept in that order (see the header).
    return records(_db,
                   pageSelect(sql.answers, sql.key,
                              sql.from + QStringLiteral(" WHERE ") + sql.where + after +
                                  QStringLiteral(" ORDER BY ") + sql.key +
                                  QStringLiteral(" ASC, ") + idColumn(sql) +
                                  QStringLiteral(" ASC LIMIT ?"),
                              QStringLiteral("ASC")),
                   sql.values, sql.answers);
}

QuestionFeed::Records QuestionFeed::section(Section section, qint64 member, int count) const {
    if (member <= 0 || count <= 0)
        return {};
    QString where;
    // The first key of the order, newest first; ties go by the row id.
    QString sort;
    switch (section) {
    case Section::Best:
        where = QStringLiteral("a.parent_id IS NULL AND a.is_best = 1 AND a.best_is_read = 0");
        sort = QStringLiteral("a.created");
        break;
    case Section::Comment:
        // The same unread comments as unread_notice counts.
        where = QStringLiteral("EXISTS (SELECT 1 FROM answers c WHERE c.parent_id = a.id"
                               " AND c.member_id <> a.member_id AND c.is_read = 0)");
        sort = QStringLiteral("(SELECT MAX(c.created) FROM answers c WHERE c.parent_id = a.id"
                              " AND c.member_id <> a.member_id AND c.is_read = 0)");
        break;
    case Section::Vote:
        where = QStringLiteral("EXISTS (SELECT 1 FROM answer_votes v WHERE v.answer_id = a.id"
                               " AND v.member_id <> a.member_id AND v.is_read = 0)");
        sort = QStringLiteral("(SELECT MAX(v.created) FROM answer_votes v WHERE v.answer_id ="
                              " a.id AND v.member_id <> a.member_id AND v.is_read = 0)");
        break;
    }
    return records(_db,
                   pageSelect(true, QStringLiteral("a.created"),
                              answersFrom + QStringLiteral(" WHERE a.member_id = ? AND ") + where +
                                  QStringLiteral(" ORDER BY ") + sort +
                                  QStringLiteral(" DESC, a.id DESC LIMIT ?"),
                              QStringLiteral("DESC"), sort),
                   {member, count}, true);
}
