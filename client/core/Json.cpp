#include "Json.h"

#include <cmath>

namespace Json {

double toDouble(const QJsonValue& v, double fallback) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        return std::isfinite(d) ? d : fallback;
    }
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok && std::isfinite(d) ? d : fallback;
    }
    return fallback;
}

qint64 toInt(const QJsonValue& v, qint64 fallback) {
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Out-of-range doubles would be undefined behaviour when converted.
        if (!std::isfinite(d) || d > 9.0e18 || d < -9.0e18)
            return fallback;
        return static_cast<qint64>(d);
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        // NaN marks junk text, which the finite check then turns into the caller's fallback.
        const double d = toDouble(v, std::nan(""));
        if (std::isfinite(d) && d < 9.0e18 && d > -9.0e18)
            return static_cast<qint64>(d);
    }
    return fallback;
}

QString toText(const QJsonValue& v, const QString& fallback) {
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole values in this range convert exactly, so 5.0 reads "5".
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d);
    }
    return fallback;
}

QJsonObject toObject(const QJsonValue& v) {
    return v.isObject() ? v.toObject() : QJsonObject();
}

QJsonArray toArray(const QJsonValue& v) {
    return v.isArray() ? v.toArray() : QJsonArray();
}

} // namespace Json
