#pragma once

#include <QString>
#include <optional>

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
    struct Fields {
        int year, month, day, hour, minute, second;
    };
    // Every row of every feed shows a date, so this is read by hand: Qt's format parser costs
    // more than the rest of a row together.
    static std::optional<Fields> parse(const QString& text);
};
