/*
 * Sorts a reply into sections and questions through one shared helper that draws on a single
 * allowance of records, so the order of the calls decides who gets the room.
 */
#include "FeedReply.h"

#include <QJsonArray>

namespace {

bool holds(const QJsonObject& reply, const QString& field) {
    const QJsonValue v = reply.value(field);
    return !v.isUndefined() && !v.isNull();
}

} // namespace

FeedReply FeedReply::read(const QJsonObject& reply, bool sections) {
    FeedReply r;
    // Shared by all lists: sections holding 150 records leave room for 50 questions, and a further
    // 10 would be counted as ignored.
    int room = MAX_RECORDS;
    const auto take = [&](const QJsonValue& list) {
        QList<QJsonObject> records;
        if (!list.isArray())
            return records;
        const QJsonArray array = list.toArray();
        for (const QJsonValue& value : array) {
            // Something that is no record at all has nothing a row could show.
            if (!value.isObject())
                continue;
            // Goes on instead of stopping, so that the count of ignored records is complete.
            if (room == 0) {
                ++r.ignored;
                continue;
            }
            --room;
            records << value.toObject();
        }
        return records;
    };
    if (sections) {
        for (const char* field : {"best", "comment", "vote"}) {
            const QString name = QLatin1String(field);
            // An empty list still makes a section, while a missing or null one makes none.
            if (holds(reply, name))
                r.sections << Section{name, take(reply.value(name))};
        }
    }
    const QString questions = QStringLiteral("questions");
    r.hasQuestions = holds(reply, questions);
    r.questions = take(reply.value(questions));
    return r;
}
