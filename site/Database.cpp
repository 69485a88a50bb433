#include "Database.h"

#include "SiteLog.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlRecord>

namespace {

QAtomicInt connectionCounter;

void bindAll(QSqlQuery& query, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        // A null QString would be bound as SQL NULL; Qt's null-versus-empty is no distinction
        // the data should carry, so texts are always texts. An invalid QVariant stays NULL.
        if (value.typeId() == QMetaType::QString && value.toString().isNull())
            query.bindValue(i, QStringLiteral(""));
        else
            query.bindValue(i, value);
    }
}

// Step 1: members, their devices, one-time login tokens, smiles, and the question and answer
// tables that the unread counts are computed from. Later steps add columns and tables.
const QStringList schemaStep1 = {
    QStringLiteral("CREATE TABLE site_meta ("
                   " key TEXT PRIMARY KEY,"
                   " value TEXT NOT NULL)"),
    QStringLiteral("CREATE TABLE members ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " lang TEXT NOT NULL DEFAULT 'ru',"
                   " email TEXT NOT NULL DEFAULT '',"
                   " sex INTEGER NOT NULL DEFAULT 0,"
                   " bd TEXT NOT NULL DEFAULT '0000-00-00',"
                   " rating INTEGER NOT NULL DEFAULT 0,"
                   " name TEXT NOT NULL DEFAULT '',"
                   " surname TEXT NOT NULL DEFAULT '',"
                   " ava TEXT NOT NULL DEFAULT '',"
                   " soc TEXT NOT NULL DEFAULT '',"
                   " created_at INTEGER NOT NULL DEFAULT 0)"),
    // The device id is the member's credential, so only its hash is kept.
    QStringLiteral("CREATE TABLE devices ("
                   " device_key TEXT PRIMARY KEY,"
                   " member_id INTEGER REFERENCES members(id) ON DELETE SET NULL,"
                   " first_seen INTEGER NOT NULL,"
                   " last_seen INTEGER NOT NULL)"),
    QStringLiteral("CREATE INDEX devices_member ON devices(member_id)"),
    // A token handed out in a login address; member_id is filled when the login page completes,
    // used_at when the device has been linked with it. Only the token's hash is kept.
    QStringLiteral("CREATE TABLE login_tokens ("
                   " token_hash TEXT PRIMARY KEY,"
                   " device_key TEXT NOT NULL,"
                   " provider TEXT NOT NULL,"
                   " created_at INTEGER NOT NULL,"
                   " expires_at INTEGER NOT NULL,"
                   " member_id INTEGER REFERENCES members(id) ON DELETE CASCADE,"
                   " used_at INTEGER)"),
    QStringLiteral("CREATE INDEX login_tokens_device ON login_tokens(device_key)"),
    QStringLiteral("CREATE INDEX login_tokens_expiry ON login_tokens(expires_at)"),
    QStringLiteral("CREATE TABLE smiles ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " symbol TEXT NOT NULL UNIQUE,"
                   " path TEXT NOT NULL,"
                   " position INTEGER NOT NULL)"),
    QStringLiteral("CREATE TABLE questions ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " member_id INTEGER NOT NULL REFERENCES members(id),"
                   " title TEXT NOT NULL DEFAULT '',"
                   " text TEXT NOT NULL DEFAULT '',"
                   " created_at INTEGER NOT NULL DEFAULT 0)"),
    QStringLiteral("CREATE INDEX questions_member ON questions(member_id)"),
    // Answers and comments share one table: a comment has the answer or comment it replies to
    // as parent_id. is_read is set once the member it is addressed to (the question's author
    // for an answer, the parent's author for a comment) has seen it.
    QStringLiteral("CREATE TABLE answers ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " question_id INTEGER NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                   " parent_id INTEGER REFERENCES answers(id) ON DELETE CASCADE,"
                   " member_id INTEGER NOT NULL REFERENCES members(id),"
                   " text TEXT NOT NULL DEFAULT '',"
                   " created_at INTEGER NOT NULL DEFAULT 0,"
                   " is_read INTEGER NOT NULL DEFAULT 0)"),
    QStringLiteral("CREATE INDEX answers_question ON answers(question_id)"),
    QStringLiteral("CREATE INDEX answers_parent ON answers(parent_id)"),
};

