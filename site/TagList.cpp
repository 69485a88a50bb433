/*
 * Builds JSON lists of tags from the database. all(), followed(), ofQuestion() and ofAuthor()
 * differ only in the condition they hand to read(), which runs the one SELECT, shapes the rows and
 * sorts them. byLetter() filters the result of all() in memory, while letters() and size() query
 * the tags table themselves. byLetter() and letters() both take a name's letter from letterOf(),
 * so they group names by the same rule.
 */
#include "TagList.h"

#include "Database.h"

#include <QJsonObject>
#include <QMap>
#include <QSqlQuery>
#include <algorithm>

TagList::TagList(Database& db) : _db(db) {}

QString TagList::letterOf(const QString& text) {
    if (text.isEmpty())
        return {};
    // A character outside the basic plane takes two UTF-16 units; cutting after the first would
    // leave half a character.
    const int length = text.size() > 1 && text.at(0).isHighSurrogate() ? 2 : 1;
    return text.left(length).toUpper();
}

// The condition goes into the SQL as it stands, so pass fixed text with one ? for each entry of
// values, in order. The member is bound first because its ? stands in the select list, ahead of
// the condition: ofQuestion(12, 7) binds 7, then 12.
QJsonArray TagList::read(const QString& where, const QVariantList& values, qint64 member) const {
    QSqlQuery query =
        _db.run(QStringLiteral("SELECT t.id, t.name,"
                               " (SELECT COUNT(*) FROM question_tags n WHERE n.tag_id = t.id),"
                               " (SELECT COUNT(*) FROM tag_follows f WHERE f.tag_id = t.id"
                               " AND f.member_id = ?) FROM tags t WHERE ") +
                    where,
                QVariantList{member} + values);
    QList<QJsonObject> records;
    // A query that is not active skips the loop, so the caller gets an empty list, just as when no
    // tag matches.
    while (query.isActive() && query.next()) {
        records << QJsonObject{{QStringLiteral("id"), query.value(0).toLongLong()},
                               {QStringLiteral("text"), query.value(1).toString()},
                               {QStringLiteral("cnt"), query.value(2).toLongLong()},
                               {QStringLiteral("sub"), query.value(3).toLongLong() > 0 ? 1 : 0}};
    }
    // By the texts' characters, as the client compares them; the SQL of both databases would
    // order by its own collation.
    std::sort(records.begin(), records.end(), [](const QJsonObject& a, const QJsonObject& b) {
        const QString x = a.value(QStringLiteral("text")).toString();
        const QString y = b.value(QStringLiteral("text")).toString();
        // Equal texts fall back to the id, as std::sort alone promises no order between them.
        return x != y ? x < y
                      : a.value(QStringLiteral("id")).toInteger() <
                            b.value(QStringLiteral("id")).toInteger();
    });
    QJsonArray list;
    for (const QJsonObject& r : records)
        list.append(r);
    return list;
}

QJsonArray TagList::all(qint64 member) const {
    return read(QStringLiteral("1 = 1"), {}, member);
}

QJsonArray TagList::followed(qint64 member) const {
    if (member <= 0)
        return {};
    return read(
        QStringLiteral("t.id IN (SELECT f.tag_id FROM tag_follows f WHERE f.member_id = ?)"),
        {member}, member);
}

QJsonArray TagList::ofQuestion(qint64 questionId, qint64 member) const {
    return read(
        QStringLiteral("t.id IN (SELECT n.tag_id FROM question_tags n WHERE n.question_id = ?)"),
        {questionId}, member);
}

QJsonArray TagList::ofAuthor(qint64 author, qint64 member) const {
    // IN rather than a join on the outer query keeps a tag used on several of the author's
    // questions to one record. Its cnt still covers the questions of all members.
    return read(QStringLiteral("t.id IN (SELECT n.tag_id FROM question_tags n"
                               " JOIN questions q ON q.id = n.question_id WHERE q.member_id = ?)"),
                {author}, member);
}

QJsonArray TagList::byLetter(const QString& letter, qint64 member) const {
    const QString wanted = letterOf(letter.trimmed());
    if (wanted.isEmpty())
        return {};
    QJsonArray list;
    // Filtering keeps the order that read() gave.
    for (const QJsonValue& v : all(member)) {
        if (letterOf(v.toObject().value(QStringLiteral("text")).toString()) == wanted)
            list.append(v);
    }
    return list;
}

QJsonArray TagList::letters() const {
    // The map adds up names sharing a letter and hands the letters back sorted.
    QMap<QString, qint64> counts;
    QSqlQuery query = _db.run(QStringLiteral("SELECT name FROM tags"));
    while (query.isActive() && query.next()) {
        const QString letter = letterOf(query.value(0).toString());
        if (!letter.isEmpty())
            ++counts[letter];
    }
    QJsonArray list;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        list.append(QJsonObject{{QStringLiteral("id"), 0},
                                {QStringLiteral("text"), it.key()},
                                {QStringLiteral("letter"), it.key()},
                                {QStringLiteral("cnt"), it.value()},
                                {QStringLiteral("sub"), 0}});
    }
    return list;
}

int TagList::size() const {
    return _db.scalar(QStringLiteral("SELECT COUNT(*) FROM tags"), {}, 0).toInt();
}
