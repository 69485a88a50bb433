#include "Database.h"

#include "SearchText.h"
#include "SiteLog.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlRecord>
#include <tuple>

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
QStringList schemaStep1(const SqlDialect& d) {
    return {
        QStringLiteral("CREATE TABLE site_meta ("
                       " key TEXT PRIMARY KEY,"
                       " value TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE members ("
                       " id ") +
            d.countedId +
            QStringLiteral(","
                           " lang TEXT NOT NULL DEFAULT 'ru',"
                           " email TEXT NOT NULL DEFAULT '',"
                           " sex INTEGER NOT NULL DEFAULT 0,"
                           " bd TEXT NOT NULL DEFAULT '0000-00-00',"
                           " rating INTEGER NOT NULL DEFAULT 0,"
                           " name TEXT NOT NULL DEFAULT '',"
                           " surname TEXT NOT NULL DEFAULT '',"
                           " ava TEXT NOT NULL DEFAULT '',"
                           " soc TEXT NOT NULL DEFAULT '',"
                           " created_at BIGINT NOT NULL DEFAULT 0)"),
        // The device id is the member's credential, so only its hash is kept.
        QStringLiteral("CREATE TABLE devices ("
                       " device_key TEXT PRIMARY KEY,"
                       " member_id BIGINT REFERENCES members(id) ON DELETE SET NULL,"
                       " first_seen BIGINT NOT NULL,"
                       " last_seen BIGINT NOT NULL)"),
        QStringLiteral("CREATE INDEX devices_member ON devices(member_id)"),
        // A token handed out in a login address; member_id is filled when the login page completes,
        // used_at when the device has been linked with it. Only the token's hash is kept.
        QStringLiteral("CREATE TABLE login_tokens ("
                       " token_hash TEXT PRIMARY KEY,"
                       " device_key TEXT NOT NULL,"
                       " provider TEXT NOT NULL,"
                       " created_at BIGINT NOT NULL,"
                       " expires_at BIGINT NOT NULL,"
                       " member_id BIGINT REFERENCES members(id) ON DELETE CASCADE,"
                       " used_at BIGINT)"),
        QStringLiteral("CREATE INDEX login_tokens_device ON login_tokens(device_key)"),
        QStringLiteral("CREATE INDEX login_tokens_expiry ON login_tokens(expires_at)"),
        QStringLiteral("CREATE TABLE smiles ("
                       " id ") +
            d.countedId +
            QStringLiteral(","
                           " symbol TEXT NOT NULL UNIQUE,"
                           " path TEXT NOT NULL,"
                           " position INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE questions ("
                       " id ") +
            d.countedId +
            QStringLiteral(","
                           " member_id BIGINT NOT NULL REFERENCES members(id),"
                           " title TEXT NOT NULL DEFAULT '',"
                           " text TEXT NOT NULL DEFAULT '',"
                           " created_at BIGINT NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX questions_member ON questions(member_id)"),
        // Answers and comments share one table: a comment has the answer or comment it replies to
        // as parent_id. is_read is set once the member it is addressed to (the question's author
        // for an answer, the parent's author for a comment) has seen it.
        QStringLiteral("CREATE TABLE answers ("
                       " id ") +
            d.countedId +
            QStringLiteral(
                ","
                " question_id BIGINT NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                " parent_id BIGINT REFERENCES answers(id) ON DELETE CASCADE,"
                " member_id BIGINT NOT NULL REFERENCES members(id),"
                " text TEXT NOT NULL DEFAULT '',"
                " created_at BIGINT NOT NULL DEFAULT 0,"
                " is_read INTEGER NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE INDEX answers_question ON answers(question_id)"),
        QStringLiteral("CREATE INDEX answers_parent ON answers(parent_id)"),
    };
}

