// Writes pictures of screens for a person to look at, into the folder given as the first
// argument (created if missing): the client signed in as the demo member against a fresh
// demo site, off-screen unless QT_QPA_PLATFORM says otherwise.
//
//   menu_portrait.png     the open side menu with an unread badge
//   menu_search_long.png  the search field holding more text than it shows, caret at its end
//   menu_landscape.png    the open side menu after a turn
//   feed_402.png          the member's answers
//   feed_431.png          the answers with unread comments, in their sections
//   picker.png            the smile picker with the site's smiles
//   picker_waiting.png    the smile picker while the pictures are still coming
#include "SignedInClient.h"
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "feed/MainPage.h"
#include "platform/DeviceId.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/SmileRegistry.h"
#include "ui/TextBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

bool waitFor(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(10);
    }
    return true;
}

QPointF centreOf(ArtPart* part) {
    return part->mapToScene(part->contentRect()).boundingRect().center();
}

class Shots {
public:
    explicit Shots(const QString& folder) : _folder(folder) {}

    bool save(Main* main, const QString& name) {
        const QString file = QDir(_folder).filePath(name + QStringLiteral(".png"));
        if (!main->view()->grab().save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
        std::printf("%s\n", qPrintable(file));
        return true;
    }

private:
    QString _folder;
};

// A client signed in as the demo member of the site at `siteUrl`, on its first feed.
std::unique_ptr<Main> openClient(const QString& siteUrl) {
    resetClientState();
    AppInfo::SITE_URL = siteUrl;
    DeviceId::setOverride(QStringLiteral("vopramo-demo-device"));
    auto main = std::make_unique<Main>(QSize(360, 640));
    QSignalSpy handled(main.get(), &Main::firstHandled);
    if (!handled.wait(20000))
        return nullptr;
    return main;
}

bool feedLoaded(Main* main) {
    auto* feed = qobject_cast<MainPage*>(main->pages()->currentPage());
    return feed && !feed->isLoading();
}

bool menuShots(Main* main, Shots& shots) {
    main->menu()->setUnreadAnswer(3);
    main->showMenu(false);
    QTest::qWait(50);
    if (!shots.save(main, QStringLiteral("menu_portrait")))
        return false;
    main->view()->activateWindow();
    if (!QTest::qWaitForWindowActive(main->view()))
        return false;
    viewTap(main->view(), centreOf(main->menu()->cont()->part(QStringLiteral("txt_bg"))));
    QTest::keyClicks(main->view(), QStringLiteral("how do I keep a long search on one line in "
                                                  "the field"));
    if (!shots.save(main, QStringLiteral("menu_search_long")))
        return false;
    main->view()->resize(640, 360);
    if (!waitFor([main] { return main->view()->width() == 640; }))
        return false;
    main->showMenu(false);
    QTest::qWait(50);
    const bool ok = shots.save(main, QStringLiteral("menu_landscape"));
    main->view()->resize(360, 640);
    return ok;
}

bool feedShots(Main* main, Shots& shots) {
    for (int kind : {402, 431}) {
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE,
                     {{QStringLiteral("page"), Const::PAGE_MAIN}, {QStringLiteral("type"), kind}}));
        if (!waitFor([main] { return feedLoaded(main); }))
            return false;
        QTest::qWait(1500); // avatars and smile pictures
        if (!shots.save(main, QStringLiteral("feed_%1").arg(kind)))
            return false;
    }
    return true;
}

bool pickerShot(Main* main, Shots& shots, const QString& name) {
    auto* field = new TextBox(main->contentLayer());
    field->setVisible(false);
    AppInfo::stage()->dispatchEvent(AppEvent(
        AppEvent::SHOW_SMILE, {{QStringLiteral("tf"), QVariant::fromValue<QObject*>(field)}}));
    QTest::qWait(300);
    return shots.save(main, name);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: shots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    if (qEnvironmentVariableIsEmpty("VOPRAMO_SITE_BIN"))
        qputenv("VOPRAMO_SITE_BIN", VOPRAMO_SITE_BIN_PATH);
    Fonts::install();
    Shots shots(folder);

    SiteProcess site;
    if (!site.start()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(site.error()));
        return 1;
    }
    {
        std::unique_ptr<Main> main = openClient(site.baseUrl());
        if (!main || !waitFor([&] { return feedLoaded(main.get()); })) {
            std::fprintf(stderr, "the client did not open its feed\n");
            return 1;
        }
        QTest::qWait(1000); // the member's picture in the menu
        if (!menuShots(main.get(), shots) || !feedShots(main.get(), shots))
            return 1;
        if (!waitFor([] { return SmileRegistry::arrived(); }) ||
            !pickerShot(main.get(), shots, QStringLiteral("picker")))
            return 1;
    }

    // The same start-up, with the smile pictures held back.
    SignedInClient waiting;
    waiting.setScript([](const FakeService::Request& r) {
        if (r.path.startsWith(QLatin1String("/img/smiles/")))
            return FakeService::hold();
        return FakeService::json(FakeService::echo(r));
    });
    if (!waiting.start() || !pickerShot(waiting.main(), shots, QStringLiteral("picker_waiting")))
        return 1;
    return 0;
}
