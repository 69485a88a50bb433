#pragma once

#include <QString>

// What the site knows of one handed-out login token (never the token itself, only its hash).
struct LoginToken {
    QString deviceKey; // MemberStore::deviceKey of the device the token was issued to
    QString provider;  // social service code of the login address it came with
    qint64 expiresAt = 0;
    qint64 memberId = 0; // set once the login page has completed, else 0
    bool used = false;   // the device has been linked with it; it cannot link again
};