// Step 2: everything the question pages, feeds, polls, tags and follows work on.
//
// Dates of questions, answers, votes, follows and views are SQL datetime texts in UTC
// ("YYYY-MM-DD HH:MM:SS"): that is the form the client hands back as `sqldate`, and in this
// fixed form text order is time order. Step 1 kept integer seconds in created_at; they are
// carried over and the old column goes, so there is one date per row.
//
// Kept deliberately normalised: answer counts, vote totals and poll results are counted from
// their rows, not stored beside them. The one stored count is view_count, which also counts
// views of guests that leave no row in question_views. (Step 9 keeps the answer counts
// beside their questions, by triggers.)
QStringList schemaStep2(const SqlDialect& d) {
    return {
        QStringLiteral("ALTER TABLE questions ADD COLUMN created TEXT NOT NULL"
                       " DEFAULT '1970-01-01 00:00:00'"),
        QStringLiteral("UPDATE questions SET created = ") +
            d.dateOfSeconds.arg(QStringLiteral("created_at")),
        QStringLiteral("ALTER TABLE questions DROP COLUMN created_at"),
        // 0 once the question is closed; closed questions make the archive.
        QStringLiteral("ALTER TABLE questions ADD COLUMN is_open INTEGER NOT NULL DEFAULT 1"),
        QStringLiteral("ALTER TABLE questions ADD COLUMN is_poll INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE questions ADD COLUMN view_count INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("CREATE INDEX questions_created ON questions(created, id)"),
        QStringLiteral("CREATE INDEX questions_member_created ON questions(member_id, created)"),

        QStringLiteral("CREATE TABLE poll_variants ("
                       " id ") +
            d.countedId +
            QStringLiteral(
                ","
                " question_id BIGINT NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                " position INTEGER NOT NULL,"
                " text TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE INDEX poll_variants_question ON poll_variants(question_id, position)"),

        QStringLiteral("ALTER TABLE answers ADD COLUMN created TEXT NOT NULL"
                       " DEFAULT '1970-01-01 00:00:00'"),
        QStringLiteral("UPDATE answers SET created = ") +
            d.dateOfSeconds.arg(QStringLiteral("created_at")),
        QStringLiteral("ALTER TABLE answers DROP COLUMN created_at"),
        // The chosen best answer of its question; best_is_read tells whether its author has seen
        // that it was chosen.
        QStringLiteral("ALTER TABLE answers ADD COLUMN is_best INTEGER NOT NULL DEFAULT 0"),
        QStringLiteral("ALTER TABLE answers ADD COLUMN best_is_read INTEGER NOT NULL DEFAULT 0"),
        // A vote in a poll is the member's answer to it: a row without text that names the chosen
        // variant. So a member's answer feed shows the polls taken part in, and a poll's answer
        // count is its number of voters. Such rows are stored read: nobody is told about them.
        QStringLiteral("ALTER TABLE answers ADD COLUMN variant_id BIGINT"
                       " REFERENCES poll_variants(id) ON DELETE CASCADE"),
        QStringLiteral("CREATE INDEX answers_member_created ON answers(member_id, created)"),
        QStringLiteral("CREATE INDEX answers_variant ON answers(variant_id)"),
        QStringLiteral(
            "CREATE UNIQUE INDEX answers_one_poll_vote ON answers(question_id, member_id)"
            " WHERE variant_id IS NOT NULL"),

        // Votes on answers and comments, one per member; is_read as for answers, for the author.
        QStringLiteral("CREATE TABLE answer_votes ("
                       " answer_id BIGINT NOT NULL REFERENCES answers(id) ON DELETE CASCADE,"
                       " member_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                       " value INTEGER NOT NULL CHECK (value IN (-1, 1)),"
                       " created TEXT NOT NULL,"
                       " is_read INTEGER NOT NULL DEFAULT 0,"
                       " PRIMARY KEY (answer_id, member_id))"),
        QStringLiteral("CREATE INDEX answer_votes_member ON answer_votes(member_id)"),

        QStringLiteral("CREATE TABLE tags ("
                       " id ") +
            d.countedId +
            QStringLiteral(","
                           " name TEXT NOT NULL UNIQUE)"),
        QStringLiteral("CREATE TABLE question_tags ("
                       " question_id BIGINT NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                       " tag_id BIGINT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,"
                       " PRIMARY KEY (question_id, tag_id))"),
        QStringLiteral("CREATE INDEX question_tags_tag ON question_tags(tag_id, question_id)"),

        // Follows. A followed question is also the member's favourite: following it (q_sub) is
        // the only way the client has to mark one.
        QStringLiteral("CREATE TABLE tag_follows ("
                       " member_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                       " tag_id BIGINT NOT NULL REFERENCES tags(id) ON DELETE CASCADE,"
                       " created TEXT NOT NULL,"
                       " PRIMARY KEY (member_id, tag_id))"),
        QStringLiteral("CREATE INDEX tag_follows_tag ON tag_follows(tag_id)"),
        QStringLiteral("CREATE TABLE question_follows ("
                       " member_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                       " question_id BIGINT NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                       " created TEXT NOT NULL,"
                       " PRIMARY KEY (member_id, question_id))"),
        QStringLiteral("CREATE INDEX question_follows_question ON question_follows(question_id)"),
        QStringLiteral("CREATE TABLE member_follows ("
                       " follower_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                       " followed_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                       " created TEXT NOT NULL,"
                       " PRIMARY KEY (follower_id, followed_id),"
                       " CHECK (follower_id <> followed_id))"),
        QStringLiteral("CREATE INDEX member_follows_followed ON member_follows(followed_id)"),

        // The last time each member viewed a question.
        QStringLiteral("CREATE TABLE question_views ("
                       " member_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                       " question_id BIGINT NOT NULL REFERENCES questions(id) ON DELETE CASCADE,"
                       " viewed TEXT NOT NULL,"
                       " PRIMARY KEY (member_id, question_id))"),
        QStringLiteral("CREATE INDEX question_views_member ON question_views(member_id, viewed)"),

        // Photos: an upload exists before the question or answer that uses it, so both links
        // start empty. path is relative to the site's base address, like members.ava.
        QStringLiteral("CREATE TABLE photos ("
                       " id ") +
            d.countedId +
            QStringLiteral(","
                           " member_id BIGINT REFERENCES members(id) ON DELETE SET NULL,"
                           " question_id BIGINT REFERENCES questions(id) ON DELETE CASCADE,"
                           " answer_id BIGINT REFERENCES answers(id) ON DELETE CASCADE,"
                           " path TEXT NOT NULL,"
                           " position INTEGER NOT NULL DEFAULT 0,"
                           " created TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX photos_question ON photos(question_id, position)"),
        QStringLiteral("CREATE INDEX photos_answer ON photos(answer_id, position)"),
    };
}

// Step 3: the question thread's writes rely on the database, not on checks in memory, to
// keep one best answer per question (a doubled or concurrent choice cannot make two), and
// uploads wait for the question or answer that takes them.
QStringList schemaStep3() {
    return {
        QStringLiteral("CREATE UNIQUE INDEX answers_one_best ON answers(question_id)"
                       " WHERE is_best = 1"),
        QStringLiteral("CREATE INDEX photos_pending ON photos(created)"
                       " WHERE question_id IS NULL AND answer_id IS NULL"),
    };
}

// Step 4: uploads remember, by a hash, the address they came from, so one address can hold
// only so many uploads that no question or answer has taken yet.
QStringList schemaStep4() {
    return {
        QStringLiteral("ALTER TABLE photos ADD COLUMN uploaded_from TEXT"),
        QStringLiteral("CREATE INDEX photos_pending_from ON photos(uploaded_from)"
                       " WHERE question_id IS NULL AND answer_id IS NULL"),
    };
}

// Step 5: what member profiles show beside the user record: a status line, a place, and when
// the member was last active (for the online mark).
QStringList schemaStep5() {
    return {
        QStringLiteral("ALTER TABLE members ADD COLUMN status TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE members ADD COLUMN country TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE members ADD COLUMN city TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE members ADD COLUMN last_active TEXT NOT NULL DEFAULT ''"),
        QStringLiteral(
            "CREATE INDEX member_follows_follower ON member_follows(follower_id, created)"),
    };
}

// Step 6: sign-in codes the operator issues for a member (only their hashes), and the failed
// tries of each device, which a device gets only so many of.
QStringList schemaStep6() {
    return {
        QStringLiteral("CREATE TABLE auth_codes ("
                       " code_hash TEXT PRIMARY KEY,"
                       " member_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                       " created_at BIGINT NOT NULL,"
                       " expires_at BIGINT NOT NULL,"
                       " used_at BIGINT)"),
        QStringLiteral("CREATE INDEX auth_codes_expiry ON auth_codes(expires_at)"),
        QStringLiteral("CREATE TABLE auth_code_failures ("
                       " device_key TEXT NOT NULL,"
                       " failed_at BIGINT NOT NULL)"),
        QStringLiteral("CREATE INDEX auth_code_failures_device ON auth_code_failures(device_key,"
                       " failed_at)"),
    };
}

// Step 7: uploads remember, by its key, the device that sent them: only a question or an
// answer of that same device may take them.
QStringList schemaStep7() {
    return {
        QStringLiteral("ALTER TABLE photos ADD COLUMN uploaded_by TEXT"),
        QStringLiteral("CREATE INDEX photos_pending_by ON photos(uploaded_by)"
                       " WHERE question_id IS NULL AND answer_id IS NULL"),
    };
}

// Step 8: what search compares, the title and text folded to one case (SearchText), filled
// in for the questions there are; and an index for the answer counts of the feeds.
QStringList schemaStep8() {
    return {
        QStringLiteral("ALTER TABLE questions ADD COLUMN search_title TEXT NOT NULL DEFAULT ''"),
        QStringLiteral("ALTER TABLE questions ADD COLUMN search_text TEXT NOT NULL DEFAULT ''"),
        // Every feed row counts its question's answers: from this index alone, without
        // reading the answers themselves.
        QStringLiteral("CREATE INDEX answers_question_parent ON answers(question_id, parent_id)"),
    };
}

// Step 9: each question's answer count, kept beside it. The feeds show it on every row, and
// counted from the rows it cost a feed page more the more answers its questions had (and
// more yet while new answers wait for PostgreSQL's vacuum). Triggers keep it, in the
// statement that adds, deletes or moves an answer: no writer can forget it, and two that
// write at once each count theirs.
QStringList schemaStep9(const SqlDialect& d) {
    return QStringList{
               QStringLiteral(
                   "ALTER TABLE questions ADD COLUMN answer_count INTEGER NOT NULL DEFAULT 0"),
               QStringLiteral("UPDATE questions SET answer_count = (SELECT COUNT(*) FROM answers n"
                              " WHERE n.question_id = questions.id AND n.parent_id IS NULL)"),
           } +
           d.answerCountTriggers;
}

bool fillSearchKeys(Database& db) {
    QList<std::tuple<qint64, QString, QString>> keys;
    QSqlQuery all = db.run(QStringLiteral("SELECT id, title, text FROM questions"));
    if (!all.isActive())
        return false;
    while (all.next())
        keys.append({all.value(0).toLongLong(), SearchText::key(all.value(1).toString()),
                     SearchText::key(all.value(2).toString())});
    for (const auto& [id, title, text] : keys) {
        if (!db.run(QStringLiteral("UPDATE questions SET search_title = ?, search_text = ?"
                                   " WHERE id = ?"),
                    {title, text, id})
                 .isActive())
            return false;
    }
    return true;
}

struct SchemaStep {
    QStringList statements;
    // Work of the step beyond its statements, in the same transaction.
    std::function<bool(Database&)> fill;
};

QList<SchemaStep> schemaSteps(const SqlDialect& d) {
    return {{schemaStep1(d), {}}, {schemaStep2(d), {}},
            {schemaStep3(), {}},  {schemaStep4(), {}},
            {schemaStep5(), {}},  {schemaStep6(), {}},
            {schemaStep7(), {}},  {schemaStep8(), fillSearchKeys},
            {schemaStep9(d), {}}};
}

} // namespace