// Step 2: everything the question pages, feeds, polls, tags and follows work on.
//
// Dates of questions, answers, votes, follows and views are SQL datetime texts in UTC
// ("YYYY-MM-DD HH:MM:SS"): that is the form the client hands back as `sqldate`, and in this
// fixed form text order is time order. Step 1 kept integer seconds in created_at; they are
// carried over and the old column goes, so there is one date per row.
//
// Kept deliberately normalised: answer counts, vote totals and poll results are counted from
// their rows, not stored beside them. The one stored count is view_count, which also counts
// views of guests that leave no row in question_views.
const QStringList schemaStep2 = {
    QStringLiteral("ALTER TABLE questions ADD COLUMN created TEXT NOT NULL"
                   " DEFAULT '1970-01-01 00:00:00'"),
    QStringLiteral("UPDATE questions SET created = strftime('%Y-%m-%d %H:%M:%S', created_at,"
                   " 'unixepoch')"),
    QStringLiteral("ALTER TABLE questions DROP COLUMN created_at"),
    // 0 once the question is closed; closed questions make the archive.
    QStringLiteral("ALTER TABLE questions ADD COLUMN is_open INTEGER NOT NULL DEFAULT 1"),
    QStringLiteral("ALTER TABLE questions ADD COLUMN is_poll INTEGER NOT NULL DEFAULT 0"),
    QStringLiteral("ALTER TABLE questions ADD COLUMN view_count INTEGER NOT NULL DEFAULT 0"),
    QStringLiteral("CREATE INDEX questions_created ON questions(created, id)"),
    QStringLiteral("CREATE INDEX questions_member_created ON questions(member_id, created)"),

    QStringLiteral("CREATE TABLE poll_variants ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " question_id INTEGER NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                   " position INTEGER NOT NULL,"
                   " text TEXT NOT NULL)"),
    QStringLiteral("CREATE INDEX poll_variants_question ON poll_variants(question_id, position)"),

    QStringLiteral("ALTER TABLE answers ADD COLUMN created TEXT NOT NULL"
                   " DEFAULT '1970-01-01 00:00:00'"),
    QStringLiteral("UPDATE answers SET created = strftime('%Y-%m-%d %H:%M:%S', created_at,"
                   " 'unixepoch')"),
    QStringLiteral("ALTER TABLE answers DROP COLUMN created_at"),
    // The chosen best answer of its question; best_is_read tells whether its author has seen
    // that it was chosen.
    QStringLiteral("ALTER TABLE answers ADD COLUMN is_best INTEGER NOT NULL DEFAULT 0"),
    QStringLiteral("ALTER TABLE answers ADD COLUMN best_is_read INTEGER NOT NULL DEFAULT 0"),
    // A vote in a poll is the member's answer to it: a row without text that names the chosen
    // variant. So a member's answer feed shows the polls taken part in, and a poll's answer
    // count is its number of voters. Such rows are stored read: nobody is told about them.
    QStringLiteral("ALTER TABLE answers ADD COLUMN variant_id INTEGER"
                   " REFERENCES poll_variants(id) ON DELETE CASCADE"),
    QStringLiteral("CREATE INDEX answers_member_created ON answers(member_id, created)"),
    QStringLiteral("CREATE INDEX answers_variant ON answers(variant_id)"),
    QStringLiteral("CREATE UNIQUE INDEX answers_one_poll_vote ON answers(question_id, member_id)"
                   " WHERE variant_id IS NOT NULL"),

    // Votes on answers and comments, one per member; is_read as for answers, for the author.
    QStringLiteral("CREATE TABLE answer_votes ("
                   " answer_id INTEGER NOT NULL REFERENCES answers(id) ON DELETE CASCADE,"
                   " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                   " value INTEGER NOT NULL CHECK (value IN (-1, 1)),"
                   " created TEXT NOT NULL,"
                   " is_read INTEGER NOT NULL DEFAULT 0,"
                   " PRIMARY KEY (answer_id, member_id))"),
    QStringLiteral("CREATE INDEX answer_votes_member ON answer_votes(member_id)"),

    QStringLiteral("CREATE TABLE tags ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " name TEXT NOT NULL UNIQUE)"),
    QStringLiteral("CREATE TABLE question_tags ("
                   " question_id INTEGER NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                   " tag_id INTEGER NOT NULL REFERENCES tags(id) ON DELETE CASCADE,"
                   " PRIMARY KEY (question_id, tag_id))"),
    QStringLiteral("CREATE INDEX question_tags_tag ON question_tags(tag_id, question_id)"),

    // Follows. A followed question is also the member's favourite: following it (q_sub) is
    // the only way the client has to mark one.
    QStringLiteral("CREATE TABLE tag_follows ("
                   " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                   " tag_id INTEGER NOT NULL REFERENCES tags(id) ON DELETE CASCADE,"
                   " created TEXT NOT NULL,"
                   " PRIMARY KEY (member_id, tag_id))"),
    QStringLiteral("CREATE INDEX tag_follows_tag ON tag_follows(tag_id)"),
    QStringLiteral("CREATE TABLE question_follows ("
                   " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                   " question_id INTEGER NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                   " created TEXT NOT NULL,"
                   " PRIMARY KEY (member_id, question_id))"),
    QStringLiteral("CREATE INDEX question_follows_question ON question_follows(question_id)"),
    QStringLiteral("CREATE TABLE member_follows ("
                   " follower_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                   " followed_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                   " created TEXT NOT NULL,"
                   " PRIMARY KEY (follower_id, followed_id),"
                   " CHECK (follower_id <> followed_id))"),
    QStringLiteral("CREATE INDEX member_follows_followed ON member_follows(followed_id)"),

    // The last time each member viewed a question.
    QStringLiteral("CREATE TABLE question_views ("
                   " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                   " question_id INTEGER NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                   " viewed TEXT NOT NULL,"
                   " PRIMARY KEY (member_id, question_id))"),
    QStringLiteral("CREATE INDEX question_views_member ON question_views(member_id, viewed)"),

    // Photos: an upload exists before the question or answer that uses it, so both links
    // start empty. path is relative to the site's base address, like members.ava.
    QStringLiteral("CREATE TABLE photos ("
                   " id INTEGER PRIMARY KEY AUTOINCREMENT,"
                   " member_id INTEGER REFERENCES members(id) ON DELETE SET NULL,"
                   " question_id INTEGER REFERENCES questions(id) ON DELETE CASCADE,"
                   " answer_id INTEGER REFERENCES answers(id) ON DELETE CASCADE,"
                   " path TEXT NOT NULL,"
                   " position INTEGER NOT NULL DEFAULT 0,"
                   " created TEXT NOT NULL)"),
    QStringLiteral("CREATE INDEX photos_question ON photos(question_id, position)"),
    QStringLiteral("CREATE INDEX photos_answer ON photos(answer_id, position)"),
};

