#pragma once

#include <QString>

// Where the site keeps its community, as the operator names it with --database:
//   sqlite:PATH                                   a file of its own (the default, DATA/site.sqlite)
//   postgresql://USER[:PASSWORD]@HOST[:PORT]/DB   a PostgreSQL server ("postgres://" too)
//   postgresql://USER@/DB?host=/run/postgresql    the same on a Unix socket folder
// A PostgreSQL address may add sslmode, connect_timeout and application_name as query
// parameters; anything else is refused rather than guessed at.
//
// The password stays inside: text() names the database without it, for logs and messages.
class DatabaseUrl {
public:
    enum class Engine { None, SQLite, PostgreSQL };

    DatabaseUrl() = default;
    static DatabaseUrl sqlite(const QString& path);
    // The parsed address; isValid() false with error() when it is none of the forms above.
    static DatabaseUrl parse(const QString& text);

    bool isValid() const { return _engine != Engine::None; }
    QString error() const { return _error; }
    Engine engine() const { return _engine; }

    // SQLite: the file. PostgreSQL: the database's name.
    QString databaseName() const { return _name; }
    QString host() const { return _host; }
    int port() const { return _port; }
    QString user() const { return _user; }
    QString password() const { return _password; }
    // libpq's key=value options beyond host, port, database, user and password, each value
    // checked to be a plain word (they are joined into a connection string).
    QString connectOptions() const { return _options; }

    // The address as given, less the password.
    QString text() const;

private:
    Engine _engine = Engine::None;
    QString _error;
    QString _name;
    QString _host;
    int _port = -1;
    QString _user;
    QString _password;
    QString _options;
};
