/*
 * Issues one-use sign-in codes and turns a typed one back into its member. Both directions meet in
 * the hash of the bare eight characters: issuing stores it, redeeming brings the typed text to the
 * same form and looks its hash up. Codes and failed tries live in the database alone, so several
 * site processes can share them. Redeeming is a fixed sequence of writes and checks that relies on
 * the caller's transaction.
 */
#include "AuthCodes.h"

#include "Database.h"
#include "MemberStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <cstring>

namespace {

// Exactly 32 characters, as issue() draws an index of 0 to 31; I, L, O and U are left out.
const char alphabet[] = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
constexpr int CODE_LENGTH = 8;

} // namespace

AuthCodes::AuthCodes(Database& db) : _db(db) {}

QString AuthCodes::hash(const QString& code) {
    return QString::fromLatin1(
        QCryptographicHash::hash("vopramo-auth-code:" + code.toLatin1(), QCryptographicHash::Sha256)
            .toHex());
}

// "ab1o-cdl9" becomes "AB10CD19"; a U, a ninth character or too few characters give "".
QString AuthCodes::normalised(const QString& typed) {
    QString code;
    for (QChar c : typed) {
        if (c.isSpace() || c == u'-')
            continue;
        c = c.toUpper();
        if (c == u'O')
            c = u'0';
        else if (c == u'I' || c == u'L')
            c = u'1';
        // The range test comes before the cast, which would cut U+0141 down to 'A'. NUL needs its
        // own test because strchr also finds the terminator.
        if (c.unicode() > 127 || !std::strchr(alphabet, char(c.unicode())) || c == u'\0')
            return {};
        code += c;
        if (code.size() > CODE_LENGTH)
            return {};
    }
    return code.size() == CODE_LENGTH ? code : QString();
}

QString AuthCodes::issue(qint64 memberId) {
    if (memberId <= 0 ||
        _db.scalar(QStringLiteral("SELECT COUNT(*) FROM members WHERE id = ?"), {memberId}, 0)
                .toInt() == 0)
        return {};
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    for (int attempt = 0; attempt < 4; ++attempt) {
        QString code;
        for (int i = 0; i < CODE_LENGTH; ++i)
            code += QChar::fromLatin1(alphabet[QRandomGenerator::system()->bounded(32)]);
        const qint64 inserted =
            _db.change(QStringLiteral("INSERT INTO auth_codes (code_hash, member_id, created_at,"
                                      " expires_at) VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING"),
                       {hash(code), memberId, now, now + LIFETIME_SECONDS});
        // A hash already taken inserts no row and gives 0, so the loop draws another code; a
        // database error gives -1 and ends it at once.
        if (inserted < 0)
            return {};
        if (inserted == 1)
            return code.left(4) + u'-' + code.mid(4);
    }
    return {};
}

qint64 AuthCodes::redeem(const QString& deviceId, const QString& typed) {
    if (!MemberStore::isValidDeviceId(deviceId))
        return 0;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString device = MemberStore::deviceKey(deviceId);
    // The device's row first: in the caller's transaction it stays locked until the try is
    // counted, so that tries of one device sent at once to several site processes are
    // counted one after another and cannot all pass the check below together.
    _db.change(
        QStringLiteral("INSERT INTO devices (device_key, member_id, first_seen, last_seen)"
                       " VALUES (?, NULL, ?, ?)"
                       " ON CONFLICT(device_key) DO UPDATE SET last_seen = excluded.last_seen"),
        {device, now, now});
    // At now = 10000 the failures up to 9100 go, so the count below covers just the window.
    _db.change(QStringLiteral("DELETE FROM auth_code_failures WHERE failed_at <= ?"),
               {now - FAILURE_WINDOW_SECONDS});
    _db.change(QStringLiteral("DELETE FROM auth_codes WHERE expires_at <= ?"), {now});
    // If the count cannot be read, the fallback of MAX_FAILURES refuses the try.
    const qint64 failures =
        _db.scalar(QStringLiteral("SELECT COUNT(*) FROM auth_code_failures WHERE device_key = ?"),
                   {device}, MAX_FAILURES)
            .toLongLong();
    // A try refused here adds no failure, so it does not prolong the wait.
    if (failures >= MAX_FAILURES)
        return 0;

    const QString code = normalised(typed.left(64));
    if (!code.isEmpty()) {
        // Read before the update, which sets used_at and would hide the row from this query.
        const qint64 member =
            _db.scalar(QStringLiteral("SELECT member_id FROM auth_codes WHERE code_hash = ?"
                                      " AND used_at IS NULL AND expires_at > ?"),
                       {hash(code), now}, 0)
                .toLongLong();
        // Used up in one step: of two requests with one code, one finds it unused.
        const qint64 used = _db.change(QStringLiteral("UPDATE auth_codes SET used_at = ? WHERE"
                                                      " code_hash = ? AND used_at IS NULL AND"
                                                      " expires_at > ?"),
                                       {now, hash(code), now});
        if (member > 0 && used == 1)
            return member;
    }
    // Malformed text counts as a failure too. The caller has to commit on 0 as well, or this row
    // is rolled back and the try goes uncounted.
    _db.change(
        QStringLiteral("INSERT INTO auth_code_failures (device_key, failed_at) VALUES (?, ?)"),
        {device, now});
    return 0;
}
