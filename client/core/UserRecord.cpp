/*
 * Copies a member record field by field into a new object, filtering by value type and bounding
 * texts by key.
 */
#include "UserRecord.h"

#include "InputLimits.h"

QJsonObject UserRecord::read(const QJsonValue& user) {
    QJsonObject out;
    if (!user.isObject())
        return out;
    const QJsonObject in = user.toObject();
    for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
        // Counts kept fields only, so skipped ones use up no room.
        if (out.size() >= InputLimits::MAX_RECORD_FIELDS)
            break;
        const QString key = it.key();
        const QJsonValue v = it.value();
        if (key.size() > InputLimits::MAX_NAME_CHARS || v.isArray() || v.isObject())
            continue;
        // Numbers, booleans and nulls are small already and pass unchanged.
        if (!v.isString()) {
            out.insert(key, v);
            continue;
        }
        const QString text = v.toString();
        // A cut address would point elsewhere, so one that is too long leaves the key with an
        // empty text.
        if (key == QLatin1String("ava"))
            out.insert(key, InputLimits::within(text, InputLimits::MAX_ADDRESS_CHARS));
        else if (key == QLatin1String("name") || key == QLatin1String("surname"))
            out.insert(key, InputLimits::cut(text, InputLimits::MAX_NAME_CHARS));
        else
            out.insert(key, InputLimits::cut(text, InputLimits::MAX_FIELD_CHARS));
    }
    return out;
}
