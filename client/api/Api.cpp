#include "Api.h"

#include "HttpGet.h"
#include "core/AppInfo.h"
#include "core/DeviceInfo.h"
#include "core/Timer.h"

#include <QJsonDocument>

namespace {

QString valueText(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return {};
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    if (v.canConvert<QVariantList>() && v.typeId() != QMetaType::QString &&
        v.typeId() != QMetaType::QByteArray) {
        QStringList parts;
        for (const QVariant& item : v.toList())
            parts << valueText(item);
        return parts.join(QLatin1Char(','));
    }
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString();
}

} // namespace

Api* Api::instance() {
    static Api* api = new Api;
    return api;
}

Api::Api(QObject* parent) : QObject(parent) {
    _tick = new Timer(this);
    _tick->setInterval(TICK);
    connect(_tick, &Timer::timeout, this, &Api::tick);
    _watchdog = new Timer(this);
    _watchdog->setSingleShot(true);
    connect(_watchdog, &Timer::timeout, this, &Api::watchdogFired);
}

void Api::send(const QString& method, const QVariantMap& vars, Handler func, QObject* owner) {
    Entry e;
    e.method = method;
    e.vars = vars;
    e.func = std::move(func);
    e.owner = owner;
    e.owned = owner != nullptr;
    instance()->enqueue(std::move(e));
}

void Api::enqueue(Entry e) {
    _queue.append(std::move(e));
    if (!_tick->isActive())
        _tick->start();
}

bool Api::ticking() const {
    return _tick->isActive();
}

const HttpGet* Api::callInFlight() const {
    return _call.data();
}

QUrl Api::serviceUrl() {
    return QUrl(AppInfo::SITE_URL + QStringLiteral("mobile/api_") + AppInfo::VERSION +
                QStringLiteral(".php"));
}

int Api::watchdogFor(const QString& method) {
    if (method == METHOD_GET_TAG || method == METHOD_FIRST || method == METHOD_NEW_QUESTION ||
        method == METHOD_NEW_ANSWER)
        return WDT * 2;
    return WDT;
}

QList<QPair<QString, QString>> Api::buildParams(const QString& method, const QVariantMap& vars) {
    static const QStringList envelope = {QStringLiteral("method"), QStringLiteral("my_id"),
                                         QStringLiteral("lang"), QStringLiteral("imei"),
                                         QStringLiteral("mobile")};
    QList<QPair<QString, QString>> params;
    for (auto it = vars.constBegin(); it != vars.constEnd(); ++it) {
        if (envelope.contains(it.key()))
            continue;
        params.append({it.key(), valueText(it.value())});
    }
    params.append({QStringLiteral("method"), method});
    params.append({QStringLiteral("my_id"), QString::number(AppInfo::myId())});
    params.append({QStringLiteral("lang"), AppInfo::lang()});
    params.append({QStringLiteral("imei"), DeviceInfo::imei});
    params.append({QStringLiteral("mobile"), QStringLiteral("1")});
    return params;
}

QString Api::maskForLog(const QString& name, const QString& value) {
    // A sign-in code is a one-time password; the device id is what the site accepts as the
    // device's credential. The log panel is on screen, so neither is shown whole.
    if (name == QLatin1String("code"))
        return QStringLiteral("****");
    if (name == QLatin1String("imei")) {
        if (value.size() <= 4)
            return QStringLiteral("****");
        return value.left(4) + QStringLiteral("…");
    }
    return value;
}

void Api::tick() {
    if (_queue.isEmpty()) {
        _tick->stop();
        return;
    }
    if (_inFlight)
        return;
    _inFlight = true;
    const Entry& head = _queue.first();
    const auto params = buildParams(head.method, head.vars);
    QByteArray query;
    for (const auto& [name, value] : params) {
        if (name != QLatin1String("trans"))
            toLog(name + QStringLiteral(": ") + maskForLog(name, value));
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl url = serviceUrl();
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    auto* call = new HttpGet(url, MAX_REPLY_BYTES, this);
    connect(call, &HttpGet::finished, this, [this, call]() { callFinished(call); });
    _call = call;
    call->start();
    _watchdog->start(watchdogFor(head.method));
}

void Api::callFinished(HttpGet* call) {
    call->deleteLater();
    // Calls that were given up on are aborted and stay silent; this only guards the rule
    // that nothing but the call in flight answers the head.
    if (call != _call)
        return;
    _call = nullptr;
    if (!call->ok()) {
        // No reply came (refused, cut short, redirected, too large, ...). The HTTP status is
        // not examined otherwise. Nothing is sent again: the watchdog, still running from
        // the send, ends the request as any unanswered one.
        if (_inFlight && !_queue.isEmpty())
            toLog(QStringLiteral("sql: ") + _queue.first().method + QStringLiteral(" * (") +
                  call->errorString() + QLatin1Char(')'));
        return;
    }
    replyArrived(call->body());
}

void Api::dropCall() {
    if (_call) {
        _call->abort();
        _call->deleteLater();
        _call = nullptr;
    }
}

void Api::replyArrived(const QByteArray& body) {
    _watchdog->stop();
    // A reply with nothing in flight answers a request the watchdog has already ended.
    if (_queue.isEmpty() || !_inFlight)
        return;
    const QString headMethod = _queue.first().method;
    QString replyMethod;
    const std::optional<QJsonObject> reply = decodeReply(body, &replyMethod);
    toLog(QStringLiteral("sql: ") + headMethod + QStringLiteral(" * ") + replyMethod);
    if (!reply || replyMethod != headMethod) {
        _watchdog->start(watchdogFor(headMethod));
        return;
    }
    // Copy the handler out: it may queue requests (they go behind everything waiting) and
    // the queue may be cleared while it runs.
    const Entry head = _queue.first();
    const quint64 generation = _generation;
    if (head.func && (!head.owned || head.owner))
        head.func(*reply);
    if (generation != _generation)
        return;
    _queue.removeFirst();
    _inFlight = false;
    if (!_queue.isEmpty() && !_tick->isActive())
        _tick->start();
}

std::optional<QJsonObject> Api::decodeReply(const QByteArray& body, QString* method) {
    // The body is capped before it gets here (MAX_REPLY_BYTES), and the parser refuses
    // nesting of 1024 levels or more, so neither the text nor its depth is unbounded.
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (!doc.isObject()) {
        if (method)
            method->clear();
        return std::nullopt;
    }
    const QJsonObject reply = doc.object();
    if (method) {
        const QJsonValue m = reply.value(QStringLiteral("method"));
        *method = m.isString() ? m.toString() : QString();
    }
    return reply;
}

void Api::watchdogFired() {
    _watchdog->stop();
    dropCall();
    _inFlight = false;
    _tick->stop();
    const QString method = _queue.isEmpty() ? QString() : _queue.first().method;
    _queue.clear();
    ++_generation;
    emit requestLost(method);
}

void Api::toLog(const QString& text) {
    emit logLine(text);
}

void Api::clear() {
    dropCall();
    _queue.clear();
    ++_generation;
    _inFlight = false;
    _tick->stop();
    _watchdog->stop();
}