Database::Database(const QString& filePath) : Database(DatabaseUrl::sqlite(filePath), Settings{}) {}

Database::Database(const DatabaseUrl& url, const Settings& settings)
    : _url(url), _settings(settings), _dialect(SqlDialect::of(url.engine())),
      _name(QStringLiteral("vopramo-site-%1").arg(connectionCounter.fetchAndAddRelaxed(1))),
      // SQLite steps through rows as they are read. Qt reads a forward-only PostgreSQL result
      // row by row from the server, and a second statement while one is read would lose the
      // rest of its rows: there the whole result comes at once, and code may run statements
      // while it reads rows, on both.
      _forwardOnly(url.engine() == DatabaseUrl::Engine::SQLite) {}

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
    if (!_url.isValid()) {
        _error = _url.error().isEmpty() ? QStringLiteral("no database given") : _url.error();
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(_dialect.driver)) {
        _error = QStringLiteral("the Qt SQL driver %1 is not installed (Debian: %2)")
                     .arg(_dialect.driver, _url.engine() == DatabaseUrl::Engine::SQLite
                                               ? QStringLiteral("libqt6sql6-sqlite")
                                               : QStringLiteral("libqt6sql6-psql"));
        return false;
    }
    if (!connectNow()) {
        // The driver's text names host and user at most; the address is given without its
        // password.
        _error =
            QStringLiteral("cannot open %1: %2").arg(_url.text(), connection().lastError().text());
        return false;
    }
    if (_settings.sharedFile && _url.engine() == DatabaseUrl::Engine::SQLite &&
        scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString().toLower() != u"wal") {
        _error = QStringLiteral("cannot put %1 in WAL mode for several processes").arg(_url.text());
        return false;
    }
    _opened = true;
    return migrate();
}

