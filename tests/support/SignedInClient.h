#pragma once

#include "FakeService.h"

#include <QByteArray>
#include <QJsonObject>
#include <QSize>
#include <memory>

class Main;

// The real client against a scripted service, through its start-up: the service answers
// `first` with the start-up reply the suite gives (by default the one recorded from the demo
// site for the demo member's device) and every other request by the suite's script (by
// default the bare echo of its method). Works on virtual time and in real time alike.
class SignedInClient {
public:
    SignedInClient();
    ~SignedInClient();
    SignedInClient(const SignedInClient&) = delete;
    SignedInClient& operator=(const SignedInClient&) = delete;

    // The recorded start-up replies: of the demo member's device, and of a device that no
    // member is linked to.
    static QJsonObject linkedFirst();
    static QJsonObject newDeviceFirst();
    // The demo member's id, as linkedFirst() names it.
    static int memberId();
    // `first` with every dictionary text, in every language, replaced by "w" and its word id:
    // titles in checks then read as the words they are made of.
    static QJsonObject withWordIds(QJsonObject first);

    // Answers the requests other than `first` (and `first` too while no reply for it is
    // given); may be changed at any time.
    void setScript(FakeService::Script script) { _script = std::move(script); }
    // Whether the next client shows its log panel.
    void setDebug(bool debug) { _debug = debug; }

    // Puts the client's state back to a fresh start, then opens a client in a window of
    // `window` against a new service, whose `first` is answered with `firstBody` (left to the
    // script when empty). Returns before anything has been sent.
    bool open(const QSize& window, const QByteArray& firstBody);
    bool open(const QSize& window = QSize(360, 640), const QJsonObject& first = linkedFirst());
    // Lets the queue send `first` and waits until the client has handled its reply and
    // opened the first page.
    bool waitFirstHandled();
    // open() and waitFirstHandled().
    bool start(const QSize& window = QSize(360, 640), const QJsonObject& first = linkedFirst());
    // Ends the client; its service stays until the next open().
    void stop();

    Main* main() const { return _main.get(); }
    FakeService* service() const { return _service.get(); }

private:
    std::unique_ptr<FakeService> _service;
    std::unique_ptr<Main> _main;
    FakeService::Script _script;
    QByteArray _first;
    bool _debug = false;
};
