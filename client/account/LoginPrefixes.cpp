/*
 * Keeps one table for the whole program, from service code to address beginnings, and tests loaded
 * addresses against it. The table starts as a copy of the defaults; `set` replaces one service's
 * list and `reset` restores them all. `parse` only reads settings into the caller's map, so they
 * take effect once passed to `set`.
 */
#include "LoginPrefixes.h"

// `Config::iconFrame` turns a code's place here into a frame number, so reordering changes the
// icons.
const QStringList& LoginPrefixes::codes() {
    static const QStringList list = {QStringLiteral("fb"), QStringLiteral("vk"),
                                     QStringLiteral("go"), QStringLiteral("tw"),
                                     QStringLiteral("ya")};
    return list;
}

// The closing slash makes the host name end there, so a longer name does not match.
QMap<QString, QStringList> LoginPrefixes::defaults() {
    // The services' mobile sign-in hosts; VK's OAuth host is reached over plain http.
    return {
        {QStringLiteral("fb"), {QStringLiteral("https://m.facebook.com/")}},
        {QStringLiteral("vk"), {QStringLiteral("http://oauth.vk.com/")}},
        {QStringLiteral("go"), {QStringLiteral("https://accounts.google.com/")}},
        {QStringLiteral("tw"), {QStringLiteral("https://api.twitter.com/")}},
        {QStringLiteral("ya"),
         {QStringLiteral("https://pda-passport.yandex.ru/"),
          QStringLiteral("https://m.oauth.yandex.ru/")}},
    };
}

QMap<QString, QStringList>& LoginPrefixes::current() {
    static QMap<QString, QStringList> map = defaults();
    return map;
}

QStringList LoginPrefixes::of(const QString& code) {
    return current().value(code);
}

void LoginPrefixes::set(const QString& code, const QStringList& prefixes) {
    if (codes().contains(code))
        current().insert(code, prefixes);
}

void LoginPrefixes::reset() {
    current() = defaults();
}

bool LoginPrefixes::matches(const QString& code, const QString& address) {
    for (const QString& prefix : of(code)) {
        // Every address starts with an empty string, so an empty prefix would match them all. The
        // comparison is case-sensitive.
        if (!prefix.isEmpty() && address.startsWith(prefix))
            return true;
    }
    return false;
}

bool LoginPrefixes::parse(const QStringList& entries, QMap<QString, QStringList>* out,
                          QString* error) {
    // Collected apart, so that a bad entry leaves `out` untouched.
    QMap<QString, QStringList> read;
    for (const QString& entry : entries) {
        // Only the first "=" divides: "fb=p?x=1" gives the prefix "p?x=1". Without one, the prefix
        // stays empty and the entry is refused.
        const int eq = entry.indexOf(QLatin1Char('='));
        const QString code = entry.left(eq).trimmed();
        const QString prefix = eq < 0 ? QString() : entry.mid(eq + 1).trimmed();
        if (!codes().contains(code) || prefix.isEmpty()) {
            *error = QStringLiteral("a login prefix is CODE=PREFIX with CODE one of %1: \"%2\"")
                         .arg(codes().join(QStringLiteral(", ")), entry);
            return false;
        }
        read[code].append(prefix);
    }
    *out = read;
    return true;
}
