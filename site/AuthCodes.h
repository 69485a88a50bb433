#pragma once

#include <QString>

class Database;

// Sign-in codes: the operator issues one for a member (vopramo-site --issue-code), gives it to
// them, and they type it on the client's code page, which links their device to them. A code
// is 8 characters of an alphabet without look-alikes (Crockford's base 32), shown as XXXX-XXXX,
// 40 random bits from the system generator, valid for LIFETIME_SECONDS and for one use; only
// its hash is stored.
//
// A device gets MAX_FAILURES wrong codes within FAILURE_WINDOW_SECONDS; after that every code
// it types is refused, right or wrong, until the window has passed.
class AuthCodes {
public:
    explicit AuthCodes(Database& db);

    static constexpr qint64 LIFETIME_SECONDS = 24 * 3600;
    static constexpr int MAX_FAILURES = 5;
    static constexpr qint64 FAILURE_WINDOW_SECONDS = 15 * 60;

    // A new code for the member, "" when there is no such member or the database refuses.
    QString issue(qint64 memberId);
    // The member of the code the device typed, used up now; 0 when it is no valid unused code
    // (counted as a failure) or the device has used up its tries. Run it in a transaction:
    // the device's tries are counted under a lock of its row.
    qint64 redeem(const QString& deviceId, const QString& typed);

    // The code as stored: upper case, without blanks and hyphens, O read as 0 and I, L as 1;
    // "" when it is no code of the alphabet.
    static QString normalised(const QString& typed);

private:
    static QString hash(const QString& code);

    Database& _db;
};
