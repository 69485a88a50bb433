#pragma once

#include <QString>

// A member as the site stores it; the fields are those of the user record the client reads.
struct Member {
    qint64 id = 0;
    QString lang;
    QString email;
    int sex = 0; // 0 not given, 1 and 2 the two choices of the profile form
    QString bd = QStringLiteral("0000-00-00");
    qint64 rating = 0;
    QString name;
    QString surname;
    QString ava; // picture address relative to the site's base address
    QString soc; // code of the social service the member signed in with
    // Shown on the profile.
    QString status;
    QString country;
    QString city;
    QString lastActive; // SqlDate of the member's last request, "" when never
};