bool Database::startSession() {
    for (const QString& sql : _dialect.session) {
        QSqlQuery query(connection());
        if (!query.exec(sql))
            return false;
    }
    return true;
}

bool Database::connectNow() {
    dropConnection();
    QSqlDatabase db = QSqlDatabase::addDatabase(_dialect.driver, _name);
    db.setDatabaseName(_url.databaseName());
    if (_url.engine() == DatabaseUrl::Engine::SQLite) {
        db.setConnectOptions(
            QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(0, _settings.busyTimeoutMs)));
    } else {
        db.setHostName(_url.host());
        db.setPort(_url.port());
        db.setUserName(_url.user());
        db.setPassword(_url.password());
        db.setConnectOptions(_url.connectOptions());
    }
    return db.open() && startSession();
}

void Database::dropConnection() {
    // The connection goes first and takes its driver along: statements that outlive it then
    // have nothing to free on the server (which, gone, would only make each say so).
    if (QSqlDatabase::contains(_name))
        QSqlDatabase::removeDatabase(_name);
    _statements.clear();
}

int Database::schemaVersion() const {
    if (_url.engine() == DatabaseUrl::Engine::PostgreSQL &&
        scalar(QStringLiteral("SELECT to_regclass('site_schema') IS NOT NULL"), {}, false)
                .toBool() == false)
        return 0;
    return scalar(_dialect.readVersion, {}, -1).toInt();
}

