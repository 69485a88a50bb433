#include "SqlDate.h"

#include <QTimeZone>

namespace {

const QString sqlFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

QDateTime SqlDate::parse(const QString& text) {
    // Day and time are read apart and put together in UTC: read as one local date-time, a
    // time that falls into a daylight-saving gap of the machine's zone would be moved.
    if (text.size() != 19 || text.at(10) != u' ')
        return {};
    const QDate day = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    if (!day.isValid() || !time.isValid())
        return {};
    return QDateTime(day, time, QTimeZone::utc());
}

QString SqlDate::fromSecs(qint64 secsSinceEpoch) {
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, QTimeZone::utc()).toString(sqlFormat);
}

QString SqlDate::now() {
    return fromSecs(QDateTime::currentSecsSinceEpoch());
}

QString SqlDate::normalised(const QString& text) {
    const QDateTime date = parse(text.trimmed());
    return date.isValid() ? date.toString(sqlFormat) : QString();
}

QString SqlDate::display(const QString& sqlDate) {
    const QDateTime date = parse(sqlDate);
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : sqlDate;
}
