#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// A notification server of the test's own on a private bus: it records what the client
// posts and withdraws, and can play the member tapping a notification, handing over an
// activation token first as servers of version 1.2 do.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Posted {
        uint id;
        uint replaces;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout; // expire_timeout: -1 the server's default, 0 never
    };

    explicit FakeNotificationServer(const QStringList& capabilities, QObject* parent = nullptr);
    ~FakeNotificationServer() override;
    // Registers on its own connection to `address` as org.freedesktop.Notifications.
    bool start(const QString& address);

    QList<Posted> posted;
    QList<uint> closed;
    // Ids currently on screen.
    QList<uint> shown;

    // The member taps notification `id`: ActivationToken (when `token` is given), then
    // ActionInvoked with the default action.
    void tap(uint id, const QString& token = {});

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout);
    void CloseNotification(uint id);
    QStringList GetCapabilities();

signals:
    void ActionInvoked(uint id, const QString& action);
    void ActivationToken(uint id, const QString& token);
    void NotificationClosed(uint id, uint reason);

private:
    QStringList _caps;
    uint _next = 1;
    QString _connName;
};