bool Database::migrate() {
    // Each step and its version commit together, under the setup lock: a process killed
    // mid-way leaves the previous step (the next start does this one again), and of two
    // processes starting at once the second finds the step done.
    const QList<SchemaStep> steps = schemaSteps(_dialect);
    for (;;) {
        if (!setupTransaction()) {
            _error = QStringLiteral("cannot begin a schema step on %1").arg(_url.text());
            return false;
        }
        bool ok = true;
        for (const QString& sql : _dialect.prepareVersion)
            ok = ok && exec(sql);
        const int version = ok ? scalar(_dialect.readVersion, {}, -1).toInt() : -1;
        if (version < 0) {
            rollback();
            _error = QStringLiteral("cannot read the schema version of %1").arg(_url.text());
            return false;
        }
        if (version > SCHEMA_VERSION) {
            rollback();
            _error =
                QStringLiteral("%1 was written by a newer site (schema %2, this site knows %3)")
                    .arg(_url.text())
                    .arg(version)
                    .arg(SCHEMA_VERSION);
            return false;
        }
        if (version == SCHEMA_VERSION)
            return commit();
        const SchemaStep& step = steps.at(version);
        for (const QString& sql : step.statements) {
            if (!exec(sql)) {
                ok = false;
                break;
            }
        }
        ok = ok && (!step.fill || step.fill(*this));
        // The version is a number of ours, never outside input; PRAGMA takes no bound values.
        ok = ok && exec(_dialect.writeVersion.arg(version + 1));
        if (!ok || !commit()) {
            rollback();
            _error =
                QStringLiteral("schema step %1 failed on %2").arg(version + 1).arg(_url.text());
            return false;
        }
    }
}

bool Database::ready() const {
    if (!_lost)
        return true;
    if (_reconnectTried)
        return false;
    _reconnectTried = true;
    if (!const_cast<Database*>(this)->connectNow())
        return false;
    _lost = false;
    qCInfo(lcSite).noquote() << "database" << _url.text() << "reachable again";
    return true;
}

void Database::noteUnavailable(const QString& why) const {
    _unavailableInRequest = true;
    if (_outage)
        return;
    _outage = true;
    qCWarning(lcSite).noquote() << "database" << _url.text()
                                << "unavailable, requests are answered with an error until it is"
                                   " back:"
                                << why.simplified();
}

