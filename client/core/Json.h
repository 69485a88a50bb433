#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Defensive readers for service replies. The service may send a number as a JSON number or
// as a text of decimal digits; both read as the number. Anything else (missing field, null,
// wrong type, junk text) gives the fallback, so a bad reply degrades instead of crashing.
namespace Json {

double toDouble(const QJsonValue& v, double fallback = 0);
qint64 toInt(const QJsonValue& v, qint64 fallback = 0);
// Text of a field: strings as they are, numbers in decimal, anything else the fallback.
QString toText(const QJsonValue& v, const QString& fallback = {});
QJsonObject toObject(const QJsonValue& v);
QJsonArray toArray(const QJsonValue& v);

} // namespace Json
