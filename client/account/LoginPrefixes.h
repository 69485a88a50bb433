#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Where each social service's own sign-in pages begin: an address that the web view loads
// counts as the service's page when it begins with one of the service's prefixes, compared
// as plain text, scheme included. Yandex has two: its passport and its OAuth consent page.
// They are settings of the client; by default the services' real hosts, for a local site
// its own addresses of the demo pages (`--login-prefix CODE=PREFIX`).
class LoginPrefixes {
public:
    // The services' codes, in the order of the sign-in page's buttons.
    static const QStringList& codes();
    static QMap<QString, QStringList> defaults();

    // The prefixes in force for `code`; none for a code that is no service's.
    static QStringList of(const QString& code);
    // Replaces the prefixes of `code` (a code that is no service's is ignored).
    static void set(const QString& code, const QStringList& prefixes);
    static void reset();
    // Whether `address` is one of the service's own pages.
    static bool matches(const QString& code, const QString& address);

    // Reads settings of the form "CODE=PREFIX" into `out`: the prefixes of each code named,
    // in the order given. False, with `error` filled, for an unknown code or an empty prefix.
    static bool parse(const QStringList& entries, QMap<QString, QStringList>* out, QString* error);

private:
    static QMap<QString, QStringList>& current();
};