bool Database::failed(const QSqlError& error, const QString& sql) const {
    switch (_dialect.failureOf(error)) {
    case SqlDialect::Failure::Statement:
        qCWarning(lcSite).noquote() << "SQL failed:" << error.text() << sql;
        return false;
    case SqlDialect::Failure::Busy:
        noteUnavailable(error.text());
        return false;
    case SqlDialect::Failure::Lost:
        break;
    }
    // The connection's prepared statements died with it.
    const_cast<Database*>(this)->dropConnection();
    _lost = true;
    // Outside a transaction nothing else depended on the connection: opened again at once, the
    // statement runs once more, and a server that restarted since the last request costs no
    // request an error. Inside one, the transaction is gone and so is this request.
    if (!_inTransaction && !_reconnectTried && ready())
        return true;
    noteUnavailable(error.text());
    return false;
}

void Database::beginRequest() {
    if (_outage && !_unavailableInRequest && !_lost) {
        // The last request went through: the outage is over.
        _outage = false;
    }
    _unavailableInRequest = false;
    _reconnectTried = false;
}

QSqlQuery Database::run(const QString& sql, const QVariantList& values) const {
    for (int attempt = 0;; ++attempt) {
        if (!ready()) {
            _unavailableInRequest = true;
            return QSqlQuery(connection());
        }
        QSqlQuery query(connection());
        query.setForwardOnly(_forwardOnly);
        if (!query.prepare(sql)) {
            if (attempt == 0 && failed(query.lastError(), sql))
                continue;
            return query;
        }
        bindAll(query, values);
        if (query.exec())
            return query;
        if (attempt == 0 && failed(query.lastError(), sql))
            continue;
        return query;
    }
}

Database::Outcome Database::acquire(const QString& sql, const QVariantList& values,
                                    Statement** kept) const {
    if (_lost)
        return Outcome::Afresh;
    auto it = _statements.find(sql);
    if (it == _statements.end()) {
        if (_statements.size() >= MAX_KEPT_STATEMENTS)
            return Outcome::Afresh;
        auto statement = std::make_shared<Statement>();
        statement->query = QSqlQuery(connection());
        statement->query.setForwardOnly(_forwardOnly);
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
        const QSqlError error = statement->query.lastError();
        // A lost connection is opened again and the statement run once more, afresh (the kept
        // statements went with the connection).
        const bool again = failed(error, sql);
        // Not kept after a failure: the next call prepares it afresh.
        _statements.remove(sql);
        return again ? Outcome::Afresh : Outcome::Failed;
    }
    statement->inUse = true;
    *kept = statement;
    return Outcome::Kept;
}

void Database::release(Statement* statement) const {
    // Resets the statement: a SELECT left at its last row would keep an SQLite file locked for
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

qint64 Database::change(const QString& sql, const QVariantList& values) const {
    Statement* kept = nullptr;
    switch (acquire(sql, values, &kept)) {
    case Outcome::Kept: {
        const qint64 rows = kept->query.numRowsAffected();
        release(kept);
        return rows;
    }
    case Outcome::Failed:
        return -1;
    case Outcome::Afresh:
        break;
    }
    const QSqlQuery query = run(sql, values);
    return query.isActive() ? query.numRowsAffected() : -1;
}

bool Database::exec(const QString& sql) const {
    for (int attempt = 0;; ++attempt) {
        if (!ready()) {
            _unavailableInRequest = true;
            return false;
        }
        QSqlQuery query(connection());
        if (query.exec(sql))
            return true;
        if (attempt > 0 || !failed(query.lastError(), sql))
            return false;
    }
}

bool Database::transaction() {
    if (_inTransaction || !_opened)
        return false;
    if (!exec(_dialect.begin))
        return false;
    _inTransaction = true;
    return true;
}

bool Database::setupTransaction() {
    if (!transaction())
        return false;
    if (_dialect.setupLock.isEmpty() || exec(_dialect.setupLock))
        return true;
    rollback();
    return false;
}

bool Database::commit() {
    if (!_inTransaction)
        return false;
    _inTransaction = false;
    QSqlDatabase db = connection();
    if (db.commit())
        return true;
    const QSqlError error = db.lastError();
    if (_dialect.failureOf(error) == SqlDialect::Failure::Statement)
        qCWarning(lcSite).noquote() << "SQL commit failed:" << error.text();
    else
        noteUnavailable(error.text());
    db.rollback();
    return false;
}

void Database::rollback() {
    if (!_inTransaction)
        return;
    _inTransaction = false;
    if (!_lost)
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
