#pragma once

#include "DatabaseUrl.h"

#include <QString>
#include <QStringList>

class QSqlError;

// Where SQLite and PostgreSQL differ, in one place. Everything else the site says to its
// database is the same text on both: upserts as INSERT ... ON CONFLICT, new ids by RETURNING,
// dates as SqlDate texts computed by the site, LIKE on keys the site folds itself.
struct SqlDialect {
    // Qt's driver.
    QString driver;
    // The column type of an id the database counts up itself.
    QString countedId;
    // An expression turning integer seconds since 1970 (in %1) into a SqlDate text, UTC.
    QString dateOfSeconds;
    // Starts a transaction that will write. SQLite takes the write lock at once, so that two
    // processes never both read and then find they cannot write (a deferred BEGIN would).
    QString begin;
    // Run first in a transaction that changes the schema or seeds: only one process at a time
    // does that (SQLite's write lock is that already).
    QString setupLock;
    // The schema version: made ready, read and written inside that transaction.
    QStringList prepareVersion;
    QString readVersion;
    QString writeVersion; // %1 the version, a number of ours
    // Run on every new connection.
    QStringList session;
    // Keep questions.answer_count equal to the question's answers (rows without a parent,
    // poll votes among them) through every insert, delete and move of an answer, in the
    // statement that makes it.
    QStringList answerCountTriggers;

    // How a failed statement failed: the database could not be reached at all (its server gone
    // or the connection broken), it was too busy to answer in time, or the statement itself.
    enum class Failure { Statement, Busy, Lost };
    Failure failureOf(const QSqlError& error) const;

    DatabaseUrl::Engine engine = DatabaseUrl::Engine::None;

    static const SqlDialect& of(DatabaseUrl::Engine engine);
};
