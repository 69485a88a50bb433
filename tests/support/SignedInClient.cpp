#include "SignedInClient.h"

#include "Fixtures.h"
#include "TestEnv.h"
#include "api/Api.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Json.h"
#include "shell/Main.h"

#include <QJsonDocument>
#include <QSignalSpy>

SignedInClient::SignedInClient() = default;

SignedInClient::~SignedInClient() {
    stop();
}

QJsonObject SignedInClient::linkedFirst() {
    return Fixtures::reply(QStringLiteral("first_linked"));
}

QJsonObject SignedInClient::newDeviceFirst() {
    return Fixtures::reply(QStringLiteral("first_new_device"));
}

int SignedInClient::memberId() {
    return int(Json::toInt(linkedFirst().value(QStringLiteral("user"))[QStringLiteral("id")]));
}

QJsonObject SignedInClient::withWordIds(QJsonObject first) {
    QJsonObject trans = first.value(QStringLiteral("trans")).toObject();
    for (auto it = trans.begin(); it != trans.end(); ++it) {
        QJsonObject texts = it.value().toObject();
        for (auto text = texts.begin(); text != texts.end(); ++text)
            *text = QStringLiteral("w") + it.key();
        *it = texts;
    }
    first.insert(QStringLiteral("trans"), trans);
    return first;
}

bool SignedInClient::open(const QSize& window, const QByteArray& firstBody) {
    stop();
    resetClientState();
    AppInfo::DEBUG = _debug;
    // A service of its own for every client, on a port of its own: nothing an earlier client
    // fetched or kept (pictures included) can stand in for what this one asks.
    _service = std::make_unique<FakeService>();
    if (!_service->listen()) {
        _service.reset();
        return false;
    }
    _service->setScript([this](const FakeService::Request& r) {
        if (r.method() == QLatin1String("first") && !_first.isEmpty())
            return FakeService::json(_first);
        return _script ? _script(r) : FakeService::json(FakeService::echo(r));
    });
    _first = firstBody;
    AppInfo::SITE_URL = _service->baseUrl();
    _main = std::make_unique<Main>(window);
    return true;
}

bool SignedInClient::open(const QSize& window, const QJsonObject& first) {
    return open(window, QJsonDocument(first).toJson(QJsonDocument::Compact));
}

bool SignedInClient::waitFirstHandled() {
    if (!_main)
        return false;
    if (!_main->firstRoute().isEmpty())
        return true;
    QSignalSpy handled(_main.get(), &Main::firstHandled);
    // On virtual time the queue's tick needs the clock moved; in real time it comes by itself.
    Clock::advance(Api::TICK);
    return !handled.isEmpty() || handled.wait(20000);
}

bool SignedInClient::start(const QSize& window, const QJsonObject& first) {
    return open(window, first) && waitFirstHandled();
}

void SignedInClient::stop() {
    _main.reset();
}
