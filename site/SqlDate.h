#pragma once

#include <QDateTime>
#include <QString>

// The site's one date form: SQL datetime text in UTC, "YYYY-MM-DD HH:MM:SS". The database keeps
// it, replies carry it as `sql_dt`, and the client sends it back as `sqldate`.
class SqlDate {
public:
    static QString fromSecs(qint64 secsSinceEpoch);
    static QString now();
    // The canonical text of a date the client sent back, or "" when it is no such date
    // (wrong form, impossible day, trailing junk).
    static QString normalised(const QString& text);
    // The date as the rows show it, "dd.MM.yyyy HH:mm"; the text itself when it is no date.
    static QString display(const QString& sqlDate);

private:
    static QDateTime parse(const QString& text);
};
