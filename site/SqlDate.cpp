/*
 * Converts between epoch seconds, stored date text and the form shown to readers. Text is split
 * into numeric fields by parse(), which checks both shape and calendar, and is then written out
 * again digit by digit. normalised() and display() share that path but differ on bad input: one
 * gives an empty string, the other returns the text unchanged.
 */
#include "SqlDate.h"

#include <QDateTime>
#include <QTimeZone>

namespace {

const QString sqlFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The number of `count` ASCII digits at `at`, or -1 when any of them is something else.
int digits(const QString& text, qsizetype at, int count) {
    int n = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

void appendPadded(QString& out, int n, int width) {
    // Filled from the right, so 7 at width 2 gives "07". The buffer limits width to 4.
    QChar buffer[4];
    for (int i = width - 1; i >= 0; --i, n /= 10)
        buffer[i] = QChar(u'0' + n % 10);
    out.append(buffer, width);
}

} // namespace

std::optional<SqlDate::Fields> SqlDate::parse(const QString& text) {
    // The length is tested first, which keeps every at() here and in digits() within the text.
    if (text.size() != 19 || text.at(4) != u'-' || text.at(7) != u'-' || text.at(10) != u' ' ||
        text.at(13) != u':' || text.at(16) != u':')
        return std::nullopt;
    const Fields f{digits(text, 0, 4),  digits(text, 5, 2),  digits(text, 8, 2),
                   digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2)};
    // A field that is not all digits reads as -1; a negative year would be a valid one BC.
    if (f.year < 0 || !QDate::isValid(f.year, f.month, f.day) ||
        !QTime::isValid(f.hour, f.minute, f.second))
        return std::nullopt;
    return f;
}

QString SqlDate::fromSecs(qint64 secsSinceEpoch) {
    // UTC is named explicitly; otherwise the machine's time zone would shift the stored text.
    return QDateTime::fromSecsSinceEpoch(secsSinceEpoch, QTimeZone::utc()).toString(sqlFormat);
}

QString SqlDate::now() {
    return fromSecs(QDateTime::currentSecsSinceEpoch());
}

QString SqlDate::normalised(const QString& text) {
    // Blanks around the date are dropped before the strict length check, while "2023-02-29
    // 10:00:00" fails as an impossible day.
    const std::optional<Fields> f = parse(text.trimmed());
    if (!f)
        return QString();
    QString out;
    out.reserve(19);
    appendPadded(out, f->year, 4);
    out += u'-';
    appendPadded(out, f->month, 2);
    out += u'-';
    appendPadded(out, f->day, 2);
    out += u' ';
    appendPadded(out, f->hour, 2);
    out += u':';
    appendPadded(out, f->minute, 2);
    out += u':';
    appendPadded(out, f->second, 2);
    return out;
}

QString SqlDate::display(const QString& sqlDate) {
    const std::optional<Fields> f = parse(sqlDate);
    if (!f)
        return sqlDate;
    QString out;
    out.reserve(16);
    appendPadded(out, f->day, 2);
    out += u'.';
    appendPadded(out, f->month, 2);
    out += u'.';
    appendPadded(out, f->year, 4);
    out += u' ';
    appendPadded(out, f->hour, 2);
    out += u':';
    appendPadded(out, f->minute, 2);
    return out;
}
