/*
 * Builds the feed queries and writes their rows out as JSON text. feedSql() turns a feed's kind
 * into FROM, WHERE, date key and bound values; page() and newer() add their own condition, order
 * and limits, while section() has its own conditions and orders. All three end in records(), which
 * runs the statement and passes each row to writeRecord(). That function reads columns by
 * position, so the column lists and its indexes must change together. Placeholders are bound by
 * order, so a value is appended exactly where its question mark stands in the finished text.
 */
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
    // Chooses the answer columns, the answer id as tie-breaker and the two extra fields of the
    // record.
    bool answers = false;
};

// The columns every record is read from, in this order; answer rows add aid and answer. The
// answer count is the question's own column: counted from the rows, a page would count them
// for every row its OFFSET skips too, and cost more the more answers its questions have.
const QString questionColumns =
    QStringLiteral("q.id, q.member_id, q.title, m.name, m.surname, m.ava, q.created, %1,"
                   " q.view_count, q.answer_count, q.is_poll");
// The first eleven columns stand at the same positions as in questionColumns, so one reader serves
// both; member and date come from the answer instead of the question. %1 becomes the feed's date
// key, column 7.
const QString answerColumns =
    QStringLiteral("q.id, a.member_id, q.title, m.name, m.surname, m.ava, a.created, %1,"
                   " q.view_count, q.answer_count, q.is_poll, a.id, a.text");

const QString questionsFrom =
    QStringLiteral(" FROM questions q JOIN members m ON m.id = q.member_id");
// Members are joined on the answer's author here, not the question's, which is what makes name and
// picture those of who answered.
const QString answersFrom = QStringLiteral(" FROM answers a JOIN questions q ON q.id ="
                                           " a.question_id JOIN members m ON m.id = a.member_id");

// Starts as a question feed dated by q.created; a case replaces only what differs. The values hold
// just what the WHERE text needs, and callers append theirs behind them.
FeedSql feedSql(const FeedRequest& feed) {
    FeedSql sql;
    sql.from = questionsFrom;
    sql.key = QStringLiteral("q.created");
    switch (feed.kind()) {
    case Kind::Unknown:
        // A condition that is never true keeps the statement valid and gives no rows.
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
        sql.where = QStringLiteral("q.is_open = 1 AND q.answer_count = 0");
        break;
    case Kind::Archived:
        sql.where = QStringLiteral("q.is_open = 0");
        break;
    case Kind::Search:
        // The one pattern is bound twice, once for each column. The doubled backslash is C++
        // escaping: SQL sees a single one as the LIKE escape character.
        sql.where = QStringLiteral(
            "(q.search_title LIKE ? ESCAPE '\\' OR q.search_text LIKE ? ESCAPE '\\')");
        sql.values << feed.searchPattern() << feed.searchPattern();
        break;
    case Kind::MyQuestions:
    case Kind::MemberQuestions:
        // There is no test of is_open, so a member's closed questions are listed along with the
        // open ones.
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
        // EXISTS adds no rows of its own, so the tag test cannot list a question twice or upset
        // LIMIT and OFFSET.
        sql.where = QStringLiteral("EXISTS (SELECT 1 FROM question_tags t"
                                   " WHERE t.question_id = q.id AND t.tag_id = ?)");
        sql.values << feed.tag();
        break;
    case Kind::Favourites:
        sql.from += QStringLiteral(" JOIN question_follows f ON f.question_id = q.id");
        sql.where = QStringLiteral("f.member_id = ?");
        // The key moves to the follow's date, so order and sql_dt go by when the member followed,
        // while dt still shows when the question was asked.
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
        // Rows with a parent are comments; this keeps them out of the answer feeds.
        sql.where = QStringLiteral("a.member_id = ? AND a.parent_id IS NULL");
        sql.key = QStringLiteral("a.created");
        sql.values << feed.member();
        sql.answers = true;
        break;
    }
    return sql;
}

QString selectOf(const FeedSql& sql) {
    return QStringLiteral("SELECT ") +
           (sql.answers ? answerColumns : questionColumns).arg(sql.key) + sql.from;
}

// Breaks ties between rows of the same date. Without it their order would be open, and a row could
// show up on two pages or on none.
QString idColumn(const FeedSql& sql) {
    return sql.answers ? QStringLiteral("a.id") : QStringLiteral("q.id");
}

