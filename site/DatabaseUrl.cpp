#include "DatabaseUrl.h"

#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A value that goes into libpq's connection string as it stands: no blanks, quotes, escapes
// or separators that could start another key.
bool isPlainWord(const QString& value) {
    if (value.isEmpty() || value.size() > 64)
        return false;
    for (const QChar c : value) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                        (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

DatabaseUrl DatabaseUrl::sqlite(const QString& path) {
    DatabaseUrl url;
    url._engine = Engine::SQLite;
    url._name = QFileInfo(path).absoluteFilePath();
    return url;
}

DatabaseUrl DatabaseUrl::parse(const QString& text) {
    DatabaseUrl url;
    auto fail = [&url](const QString& why) {
        url._engine = Engine::None;
        url._error = why;
        return url;
    };
    if (text.startsWith(u"sqlite:")) {
        const QString path = text.mid(int(qstrlen("sqlite:")));
        if (path.isEmpty())
            return fail(QStringLiteral("sqlite: needs the path of the database file"));
        return sqlite(path);
    }
    if (!text.startsWith(u"postgresql://") && !text.startsWith(u"postgres://"))
        return fail(QStringLiteral("a database is sqlite:PATH or postgresql://USER@HOST/DB"));

    const QUrl parsed(text, QUrl::StrictMode);
    if (!parsed.isValid())
        return fail(QStringLiteral("the PostgreSQL address does not parse"));
    url._engine = Engine::PostgreSQL;
    url._user = parsed.userName(QUrl::FullyDecoded);
    url._password = parsed.password(QUrl::FullyDecoded);
    url._host = parsed.host(QUrl::FullyDecoded);
    url._port = parsed.port(-1);
    url._name = parsed.path(QUrl::FullyDecoded);
    if (url._name.startsWith(u'/'))
        url._name.remove(0, 1);
    if (url._name.isEmpty() || url._name.contains(u'/'))
        return fail(QStringLiteral("the PostgreSQL address names no database (.../DB)"));

    QStringList options;
    const QUrlQuery query(parsed);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (key == u"host") {
            // A folder is libpq's way to name a Unix socket's place.
            if (value.isEmpty())
                return fail(QStringLiteral("host= is empty"));
            url._host = value;
        } else if (key == u"port") {
            bool ok = false;
            const int port = value.toInt(&ok);
            if (!ok || port <= 0 || port > 65535)
                return fail(QStringLiteral("port= must be a port number"));
            url._port = port;
        } else if (key == u"sslmode" || key == u"connect_timeout" || key == u"application_name") {
            if (!isPlainWord(value))
                return fail(QStringLiteral("%1= must be a plain word").arg(key));
            options << key + u'=' + value;
        } else {
            return fail(QStringLiteral("unknown parameter %1 in the PostgreSQL address").arg(key));
        }
    }
    url._options = options.join(u';');
    return url;
}

QString DatabaseUrl::text() const {
    switch (_engine) {
    case Engine::None:
        return QStringLiteral("(no database)");
    case Engine::SQLite:
        return QStringLiteral("sqlite:") + _name;
    case Engine::PostgreSQL:
        break;
    }
    QUrl url;
    url.setScheme(QStringLiteral("postgresql"));
    url.setUserName(_user);
    // A folder is no host QUrl takes; it goes back into the query, as it came.
    const bool folder = _host.startsWith(u'/');
    if (!folder)
        url.setHost(_host);
    url.setPort(_port);
    url.setPath(u'/' + _name);
    QUrlQuery query;
    if (folder)
        query.addQueryItem(QStringLiteral("host"), _host);
    for (const QString& option : _options.split(u';', Qt::SkipEmptyParts))
        query.addQueryItem(option.section(u'=', 0, 0), option.section(u'=', 1));
    url.setQuery(query);
    QString text = url.toString(QUrl::PrettyDecoded);
    // QUrl drops "//" before an empty host with no user; put it back for a readable address.
    if (!text.startsWith(u"postgresql://"))
        text.replace(0, int(qstrlen("postgresql:")), QStringLiteral("postgresql://"));
    return text;
}
