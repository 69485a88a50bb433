/*
 * Starts the demo site, puts a relay in front of it and opens the site's SQLite file for reading.
 * start() has to succeed before openClient() or db() is used, since the client is pointed at the
 * relay's address. stop() lets go of the database before it ends the site.
 */
#include "RelayedSite.h"

#include "TestEnv.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "feed/MainPage.h"
#include "platform/DeviceId.h"
#include "shell/Main.h"
#include "shell/PageManager.h"

#include <QSqlError>
#include <QTest>
#include <QUrl>

namespace {
// Feeds of the demo site come in well within this, even under the sanitizers.
constexpr int OPEN_TIMEOUT_MS = 20000;
} // namespace

RelayedSite::RelayedSite(QObject* parent) : QObject(parent) {
    // One site a suite: its suites read the database by this name too.
    _connection = QStringLiteral("site-read");
}

RelayedSite::~RelayedSite() {
    stop();
}

// A failing step leaves the earlier ones running: if the relay cannot listen, the site stays up
// until stop() or the destructor.
bool RelayedSite::start() {
    if (!_site.start()) {
        _error = _site.error();
        return false;
    }
    _relay = new FakeService(this);
    if (!_relay->listen()) {
        _error = QStringLiteral("the relay could not listen");
        return false;
    }
    _relay->setUpstream(QUrl(_site.baseUrl()));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), _connection);
    db.setDatabaseName(_site.dataDir() + QStringLiteral("/site.sqlite"));
    // Connect options take effect only when set before open().
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        _error = QStringLiteral("the site's database does not open: ") + db.lastError().text();
        return false;
    }
    return true;
}

void RelayedSite::stop() {
    if (QSqlDatabase::contains(_connection)) {
        // The false keeps database() from opening the connection just to close it. The temporary
        // handle is gone by the next line, as removeDatabase() expects no handle in use.
        QSqlDatabase::database(_connection, false).close();
        QSqlDatabase::removeDatabase(_connection);
    }
    _site.stop();
}

QSqlDatabase RelayedSite::db() const {
    return QSqlDatabase::database(_connection);
}

std::unique_ptr<Main> RelayedSite::openClient(const QSize& size) {
    resetClientState();
    // Set after the reset and before Main is built, so the client starts out with the relay's
    // address.
    AppInfo::SITE_URL = _relay->baseUrl();
    DeviceId::setOverride(QStringLiteral("vopramo-demo-device"));
    _relay->clear();
    auto main = std::make_unique<Main>(size);
    const bool onFeed = QTest::qWaitFor(
        [&main] {
            if (main->pages()->currentName() != Const::PAGE_MAIN)
                return false;
            auto* feed = qobject_cast<MainPage*>(main->pages()->currentPage());
            return feed && !feed->isLoading();
        },
        OPEN_TIMEOUT_MS);
    if (!onFeed)
        main.reset();
    return main;
}
