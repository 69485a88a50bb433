/*
 * Runs dbus-daemon as a child process and takes the first line it prints as the bus address, which
 * start() also exports to this process's environment.
 */
#include "DBusSession.h"

#include <QDeadlineTimer>

DBusSession::~DBusSession() {
    if (_daemon.state() != QProcess::NotRunning) {
        _daemon.terminate();
        if (!_daemon.waitForFinished(3000))
            _daemon.kill();
    }
}

bool DBusSession::start() {
    _daemon.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!_daemon.waitForStarted(5000))
        return false;
    QByteArray out;
    QDeadlineTimer deadline(10000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        // A wait that merely times out is repeated while the daemon runs; if the daemon has
        // exited, start() fails at once.
        if (!_daemon.waitForReadyRead(200) && _daemon.state() != QProcess::Running)
            return false;
        out += _daemon.readAllStandardOutput();
    }
    // Without a newline this is left(-1), which is empty, so running out of time ends in false.
    _address = QString::fromUtf8(out.left(out.indexOf('\n'))).trimmed();
    if (_address.isEmpty())
        return false;
    qputenv("DBUS_SESSION_BUS_ADDRESS", _address.toUtf8());
    return true;
}