// One record, its keys in sorted order (as QJsonDocument writes them).
void writeRecord(JsonWriter& out, const QSqlQuery& query, bool answer) {
    using L = QLatin1StringView;
    out.beginObject();
    // Columns 11 and 12 exist only in answerColumns. Both keys sort before "ava", so they have to
    // be written first.
    if (answer) {
        out.field(L("aid"), query.value(11).toLongLong());
        out.field(L("answer"), query.value(12).toString());
    }
    out.field(L("ava"), query.value(5).toString());
    out.field(L("cnt_answer"), query.value(9).toLongLong());
    out.field(L("dt"), SqlDate::display(query.value(6).toString()));
    out.field(L("id"), query.value(0).toLongLong());
    out.field(L("name"), query.value(3).toString());
    out.field(L("opros"), query.value(10).toInt() != 0 ? 1 : 0);
    // The raw key date, unlike dt above, because newer() compares it with the column as text when
    // the client sends it back.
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
    // A fresh Records holds "[]" for the early returns; that text has to go before the writer puts
    // its own brackets into the same buffer.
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
    // LIMIT and OFFSET are the last two placeholders, in that order: a count of 20 at offset 40
    // binds 20, then 40, and gives rows 41 to 60.
    sql.values << count << offset;
    return records(_db,
                   selectOf(sql) + QStringLiteral(" WHERE ") + sql.where +
                       QStringLiteral(" ORDER BY ") + sql.key + QStringLiteral(" DESC, ") +
                       idColumn(sql) + QStringLiteral(" DESC LIMIT ? OFFSET ?"),
                   sql.values, sql.answers);
}

QuestionFeed::Records QuestionFeed::newer(const FeedRequest& feed, const QString& sqlDate,
                                          qint64 firstAnswerId, int count) const {
    if (feed.isEmpty() || count <= 0)
        return {};
    FeedSql sql = feedSql(feed);
    QString after;
    // An answer feed without a usable id falls through to the date, as question feeds do.
    if (sql.answers && firstAnswerId > 0) {
        // Answer ids grow with time, and the id is exact where two answers share a second.
        after = QStringLiteral(" AND a.id > ?");
        sql.values << firstAnswerId;
    } else if (!sqlDate.isEmpty()) {
        // The comparison is strict, so the client's top row does not come back as new.
        after = QStringLiteral(" AND ") + sql.key + QStringLiteral(" > ?");
        sql.values << sqlDate;
    } else {
        return {};
    }
    // The limit cuts the ascending order: with five newer rows and a count of 3, the three oldest
    // come, and a call from the last of those gets the other two. In descending order the two
    // oldest would be skipped.
    sql.values << count;
    // Fetched oldest first and kept in that order (see the header).
    return records(_db,
                   selectOf(sql) + QStringLiteral(" WHERE ") + sql.where + after +
                       QStringLiteral(" ORDER BY ") + sql.key + QStringLiteral(" ASC, ") +
                       idColumn(sql) + QStringLiteral(" ASC LIMIT ?"),
                   sql.values, sql.answers);
}

QuestionFeed::Records QuestionFeed::section(Section section, qint64 member, int count) const {
    // Section texts are built from fixed fragments only; the member and the count are the two
    // bound values.
    if (member <= 0 || count <= 0)
        return {};
    QString where;
    QString order;
    switch (section) {
    case Section::Best:
        where = QStringLiteral("a.parent_id IS NULL AND a.is_best = 1 AND a.best_is_read = 0");
        order = QStringLiteral("a.created DESC, a.id DESC");
        break;
    // No test of parent_id here, so replies to the member's comments count as well as those to
    // answers. The member's own replies are left out.
    case Section::Comment:
        // The same unread comments as unread_notice counts.
        where = QStringLiteral("EXISTS (SELECT 1 FROM answers c WHERE c.parent_id = a.id"
                               " AND c.member_id <> a.member_id AND c.is_read = 0)");
        // The subquery repeats the conditions above so that the newest unread comment decides the
        // place. A later comment already read, or one by the member, does not lift the row.
        order = QStringLiteral("(SELECT MAX(c.created) FROM answers c WHERE c.parent_id = a.id"
                               " AND c.member_id <> a.member_id AND c.is_read = 0) DESC,"
                               " a.id DESC");
        break;
    case Section::Vote:
        where = QStringLiteral("EXISTS (SELECT 1 FROM answer_votes v WHERE v.answer_id = a.id"
                               " AND v.member_id <> a.member_id AND v.is_read = 0)");
        // Ordered like the comments, by the newest unread vote of somebody else.
        order = QStringLiteral("(SELECT MAX(v.created) FROM answer_votes v WHERE v.answer_id ="
                               " a.id AND v.member_id <> a.member_id AND v.is_read = 0) DESC,"
                               " a.id DESC");
        break;
    }
    // sql_dt is the answer's own date in every section, even where the order goes by a comment's
    // or a vote's date.
    return records(_db,
                   QStringLiteral("SELECT ") + answerColumns.arg(QStringLiteral("a.created")) +
                       answersFrom + QStringLiteral(" WHERE a.member_id = ? AND ") + where +
                       QStringLiteral(" ORDER BY ") + order + QStringLiteral(" LIMIT ?"),
                   {member, count}, true);
}
