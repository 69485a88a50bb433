/*
 * Keeps members and their devices in the database, with one row per device key. The device methods
 * check the raw id first and then work with its hash, so the raw id reaches no statement here.
 * noteDevice() or linkDevice() creates a device's row, linkedMember() turns a device id into a
 * member id, and member() loads that member for userRecord(). A member id of 0 stands for nobody.
 * Nothing is cached in the object; the database is the one shared state.
 */
#include "MemberStore.h"

#include "Database.h"
#include "SiteConstants.h"
#include "SqlDate.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlQuery>

MemberStore::MemberStore(Database& db) : _db(db) {}

bool MemberStore::isValidDeviceId(const QString& deviceId) {
    // The size counts UTF-16 units, so a character outside the basic plane counts as two towards
    // the limit.
    if (deviceId.isEmpty() || deviceId.size() > SiteConstants::MAX_DEVICE_ID_LENGTH)
        return false;
    for (const QChar c : deviceId) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// Does not check the id itself, so callers run isValidDeviceId() first. Photos stores the same key
// as a photo's uploader, so a change to the prefix or the hash would cut off the stored links and
// also the pending photos.
QString MemberStore::deviceKey(const QString& deviceId) {
    // A domain prefix keeps these hashes apart from any other SHA-256 of the same text.
    const QByteArray data = QByteArrayLiteral("vopramo-device:") + deviceId.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

qint64 MemberStore::linkedMember(const QString& deviceId) const {
    if (!isValidDeviceId(deviceId))
        return 0;
    // The inner join makes two cases look alike: a device whose member_id is NULL and one whose
    // member row is gone both give no row, and the default 0 is returned.
    return _db
        .scalar(QStringLiteral("SELECT d.member_id FROM devices d"
                               " JOIN members m ON m.id = d.member_id WHERE d.device_key = ?"),
                {deviceKey(deviceId)}, 0)
        .toLongLong();
}

bool MemberStore::noteDevice(const QString& deviceId) {
    if (!isValidDeviceId(deviceId))
        return false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // On a known device the conflict branch touches last_seen alone, so an existing link and
    // first_seen survive. Writing member_id there too would sign the device out each time it asks.
    return _db.change(QStringLiteral(
                          "INSERT INTO devices (device_key, member_id, first_seen, last_seen)"
                          " VALUES (?, NULL, ?, ?)"
                          " ON CONFLICT(device_key) DO UPDATE SET last_seen = excluded.last_seen"),
                      {deviceKey(deviceId), now, now}) >= 0;
}

bool MemberStore::linkDevice(const QString& deviceId, qint64 memberId) {
    if (!isValidDeviceId(deviceId) || memberId <= 0)
        return false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Works whether or not noteDevice() ran before. A device holds one member at a time: if its
    // row says 7 and 9 is linked, the row says 9 afterwards and keeps its first_seen. Several
    // devices may point to the same member.
    return _db.change(QStringLiteral(
                          "INSERT INTO devices (device_key, member_id, first_seen, last_seen)"
                          " VALUES (?, ?, ?, ?)"
                          " ON CONFLICT(device_key) DO UPDATE SET member_id = excluded.member_id,"
                          " last_seen = excluded.last_seen"),
                      {deviceKey(deviceId), memberId, now, now}) >= 0;
}

bool MemberStore::unlinkDevice(const QString& deviceId) {
    if (!isValidDeviceId(deviceId))
        return false;
    // Clears the link but leaves the row, so first_seen is kept for a later linkDevice().
    return _db.change(QStringLiteral("UPDATE devices SET member_id = NULL, last_seen = ? WHERE"
                                     " device_key = ?"),
                      {QDateTime::currentSecsSinceEpoch(), deviceKey(deviceId)}) >= 0;
}

qint64 MemberStore::addMember(const Member& m) {
    // RETURNING hands back the id from the insert itself, with no second query that could see
    // another insert. The bound values follow the column list by position, so both change
    // together. last_active is not listed and takes the column's default.
    return _db
        .scalar(QStringLiteral("INSERT INTO members (lang, email, sex, bd, rating, name, surname,"
                               " ava, soc, status, country, city, created_at)"
                               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id"),
                {m.lang, m.email, m.sex, m.bd, m.rating, m.name, m.surname, m.ava, m.soc, m.status,
                 m.country, m.city, QDateTime::currentSecsSinceEpoch()},
                0)
        .toLongLong();
}

bool MemberStore::setAva(qint64 memberId, const QString& ava) {
    return _db.change(QStringLiteral("UPDATE members SET ava = ? WHERE id = ?"), {ava, memberId}) >=
           0;
}

bool MemberStore::setStatus(qint64 memberId, const QString& status) {
    // Asks for exactly one changed row, so an id that matches no member is a failure here;
    // setAva() and setPlace() settle for a statement that did not fail.
    return _db.change(QStringLiteral("UPDATE members SET status = ? WHERE id = ?"),
                      {status, memberId}) == 1;
}

bool MemberStore::setProfile(qint64 memberId, const QString& email, int sex, const QString& bd) {
    return _db.change(QStringLiteral("UPDATE members SET email = ?, sex = ?, bd = ? WHERE id = ?"),
                      {email, sex, bd, memberId}) == 1;
}

bool MemberStore::setLang(qint64 memberId, const QString& lang) {
    return _db.change(QStringLiteral("UPDATE members SET lang = ? WHERE id = ?"),
                      {lang, memberId}) == 1;
}

bool MemberStore::setPlace(qint64 memberId, const QString& country, const QString& city) {
    return _db.change(QStringLiteral("UPDATE members SET country = ?, city = ? WHERE id = ?"),
                      {country, city, memberId}) >= 0;
}

bool MemberStore::noteActive(qint64 memberId) {
    if (memberId <= 0)
        return false;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // Text order of SqlDate is time order, and "" (never) comes before every date.
    return _db.change(QStringLiteral(
                          "UPDATE members SET last_active = ? WHERE id = ? AND last_active < ?"),
                      {SqlDate::fromSecs(now), memberId, SqlDate::fromSecs(now - 60)}) >= 0;
}

bool MemberStore::isOnline(const Member& member) {
    // The stored time can lag behind the last request, because noteActive() skips writes within a
    // minute. With 12:00:00 stored and a last request at 12:00:50, the member is online up to and
    // including 12:10:00.
    return !member.lastActive.isEmpty() &&
           member.lastActive >=
               SqlDate::fromSecs(QDateTime::currentSecsSinceEpoch() - ONLINE_SECONDS);
}

std::optional<Member> MemberStore::member(qint64 memberId) const {
    if (memberId <= 0)
        return std::nullopt;
    // Read by `first` at every start of the client: kept prepared.
    std::optional<Member> found;
    // The columns are read by position below, 0 for id up to 13 for last_active, so a new column
    // belongs at the end or the indexes must move with it.
    _db.forEach(QStringLiteral("SELECT id, lang, email, sex, bd, rating, name, surname, ava, soc,"
                               " status, country, city, last_active FROM members WHERE id = ?"),
                {memberId}, [&](const QSqlQuery& query) {
                    Member m;
                    m.id = query.value(0).toLongLong();
                    m.lang = query.value(1).toString();
                    m.email = query.value(2).toString();
                    m.sex = query.value(3).toInt();
                    m.bd = query.value(4).toString();
                    m.rating = query.value(5).toLongLong();
                    m.name = query.value(6).toString();
                    m.surname = query.value(7).toString();
                    m.ava = query.value(8).toString();
                    m.soc = query.value(9).toString();
                    m.status = query.value(10).toString();
                    m.country = query.value(11).toString();
                    m.city = query.value(12).toString();
                    m.lastActive = query.value(13).toString();
                    found = m;
                });
    // Still nullopt when no row matched, since the callback alone fills it.
    return found;
}

// Status, country, city and lastActive are left out of this record; code that needs them takes
// them from the Member.
QJsonObject MemberStore::userRecord(const Member& m) {
    return QJsonObject{
        {QStringLiteral("id"), m.id},       {QStringLiteral("lang"), m.lang},
        {QStringLiteral("email"), m.email}, {QStringLiteral("sex"), m.sex},
        {QStringLiteral("bd"), m.bd},       {QStringLiteral("rating"), m.rating},
        {QStringLiteral("name"), m.name},   {QStringLiteral("surname"), m.surname},
        {QStringLiteral("ava"), m.ava},     {QStringLiteral("soc"), m.soc},
    };
}

QJsonObject MemberStore::emptyUserRecord(const QString& lang) {
    // The defaults of Member supply id 0 and the "0000-00-00" birth date, and going through
    // userRecord() gives this record the same keys as a real member's.
    Member none;
    none.lang = lang;
    return userRecord(none);
}
