/*
 * Posts desktop notices over D-Bus and keeps a table from the caller's code to the server's id, so
 * that a later post replaces the right notice and a cancel withdraws it. A post waits in a queue
 * until the server's capabilities are known, then goes out as an asynchronous Notify whose reply
 * fills the table. A reply may come after a newer post or a cancel, so a sequence number on the
 * call decides whether its id is kept. Signals from the server carry an id, which the same table
 * maps back to a code.
 */
#include "DesktopNotifier.h"

#include "Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage call(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}
} // namespace

DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    _connected = bus.isConnected();
    if (!_connected)
        return;
    // The slots are matched by their text at run time, so a renamed slot or changed argument types
    // would still compile and then receive nothing.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActivationToken"), this,
                SLOT(onActivationToken(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onClosed(uint, uint)));
}

bool DesktopNotifier::available() const {
    return _connected;
}

void DesktopNotifier::ensureCapabilities() {
    if (_capsAsked || !_connected)
        return;
    // Set before the reply comes, so posts made meanwhile join the queue without starting a second
    // query.
    _capsAsked = true;
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("GetCapabilities")), 5000),
        this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        QDBusPendingReply<QStringList> reply = *w;
        if (reply.isError()) {
            qCDebug(lcVopramo) << "notification server:" << reply.error().message();
            _capsAsked = false; // a server may appear later; ask again next time
            _pending.clear();
            return;
        }
        _caps = reply.value();
        _capsKnown = true;
        // The queue is emptied before anything is sent, and the loop walks its own copy. A hash
        // has no order, so queued notices go out in no set sequence.
        const auto pending = _pending;
        _pending.clear();
        for (auto it = pending.constBegin(); it != pending.constEnd(); ++it)
            send(it.key(), it.value());
    });
}

void DesktopNotifier::post(const QString& code, const Notice& notice) {
    if (!_connected)
        return;
    if (!_capsKnown) {
        // A second post under the same code overwrites the first here, so only the newest is sent
        // once the capabilities arrive.
        _pending.insert(code, notice);
        ensureCapabilities();
        return;
    }
    send(code, notice);
}

void DesktopNotifier::send(const QString& code, const Notice& notice) {
    const bool markup = _caps.contains(QStringLiteral("body-markup"));
    // A server that reads markup would take our texts as markup: escape them there.
    const QString body = markup ? notice.body.toHtmlEscaped() : notice.body;
    // The list alternates action keys and labels: "default" is the key onActionInvoked reacts to,
    // the ticker its label. It stays empty for a server without actions.
    QStringList actions;
    if (_caps.contains(QStringLiteral("actions")))
        actions << QStringLiteral("default") << notice.ticker;
    QVariantMap hints;
    // The hint has to travel as a D-Bus byte, hence the explicit uchar; a plain int would go out
    // as another type.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vopramo"));
    // Phone shells give haptic feedback for incoming-message notices.
    if (notice.vibrate)
        hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    hints.insert(QStringLiteral("x-vopramo-ticker"), notice.ticker);
    QDBusMessage msg = call(QStringLiteral("Notify"));
    // The arguments follow Notify's fixed signature, so their order and integer types matter. An
    // id of 0, for a code with nothing posted, asks for a new notice; any other id is replaced.
    msg << QStringLiteral("Vopramo") << _ids.value(code, 0u) << notice.icon << notice.title << body
        << actions << hints << int(0); // 0: never expires; we withdraw it ourselves
    const quint64 seq = ++_seq;
    _latest.insert(code, seq);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(msg, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, code, seq](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                QDBusPendingReply<uint> reply = *w;
                if (reply.isError())
                    return;
                const uint id = reply.value();
                // Say one code is sent as 1 and then as 2: reply 1 is stale because 1 < 2, and
                // reply 2 is kept. If the code is cancelled while _seq is 2, both are stale, but a
                // later send gets 3 and passes. Numbers start at 1, so the default 0 of a code
                // never cancelled matches no call.
                const bool stale = seq < _latest.value(code) || seq <= _cancelledUpTo.value(code);
                if (stale) {
                    // Withdrawn or replaced while it was being posted: take it back now, unless the
                    // server reused the id for the newer notice.
                    if (_ids.value(code) != id) {
                        QDBusMessage close = call(QStringLiteral("CloseNotification"));
                        close << id;
                        QDBusConnection::sessionBus().asyncCall(close, 5000);
                    }
                    return;
                }
                _ids.insert(code, id);
            });
}

void DesktopNotifier::cancel(const QString& code, bool wait) {
    _pending.remove(code);
    // Any Notify call of this code still on its way is taken back when it answers.
    _cancelledUpTo.insert(code, _seq);
    const auto it = _ids.find(code);
    // With no answered Notify, or no bus at all, there is no id to close.
    if (it == _ids.end())
        return;
    QDBusMessage close = call(QStringLiteral("CloseNotification"));
    close << it.value();
    _ids.erase(it);
    if (wait)
        QDBusConnection::sessionBus().call(close, QDBus::Block, 1000);
    else
        QDBusConnection::sessionBus().asyncCall(close, 5000);
}

void DesktopNotifier::cancelAll(bool wait) {
    // The key lists are copies, so cancel may change the hashes during the loop. _latest brings in
    // codes whose Notify is still unanswered. A code listed twice is closed once, since its id is
    // gone after the first pass. With `wait`, each posted notice may block for up to 1000 ms.
    const QStringList codes = _ids.keys() + _pending.keys() + _latest.keys();
    for (const QString& code : codes)
        cancel(code, wait);
}

QString DesktopNotifier::codeOf(uint id) const {
    for (auto it = _ids.constBegin(); it != _ids.constEnd(); ++it) {
        if (it.value() == id)
            return it.key();
    }
    return {};
}

void DesktopNotifier::onActionInvoked(uint id, const QString& action) {
    // Only our own notices: the signal is broadcast for every application's.
    const QString code = codeOf(id);
    if (code.isEmpty())
        return;
    // Taken whatever the action is, so a token is handed out at most once; it is empty when none
    // came.
    const QString token = _tokens.take(id);
    if (action == QLatin1String("default"))
        emit activated(code, token);
}

void DesktopNotifier::onActivationToken(uint id, const QString& token) {
    // Sent just before the action it belongs to; kept only for our own notices.
    if (!codeOf(id).isEmpty())
        _tokens.insert(id, token);
}

// Forgetting the id makes the next post under that code ask for a new notice. After our own cancel
// the entry is already gone and the loop finds nothing.
void DesktopNotifier::onClosed(uint id, uint) {
    _tokens.remove(id);
    for (auto it = _ids.begin(); it != _ids.end(); ++it) {
        if (it.value() == id) {
            _ids.erase(it);
            return;
        }
    }
}
