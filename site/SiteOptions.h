#pragma once

#include "http/HttpLimits.h"

#include <QString>

// Start-up choices of one site instance. main.cpp fills them from the command line; tests set
// them directly.
struct SiteOptions {
    // Where the community is kept (DatabaseUrl): empty for the SQLite file DATA/site.sqlite.
    QString database;
    // How long SQLite waits for another process's write lock before a request fails.
    int busyTimeoutMs = 5000;
    // Other site processes use the same database at the same time (--workers): an SQLite file
    // is put in WAL mode.
    bool sharedDatabase = false;
    // Language given to a device that no member is linked to.
    QString defaultLang = QStringLiteral("ru");
    // Device id linked to the demo member when the demo community is seeded. Seeding runs once
    // per data folder, so changing this later does not move the link.
    QString demoDevice = QStringLiteral("vopramo-demo-device");
    // Base address the site builds its own absolute addresses from (login pages). Empty means
    // the listening socket's http://HOST:PORT/.
    QString publicUrl;
    // With more tags than this the list of all tags answers in letter mode: the first letters
    // only, and a letter's tags when the client asks for them.
    int tagLetterModeAbove = 100;
    // Dictionary of interface texts: the compiled-in one unless a test points elsewhere.
    QString dictionaryFile = QStringLiteral(":/site/data/dictionary.json");
    // What one connection and one request may take of the site.
    HttpLimits limits;
};
