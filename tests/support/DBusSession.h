#pragma once

#include <QProcess>
#include <QString>

// A private session bus (dbus-daemon) for tests that talk D-Bus. Start it before anything
// touches QDBusConnection::sessionBus(): that connection reads DBUS_SESSION_BUS_ADDRESS once.
class DBusSession {
public:
    ~DBusSession();
    bool start();
    QString address() const { return _address; }

private:
    QProcess _daemon;
    QString _address;
};
