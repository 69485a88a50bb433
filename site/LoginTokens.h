#pragma once

#include "LoginToken.h"

#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <optional>

class Database;

// One-time tokens carried by the login addresses of `first`. Each is 256 random bits from the
// system generator, bound to the asking device and to one social service, valid for
// LIFETIME_SECONDS; the database keeps only its SHA-256, so a copy of the file opens no login.
//
// The login pages look a token up (find), record who completed the login (complete), and
// device_to_user may link a device only to a member that completed a login with a token of
// that very device (consume).
class LoginTokens {
public:
    explicit LoginTokens(Database& db);

    static constexpr qint64 LIFETIME_SECONDS = 3600;
    // Codes of the social services that have login pages, in the client's order.
    static QStringList providers();

    // A fresh token for each provider, all bound to the device, in place of the device's
    // earlier tokens for those providers; empty when the device id is not valid or the
    // database refuses. Expired tokens of every device are dropped on the way.
    QHash<QString, QString> issue(const QString& deviceId, const QStringList& providers);
    // The `soc` record a device signs in with: provider code to its login address under
    // `baseUrl` ("…/login/<provider>?token=…"), with fresh tokens issued as issue() does. A
    // device that cannot hold a token still gets the addresses, which then link nothing.
    QJsonObject loginAddresses(const QString& baseUrl, const QString& deviceId);

    // The unexpired token's record, nullopt for an unknown, expired or malformed token.
    std::optional<LoginToken> find(const QString& token) const;
    // Records that the login with this token ended as the member; only once per token.
    bool complete(const QString& token, qint64 memberId);
    // Marks the completed token of this device and member as used and says whether there was
    // one. At most one link per completed login.
    bool consume(const QString& deviceId, qint64 memberId);

    static QString hash(const QString& token);

private:
    static QString newToken();

    Database& _db;
};
