#pragma once

#include <QJsonObject>
#include <QJsonValue>

// A member record as the service sends it (`user` of first and of sign-in), kept whole in
// AppInfo but never larger than the client can use: it is a flat record, so values that are
// lists or records are left out, texts are cut (InputLimits: names to MAX_NAME_CHARS, others
// to MAX_FIELD_CHARS) and a picture address longer than MAX_ADDRESS_CHARS is dropped; at most
// InputLimits::MAX_RECORD_FIELDS fields are kept. Anything but a record reads as an empty one.
class UserRecord {
public:
    static QJsonObject read(const QJsonValue& user);
};
