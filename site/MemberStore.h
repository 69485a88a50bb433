#pragma once

#include "Member.h"

#include <QJsonObject>
#include <optional>

class Database;

// Members and the devices linked to them. A device is known by its id, which is the member's
// credential; the store keeps only a hash of it (deviceKey), so the database file does not hand
// out working credentials.
class MemberStore {
public:
    explicit MemberStore(Database& db);

    // True for a non-empty id of sane length without control characters. Anything else is no
    // device at all: it is never stored, linked or given tokens.
    static bool isValidDeviceId(const QString& deviceId);
    // The stored form of a device id.
    static QString deviceKey(const QString& deviceId);

    // Member linked to the device, 0 when none (or the id is not valid).
    qint64 linkedMember(const QString& deviceId) const;
    // Remembers that the device asked (first and last time); no link is made.
    bool noteDevice(const QString& deviceId);
    // Links the device to the member, replacing an earlier link of that device.
    bool linkDevice(const QString& deviceId, qint64 memberId);
    // The device is linked to no member any more (it stays known).
    bool unlinkDevice(const QString& deviceId);

    // Adds a member (its id field is ignored) and returns the new id, 0 on failure.
    qint64 addMember(const Member& member);
    bool setAva(qint64 memberId, const QString& ava);
    bool setStatus(qint64 memberId, const QString& status);
    bool setProfile(qint64 memberId, const QString& email, int sex, const QString& bd);
    bool setLang(qint64 memberId, const QString& lang);
    bool setPlace(qint64 memberId, const QString& country, const QString& city);
    // Notes that the member is active now; writes at most once a minute per member.
    bool noteActive(qint64 memberId);
    // Whether the member was active within ONLINE_SECONDS.
    static bool isOnline(const Member& member);
    static constexpr qint64 ONLINE_SECONDS = 600;
    std::optional<Member> member(qint64 memberId) const;

    // The user record of a member as the client reads it.
    static QJsonObject userRecord(const Member& member);
    // The user record of a device that no member is linked to: id 0, nothing given.
    static QJsonObject emptyUserRecord(const QString& lang);

private:
    Database& _db;
};
