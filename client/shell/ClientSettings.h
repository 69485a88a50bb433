#pragma once

#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

// The client's settings: command-line options over QSettings, with the build defaults.
struct ClientSettings {
    QString siteUrl = QStringLiteral("http://127.0.0.1:8765/");
    bool debug = false;
    QSize size;       // window size in screen points; empty: phone-shaped, fitting the screen
    QString deviceId; // overrides the derived device id when not empty
    QString shortAddress;
    QString shortAddressUrl;
    QStringList pictureFolders; // the image chooser's folders; empty: the platform's own
    QString screenshot;
    int screenshotDelay = 3000;
    bool exitAfterFirst = false; // for start-up measurements
    bool exitAfterFeed = false;
    // The social services' sign-in page prefixes named by a setting, by service code; the
    // services not named keep their built-in ones.
    QMap<QString, QStringList> loginPrefixes;

    // Parses `args` (argv as a list). On a bad option, `error` is filled and false returned.
    bool parse(const QStringList& args, QString* error);
    // Puts the settings into AppInfo and DeviceInfo.
    void apply() const;

    static QSize parseSize(const QString& text);
    // A base address with its trailing "/" (every other address is built on it).
    static QString normalisedSiteUrl(const QString& url);
};
