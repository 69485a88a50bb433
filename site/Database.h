#pragma once

#include "DatabaseUrl.h"
#include "SqlDialect.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

// The site's database, SQLite or PostgreSQL through Qt SQL: one named connection per instance,
// so several sites can live in one process (the tests run two). open() creates the schema on
// an empty database and migrates an older one step by step, each step in a transaction of its
// own that only one process at a time runs.
//
// Every statement goes through run(): values are always bound, never pasted into the SQL. The
// same statements run on both engines; SqlDialect holds the few places they differ.
//
// A database that cannot be reached (its server stopped, the connection broken, a file locked
// past the busy timeout) makes statements fail without a log line each: one line says so when
// it starts and one when it is over, and unavailableInRequest() tells the service to answer
// with an error. A lost connection is opened again on the next statement, at most once a
// request (see beginRequest()), so the site serves again as soon as the server is back.
class Database {
public:
    struct Settings {
        // How long SQLite waits for another process's lock before a statement fails.
        int busyTimeoutMs = 5000;
        // Several processes share the SQLite file: it is put in WAL mode, so that readers and
        // the one writer do not wait for each other.
        bool sharedFile = false;
    };

    // An SQLite file.
    explicit Database(const QString& filePath);
    explicit Database(const DatabaseUrl& url, const Settings& settings);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the database (creating an SQLite file) and brings the schema up to date. False
    // with errorString() when it cannot be opened or a migration step fails; a failed step
    // changes nothing.
    bool open();
    QString errorString() const { return _error; }
    const DatabaseUrl& url() const { return _url; }
    const SqlDialect& dialect() const { return _dialect; }

    // Prepares sql, binds values in order and runs it (a null QString binds as "", an invalid
    // QVariant as NULL). A failure is logged and leaves the query
    // inactive (isActive() false), so callers test that instead of a separate flag.
    QSqlQuery run(const QString& sql, const QVariantList& values = {}) const;
    // First column of the first row of run(), or fallback when there is no row or it failed.
    QVariant scalar(const QString& sql, const QVariantList& values = {},
                    const QVariant& fallback = {}) const;
    // Runs sql as run() does and hands each row to row, in order; false when it failed. For
    // statements whose rows are read at once: the statement stays prepared for the next call
    // with the same sql (as scalar()'s do), which saves the database most of the work of a
    // small query. row may run other statements, this same one too.
    bool forEach(const QString& sql, const QVariantList& values,
                 const std::function<void(const QSqlQuery&)>& row) const;
    // Runs a statement that changes rows (INSERT, UPDATE, DELETE) as run() does, kept prepared
    // like forEach()'s: the number of rows it changed, -1 when it failed.
    qint64 change(const QString& sql, const QVariantList& values = {}) const;

    // A transaction for writes. False when one is open already (they do not nest: the inner
    // one's commit would end the outer one on PostgreSQL) or it cannot begin.
    bool transaction();
    // The same, holding the site's setup lock: for schema steps and demo seeding, which a
    // second process starting at the same moment must wait for and then find done.
    bool setupTransaction();
    bool commit();
    void rollback();
    bool inTransaction() const { return _inTransaction; }

    // A service request begins: forgets the last one's unavailability and allows one attempt
    // to open a lost connection again.
    void beginRequest();
    // Whether a statement since beginRequest() failed because the database was unreachable or
    // too busy, so that the request's reply says nothing true.
    bool unavailableInRequest() const { return _unavailableInRequest; }

    // Small key/value store for the site's own bookkeeping (which demo parts are seeded).
    QString meta(const QString& key) const;
    bool setMeta(const QString& key, const QString& value);

    int schemaVersion() const;
    static constexpr int SCHEMA_VERSION = 9;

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
    // Runs a statement of ours that takes no values and gives no rows, unprepared: BEGIN,
    // PRAGMA and the schema's statements are none that PostgreSQL's PREPARE takes.
    bool exec(const QString& sql) const;
    // (Re)opens the named connection; dropConnection() removes it, kept statements and all.
    bool connectNow();
    void dropConnection();
    bool startSession();
    bool migrate();
    // Whether statements may be sent: true unless the connection is lost and could not be
    // opened again.
    bool ready() const;
    // Logs a failed statement, or notes the database unreachable; true when the statement may
    // run once more because the connection has just been opened again.
    bool failed(const QSqlError& error, const QString& sql) const;
    void noteUnavailable(const QString& why) const;

    DatabaseUrl _url;
    Settings _settings;
    const SqlDialect& _dialect;
    QString _name;
    QString _error;
    bool _forwardOnly = true;
    bool _inTransaction = false;
    bool _opened = false;
    // State of reachability, changed from const statement calls.
    mutable bool _lost = false;
    mutable bool _outage = false;
    mutable bool _unavailableInRequest = false;
    mutable bool _reconnectTried = false;
    // The SQL texts are the code's own fragments (every value is bound), so they are few; the
    // cap only keeps a mistake from growing this without end.
    static constexpr int MAX_KEPT_STATEMENTS = 128;
    mutable QHash<QString, std::shared_ptr<Statement>> _statements;
};