// Step 3: the question thread's writes rely on the database, not on checks in memory, to
// keep one best answer per question (a doubled or concurrent choice cannot make two), and
// uploads wait for the question or answer that takes them.
const QStringList schemaStep3 = {
    QStringLiteral("CREATE UNIQUE INDEX answers_one_best ON answers(question_id)"
                   " WHERE is_best = 1"),
    QStringLiteral("CREATE INDEX photos_pending ON photos(created)"
                   " WHERE question_id IS NULL AND answer_id IS NULL"),
};

// Step 4: uploads remember, by a hash, the address they came from, so one address can hold
// only so many uploads that no question or answer has taken yet.
const QStringList schemaStep4 = {
    QStringLiteral("ALTER TABLE photos ADD COLUMN uploaded_from TEXT"),
    QStringLiteral("CREATE INDEX photos_pending_from ON photos(uploaded_from)"
                   " WHERE question_id IS NULL AND answer_id IS NULL"),
};

// Step 5: what member profiles show beside the user record: a status line, a place, and when
// the member was last active (for the online mark).
const QStringList schemaStep5 = {
    QStringLiteral("ALTER TABLE members ADD COLUMN status TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE members ADD COLUMN country TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE members ADD COLUMN city TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("ALTER TABLE members ADD COLUMN last_active TEXT NOT NULL DEFAULT ''"),
    QStringLiteral("CREATE INDEX member_follows_follower ON member_follows(follower_id, created)"),
};

// Step 6: sign-in codes the operator issues for a member (only their hashes), and the failed
// tries of each device, which a device gets only so many of.
const QStringList schemaStep6 = {
    QStringLiteral("CREATE TABLE auth_codes ("
                   " code_hash TEXT PRIMARY KEY,"
                   " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                   " created_at INTEGER NOT NULL,"
                   " expires_at INTEGER NOT NULL,"
                   " used_at INTEGER)"),
    QStringLiteral("CREATE INDEX auth_codes_expiry ON auth_codes(expires_at)"),
    QStringLiteral("CREATE TABLE auth_code_failures ("
                   " device_key TEXT NOT NULL,"
                   " failed_at INTEGER NOT NULL)"),
    QStringLiteral("CREATE INDEX auth_code_failures_device ON auth_code_failures(device_key,"
                   " failed_at)"),
};

// Step 7: uploads remember, by its key, the device that sent them: only a question or an
// answer of that same device may take them.
const QStringList schemaStep7 = {
    QStringLiteral("ALTER TABLE photos ADD COLUMN uploaded_by TEXT"),
    QStringLiteral("CREATE INDEX photos_pending_by ON photos(uploaded_by)"
                   " WHERE question_id IS NULL AND answer_id IS NULL"),
};

} // namespace

