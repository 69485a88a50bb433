#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

// The site's SQLite database: one named connection per instance, so several sites can live in
// one process (the tests run two). open() creates the schema on an empty file and migrates an
// older one step by step (PRAGMA user_version counts the steps done).
//
// Every statement goes through run(): values are always bound, never pasted into the SQL.
class Database {
public:
    explicit Database(const QString& filePath);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the file (creating it) and brings the schema up to date. False with errorString()
    // when the file cannot be opened or a migration step fails; a failed step changes nothing.
    bool open();
    QString errorString() const { return _error; }

    // Prepares sql, binds values in order and runs it (a null QString binds as "", an invalid
    // QVariant as NULL). A failure is logged and leaves the query
    // inactive (isActive() false), so callers test that instead of a separate flag.
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const;
    // First column of the first row of run(), or fallback when there is no row or it failed.
    QVariant scalar(const QString& sql, const QVariantList& values = {},
                    const QVariant& fallback = {}) const;
    // Runs sql as run() does and hands each row to row, in order; false when it failed. For
    // statements whose rows are read at once: the statement stays prepared for the next call
    // with the same sql (as scalar()'s do), which saves SQLite most of the work of a small
    // query. row may run other statements, this same one too.
    bool forEach(const QString& sql, const QVariantList& values,
                 const std::function<void(const QSqlQuery&)>& row) const;

    bool transaction();
    bool commit();
    void rollback();

    // Small key/value store for the site's own bookkeeping (which demo parts are seeded).
    QString meta(const QString& key) const;
    bool setMeta(const QString& key, const QString& value);

    int schemaVersion() const;
    static constexpr int SCHEMA_VERSION = 7;

    QSqlDatabase connection() const;

private:
    struct Statement {
        QSqlQuery query;
        bool inUse = false;
    };
    // Kept: the kept statement for sql has run with values and is in use until release().
    // Failed: it ran and failed (logged); it must not run again. Afresh: it is in use already
    // (a row callback running it again) or cannot be kept; the caller runs sql with run().
    enum class Outcome { Kept, Failed, Afresh };
    Outcome acquire(const QString& sql, const QVariantList& values, Statement** kept) const;
    void release(Statement* statement) const;
    bool migrate();
    bool runSteps(const QStringList& statements);

    QString _path;
    QString _name;
    QString _error;
    // The SQL texts are the code's own fragments (every value is bound), so they are few; the
    // cap only keeps a mistake from growing this without end.
    static constexpr int MAX_KEPT_STATEMENTS = 128;
    mutable QHash<QString, std::shared_ptr<Statement>> _statements;
};
