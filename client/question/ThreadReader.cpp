#include "ThreadReader.h"

#include "core/Json.h"

#include <QJsonArray>
#include <vector>

bool ThreadReader::questionOpen(const QJsonObject& question) {
    const QJsonValue v = question.value(QStringLiteral("open"));
    if (v.isUndefined() || v.isNull())
        return true;
    return Json::toInt(v, 1) != 0;
}

bool ThreadReader::ownOpen(const QJsonObject& record) {
    return Json::toInt(record.value(QStringLiteral("open")), 0) != 0;
}

QList<ThreadReader::Entry> ThreadReader::rows(const QJsonValue& answers, bool questionOpen) {
    QList<Entry> out;
    if (!answers.isArray())
        return out;
    // One level of the walk: a list, where it has got to, and the open flag its records take.
    struct Level {
        QJsonArray list;
        qsizetype next = 0;
        bool open = true;
        bool comments = false;
    };
    std::vector<Level> stack;
    stack.push_back({answers.toArray(), 0, questionOpen, false});
    while (!stack.empty() && out.size() < MAX_ROWS) {
        Level& level = stack.back();
        if (level.next >= level.list.size()) {
            stack.pop_back();
            continue;
        }
        const QJsonValue value = level.list.at(level.next++);
        if (!value.isObject())
            continue;
        const QJsonObject record = value.toObject();
        const bool open = level.open;
        const bool comment = level.comments;
        out.append(Entry{record, open, comment});
        const QJsonValue comments = record.value(QStringLiteral("comments"));
        if (comments.isArray() && !comments.toArray().isEmpty()) {
            // An answer's comments take the question's flag; a comment's take its own.
            const bool childOpen = comment ? ownOpen(record) : open;
            // `level` is not used after this: the push may move it.
            stack.push_back({comments.toArray(), 0, childOpen, true});
        }
    }
    return out;
}

QList<QJsonObject> ThreadReader::options(const QJsonValue& variant) {
    QList<QJsonObject> out;
    const QJsonArray list = Json::toArray(variant);
    for (const QJsonValue& option : list) {
        if (out.size() == MAX_OPTIONS)
            break;
        if (option.isObject())
            out.append(option.toObject());
    }
    return out;
}
