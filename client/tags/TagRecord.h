#pragma once

#include "core/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Reads the fields of a tag record of the `tag` reply the way the tag browser uses them, each
// with what a missing or malformed field means: no text is an empty text, a count that is no
// number is 0, a mark is set only by 1 (as a number or a text).
class TagRecord {
public:
    static qint64 id(const QJsonObject& r) { return Json::toInt(r.value(QStringLiteral("id")), 0); }
    static QString text(const QJsonObject& r) {
        return Json::toText(r.value(QStringLiteral("text")));
    }
    static qint64 cnt(const QJsonObject& r) {
        return Json::toInt(r.value(QStringLiteral("cnt")), 0);
    }
    static bool sub(const QJsonObject& r) {
        return Json::toInt(r.value(QStringLiteral("sub")), 0) == 1;
    }
    // The records of a reply's `tag`: every entry that is a record, in reply order; anything
    // else in the list has nothing a row could show.
    static QList<QJsonObject> list(const QJsonValue& tags) {
        QList<QJsonObject> records;
        for (const QJsonValue& v : Json::toArray(tags)) {
            if (v.isObject())
                records << v.toObject();
        }
        return records;
    }
};
