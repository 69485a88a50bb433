/*
 * Exports an object on a bus connection of its own and keeps what clients send in public lists.
 * Once start() has succeeded, Notify and CloseNotification record each call and keep `shown` up to
 * date, while tap() sends signals back and leaves the lists as they are.
 */
#include "FakeNotificationServer.h"

#include <QDBusConnectionInterface>

FakeNotificationServer::FakeNotificationServer(const QStringList& capabilities, QObject* parent)
    : QObject(parent), _caps(capabilities) {}

FakeNotificationServer::~FakeNotificationServer() {
    if (!_connName.isEmpty()) {
        QDBusConnection c(_connName);
        c.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        c.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(_connName);
    }
}

bool FakeNotificationServer::start(const QString& address) {
    // connectToBus reuses a connection already open under the same name, so the object's address
    // in it keeps live instances apart.
    _connName = QStringLiteral("fake-notification-server-%1").arg(quintptr(this));
    QDBusConnection c = QDBusConnection::connectToBus(address, _connName);
    if (!c.isConnected())
        return false;
    if (!c.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                          QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
        return false;
    return c.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

uint FakeNotificationServer::Notify(const QString&, uint replaces, const QString&,
                                    const QString& summary, const QString& body,
                                    const QStringList& actions, const QVariantMap& hints,
                                    int timeout) {
    // An id is reused only while it is shown: the first post gets 1, replacing 1 keeps 1, but
    // replacing 1 after it was closed gets 2.
    const uint id = replaces && shown.contains(replaces) ? replaces : _next++;
    posted.append(Posted{id, replaces, summary, body, actions, hints, timeout});
    if (!shown.contains(id))
        shown.append(id);
    return id;
}

void FakeNotificationServer::CloseNotification(uint id) {
    // Recorded even when the id is not shown; the signal needs a real removal, and 3 is the
    // specification's reason for a close by this call.
    closed.append(id);
    if (shown.removeAll(id))
        emit NotificationClosed(id, 3);
}

QStringList FakeNotificationServer::GetCapabilities() {
    return _caps;
}

void FakeNotificationServer::tap(uint id, const QString& token) {
    if (!token.isEmpty())
        emit ActivationToken(id, token);
    emit ActionInvoked(id, QStringLiteral("default"));
}
