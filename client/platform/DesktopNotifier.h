#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// Thin layer over the freedesktop notification service (org.freedesktop.Notifications on
// the session bus), which Linux desktops and phone shells (Phosh, Plasma Mobile) provide.
// Calls are asynchronous so a slow or absent server never blocks the interface. With no
// session bus, or no server on it, nothing is posted and nothing fails.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    struct Notice {
        QString ticker;
        QString title;
        QString body;
        QString icon;
        bool vibrate = false;
    };

    explicit DesktopNotifier(QObject* parent = nullptr);

    bool available() const;
    // Posts the notice under `code`, replacing one already posted under the same code. It
    // stays until it is withdrawn (cancel) or the member dismisses it: it never expires.
    void post(const QString& code, const Notice& notice);
    // `wait`: block (briefly) until the server has the request; for the exit path, where
    // an asynchronous call would die with the process.
    void cancel(const QString& code, bool wait = false);
    void cancelAll(bool wait = false);
    bool isPosted(const QString& code) const {
        return _ids.contains(code) || _pending.contains(code);
    }

signals:
    // The member tapped the notice posted under `code`. `activationToken` is what the server
    // handed over for bringing our window forward (servers of version 1.2 do); may be empty.
    void activated(const QString& code, const QString& activationToken);

private slots:
    void onActionInvoked(uint id, const QString& action);
    void onActivationToken(uint id, const QString& token);
    void onClosed(uint id, uint reason);

private:
    void ensureCapabilities();
    // The code of our notice with server id `id`; empty when it is not ours.
    QString codeOf(uint id) const;
    void send(const QString& code, const Notice& notice);

    bool _connected = false;
    bool _capsKnown = false;
    bool _capsAsked = false;
    QStringList _caps;
    QHash<QString, uint> _ids;       // code → server id of the posted notice
    QHash<uint, QString> _tokens;    // server id → activation token, until its action comes
    QHash<QString, Notice> _pending; // posted before the capabilities were known
    // Each Notify call has a number. A reply to a call that a later call superseded, or
    // that a cancel came after, is taken back at once: only the newest notice may stay.
    quint64 _seq = 0;
    QHash<QString, quint64> _latest;
    QHash<QString, quint64> _cancelledUpTo;
};
