#pragma once

#include "FakeService.h"
#include "SiteProcess.h"

#include <QObject>
#include <QSize>
#include <QSqlDatabase>
#include <memory>

class Main;

// The demo site in a process of its own behind a recording relay, for suites that drive the
// whole client against it: the relay tells what the client sent and how often, and a
// read-only connection to the site's database what reached it.
class RelayedSite : public QObject {
    Q_OBJECT
public:
    explicit RelayedSite(QObject* parent = nullptr);
    ~RelayedSite() override;

    // Starts the site and the relay in front of it; error() says why when it cannot.
    bool start();
    void stop();
    QString error() const { return _error; }

    FakeService* relay() const { return _relay; }
    SiteProcess& site() { return _site; }
    // The site's database, read-only.
    QSqlDatabase db() const;

    // A client of `size` started as the demo device against the relay (whose record starts
    // empty), once its feed is on screen; null when it did not get there in time.
    std::unique_ptr<Main> openClient(const QSize& size = QSize(360, 640));

private:
    SiteProcess _site;
    FakeService* _relay = nullptr;
    QString _connection;
    QString _error;
};