Database::Database(const QString& filePath)
    : _path(filePath),
      _name(QStringLiteral("vopramo-site-%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {}

Database::~Database() {
    // Kept statements belong to the connection and go before it.
    _statements.clear();
    {
        QSqlDatabase db = QSqlDatabase::database(_name, false);
        if (db.isValid())
            db.close();
    }
    if (QSqlDatabase::contains(_name))
        QSqlDatabase::removeDatabase(_name);
}

QSqlDatabase Database::connection() const {
    return QSqlDatabase::database(_name, false);
}

bool Database::open() {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        _error = QStringLiteral("the Qt SQLite driver (QSQLITE) is not installed");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::contains(_name)
                          ? QSqlDatabase::database(_name, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _name);
    db.setDatabaseName(_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        _error = QStringLiteral("cannot open %1: %2").arg(_path, db.lastError().text());
        return false;
    }
    // Foreign keys are off by default in SQLite and are a per-connection setting.
    if (!run(QStringLiteral("PRAGMA foreign_keys = ON")).isActive()) {
        _error = QStringLiteral("cannot enable foreign keys");
        return false;
    }
    return migrate();
}

int Database::schemaVersion() const {
    return scalar(QStringLiteral("PRAGMA user_version"), {}, -1).toInt();
}

bool Database::migrate() {
    const int version = schemaVersion();
    if (version < 0) {
        _error = QStringLiteral("cannot read the schema version of %1").arg(_path);
        return false;
    }
    if (version > SCHEMA_VERSION) {
        _error = QStringLiteral("%1 was written by a newer site (schema %2, this site knows %3)")
                     .arg(_path)
                     .arg(version)
                     .arg(SCHEMA_VERSION);
        return false;
    }
    // Each step and its version bump commit together, so a crash mid-way leaves the file at
    // the previous step and the next start simply retries it.
    const QList<QStringList> steps = {schemaStep1, schemaStep2, schemaStep3, schemaStep4,
                                      schemaStep5, schemaStep6, schemaStep7};
    for (int step = version; step < SCHEMA_VERSION; ++step) {
        QStringList statements = steps.at(step);
        // PRAGMA takes no bound values; the number is ours, never outside input.
        statements << QStringLiteral("PRAGMA user_version = %1").arg(step + 1);
        if (!runSteps(statements)) {
            _error = QStringLiteral("schema step %1 failed on %2").arg(step + 1).arg(_path);
            return false;
        }
    }
    return true;
}

bool Database::runSteps(const QStringList& statements) {
    if (!transaction())
        return false;
    for (const QString& sql : statements) {
        if (!run(sql).isActive()) {
            rollback();
            return false;
        }
    }
    return commit();
}

QSqlQuery Database::run(const QString& sql, const QVariantList& values) const {
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        qCWarning(lcSite).noquote() << "SQL prepare failed:" << query.lastError().text() << sql;
        return query;
    }
    bindAll(query, values);
    if (!query.exec())
        qCWarning(lcSite).noquote() << "SQL failed:" << query.lastError().text() << sql;
    return query;
}

Database::Outcome Database::acquire(const QString& sql, const QVariantList& values,
                                    Statement** kept) const {
    auto it = _statements.find(sql);
    if (it == _statements.end()) {
        if (_statements.size() >= MAX_KEPT_STATEMENTS)
            return Outcome::Afresh;
        auto statement = std::make_shared<Statement>();
        statement->query = QSqlQuery(connection());
        statement->query.setForwardOnly(true);
        // A statement that does not prepare is not kept; run() prepares it again and says why.
        if (!statement->query.prepare(sql))
            return Outcome::Afresh;
        it = _statements.insert(sql, std::move(statement));
    }
    Statement* statement = it.value().get();
    if (statement->inUse)
        return Outcome::Afresh;
    bindAll(statement->query, values);
    if (!statement->query.exec()) {
        qCWarning(lcSite).noquote() << "SQL failed:" << statement->query.lastError().text() << sql;
        // Not kept after a failure: the next call prepares it afresh.
        _statements.erase(it);
        return Outcome::Failed;
    }
    statement->inUse = true;
    *kept = statement;
    return Outcome::Kept;
}

void Database::release(Statement* statement) const {
    // Resets the statement: a SELECT left at its last row would keep the file locked for
    // reading, and no other connection could write.
    statement->query.finish();
    statement->inUse = false;
}

QVariant Database::scalar(const QString& sql, const QVariantList& values,
                          const QVariant& fallback) const {
    Statement* kept = nullptr;
    switch (acquire(sql, values, &kept)) {
    case Outcome::Kept: {
        const QVariant value = kept->query.next() ? kept->query.value(0) : fallback;
        release(kept);
        return value;
    }
    case Outcome::Failed:
        return fallback;
    case Outcome::Afresh:
        break;
    }
    QSqlQuery query = run(sql, values);
    if (query.isActive() && query.next())
        return query.value(0);
    return fallback;
}

bool Database::forEach(const QString& sql, const QVariantList& values,
                       const std::function<void(const QSqlQuery&)>& row) const {
    Statement* kept = nullptr;
    switch (acquire(sql, values, &kept)) {
    case Outcome::Kept:
        // While its rows are read it is in use: row running the same sql gets a fresh one.
        while (kept->query.next())
            row(kept->query);
        release(kept);
        return true;
    case Outcome::Failed:
        return false;
    case Outcome::Afresh:
        break;
    }
    QSqlQuery query = run(sql, values);
    if (!query.isActive())
        return false;
    while (query.next())
        row(query);
    return true;
}

bool Database::transaction() {
    return connection().transaction();
}

bool Database::commit() {
    QSqlDatabase db = connection();
    if (db.commit())
        return true;
    qCWarning(lcSite).noquote() << "SQL commit failed:" << db.lastError().text();
    db.rollback();
    return false;
}

void Database::rollback() {
    connection().rollback();
}

QString Database::meta(const QString& key) const {
    return scalar(QStringLiteral("SELECT value FROM site_meta WHERE key = ?"), {key}).toString();
}

bool Database::setMeta(const QString& key, const QString& value) {
    return run(QStringLiteral("INSERT INTO site_meta (key, value) VALUES (?, ?)"
                              " ON CONFLICT(key) DO UPDATE SET value = excluded.value"),
               {key, value})
        .isActive();
}
