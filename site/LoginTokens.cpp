#include "LoginTokens.h"

#include "Database.h"
#include "MemberStore.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace {

constexpr int TOKEN_BYTES = 32;
// Base64url of TOKEN_BYTES without padding.
constexpr int TOKEN_LENGTH = 43;

bool looksLikeToken(const QString& token) {
    if (token.size() != TOKEN_LENGTH)
        return false;
    for (const QChar c : token) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

LoginTokens::LoginTokens(Database& db) : _db(db) {}

QStringList LoginTokens::providers() {
    return {QStringLiteral("fb"), QStringLiteral("vk"), QStringLiteral("go"), QStringLiteral("tw"),
            QStringLiteral("ya")};
}

QString LoginTokens::hash(const QString& token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

QString LoginTokens::newToken() {
    quint32 words[TOKEN_BYTES / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray bytes(reinterpret_cast<const char*>(words), TOKEN_BYTES);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QHash<QString, QString> LoginTokens::issue(const QString& deviceId, const QStringList& providers) {
    QHash<QString, QString> tokens;
    if (!MemberStore::isValidDeviceId(deviceId))
        return tokens;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString device = MemberStore::deviceKey(deviceId);
    if (providers.isEmpty() || !_db.transaction())
        return tokens;
    // The new login address replaces the old one: a device holds one token per service,
    // however often it asks, and a login still open with the old address has to start again
    // (the client starts over with a new `first` anyway). Expired tokens of anyone go at the
    // same time. Two statements in all, however many services: `first` runs this every time
    // the client starts.
    QString placeholders;
    QString rows;
    QVariantList deleted{now, device};
    QVariantList inserted;
    for (const QString& provider : providers) {
        placeholders += placeholders.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        rows += rows.isEmpty() ? QStringLiteral("(?, ?, ?, ?, ?)")
                               : QStringLiteral(", (?, ?, ?, ?, ?)");
        deleted << provider;
        const QString token = newToken();
        inserted << hash(token) << device << provider << now << now + LIFETIME_SECONDS;
        tokens.insert(provider, token);
    }
    const bool ok =
        _db.change(QStringLiteral("DELETE FROM login_tokens WHERE expires_at <= ? OR"
                                  " (device_key = ? AND provider IN (") +
                       placeholders + QStringLiteral("))"),
                   deleted) >= 0 &&
        _db.change(QStringLiteral("INSERT INTO login_tokens (token_hash, device_key, provider,"
                                  " created_at, expires_at) VALUES ") +
                       rows,
                   inserted) == providers.size();
    if (!ok || !_db.commit()) {
        _db.rollback();
        return {};
    }
    return tokens;
}

std::optional<LoginToken> LoginTokens::find(const QString& token) const {
    if (!looksLikeToken(token))
        return std::nullopt;
    std::optional<LoginToken> found;
    _db.forEach(QStringLiteral("SELECT device_key, provider, expires_at, member_id, used_at"
                               " FROM login_tokens WHERE token_hash = ? AND expires_at > ?"),
                {hash(token), QDateTime::currentSecsSinceEpoch()}, [&](const QSqlQuery& query) {
                    LoginToken record;
                    record.deviceKey = query.value(0).toString();
                    record.provider = query.value(1).toString();
                    record.expiresAt = query.value(2).toLongLong();
                    record.memberId = query.value(3).toLongLong();
                    record.used = !query.value(4).isNull();
                    found = record;
                });
    return found;
}

bool LoginTokens::complete(const QString& token, qint64 memberId) {
    if (!looksLikeToken(token) || memberId <= 0)
        return false;
    return _db.change(
               QStringLiteral("UPDATE login_tokens SET member_id = ? WHERE token_hash = ?"
                              " AND member_id IS NULL AND used_at IS NULL AND expires_at > ?"),
               {memberId, hash(token), QDateTime::currentSecsSinceEpoch()}) == 1;
}

bool LoginTokens::consume(const QString& deviceId, qint64 memberId) {
    if (!MemberStore::isValidDeviceId(deviceId) || memberId <= 0)
        return false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // One row only: the newest completed token of this device and member. "used_at IS NULL"
    // stands outside the subquery too: of two requests at once that both chose the token, the
    // second finds it used when the first has committed (PostgreSQL checks the row again, not
    // the subquery).
    return _db.change(
               QStringLiteral(
                   "UPDATE login_tokens SET used_at = ? WHERE used_at IS NULL AND token_hash = ("
                   " SELECT token_hash FROM login_tokens WHERE device_key = ? AND member_id = ?"
                   " AND used_at IS NULL AND expires_at > ? ORDER BY created_at DESC LIMIT 1)"),
               {now, MemberStore::deviceKey(deviceId), memberId, now}) == 1;
}

QJsonObject LoginTokens::loginAddresses(const QString& baseUrl, const QString& deviceId) {
    const QStringList all = providers();
    const QHash<QString, QString> tokens = issue(deviceId, all);
    QJsonObject soc;
    for (const QString& provider : all) {
        QString address = baseUrl + QStringLiteral("login/") + provider;
        const QString token = tokens.value(provider);
        if (!token.isEmpty())
            address += QStringLiteral("?token=") + token;
        soc.insert(provider, address);
    }
    return soc;
}
