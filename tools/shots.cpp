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
//   images_portrait.png   the image chooser over 14 pictures, two of them ticked and uploaded
//   images_landscape.png  the same after a turn
//   images_empty.png      the image chooser on a device without pictures
//   bar_four_lines.png    the answer bar under a question, grown to four lines
//   bar_landscape.png     the same bar after a turn
//   bar_closed.png        the bar of a closed question
//   viewer_portrait.png   the photo viewer with a 3 by 4 photo, fitted
//   viewer_zoomed.png     the viewer with a site photo at full size, zoomed in and panned
//   viewer_landscape.png  the viewer after a turn
#include "DemoPictures.h"
#include "EventLoop.h"
#include "QuestionHarness.h"
#include "SignedInClient.h"
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/ImgChooserCallback.h"
#include "feed/MainPage.h"
#include "images/ImgChooser.h"
#include "images/ImgChooserItem.h"
#include "images/ImgViewer.h"
#include "platform/DeviceId.h"
#include "platform/StorageRoots.h"
#include "question/AnswerInput.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/ImgLoader.h"
#include "ui/SmilePage.h"
#include "ui/SmileRegistry.h"
#include "ui/TextBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsPixmapItem>
#include <QImageWriter>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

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

bool openQuestion(Main* main) {
    // The picker of the shot before is still open over the page.
    if (SmilePage* picker = main->smilePicker())
        picker->close();
    QuestionHarness::registerAsQuestionPage();
    AppInfo::stage()->dispatchEvent(
        AppEvent(AppEvent::CHANGE_PAGE,
                 {{QStringLiteral("page"), Const::PAGE_QUESTION}, {QStringLiteral("id"), 1}}));
    QTest::qWait(50);
    main->view()->activateWindow();
    return QTest::qWaitForWindowActive(main->view()) && QuestionHarness::last();
}

bool turn(Main* main, const QSize& size) {
    main->view()->resize(size);
    return waitFor([main, size] { return main->view()->size() == size; });
}

bool barShots(Main* main, Shots& shots) {
    if (!openQuestion(main))
        return false;
    QuestionHarness* page = QuestionHarness::last();
    AnswerInput* bar = page->bar();
    viewTap(main->view(), centreOf(bar->drawing()->part(QStringLiteral("txt_bg"))));
    const QStringList lines{QStringLiteral("Cleaning the contacts fixed mine :)"),
                            QStringLiteral("and changed the fuse,"),
                            QStringLiteral("then it ran for a week."),
                            QStringLiteral("Try that first")};
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0)
            QTest::keyClick(main->view(), Qt::Key_Return);
        QTest::keyClicks(main->view(), lines.at(i));
    }
    QTest::qWait(50);
    if (!shots.save(main, QStringLiteral("bar_four_lines")) || !turn(main, QSize(640, 360)))
        return false;
    QTest::qWait(50);
    if (!shots.save(main, QStringLiteral("bar_landscape")) || !turn(main, QSize(360, 640)))
        return false;
    bar->closedQuestion();
    QTest::qWait(50);
    return shots.save(main, QStringLiteral("bar_closed"));
}

bool viewerShots(Main* main, Shots& shots) {
    if (!openQuestion(main))
        return false;
    QuestionHarness* page = QuestionHarness::last();
    // A 3 by 4 photo, then two of the site's as a question block would have them: small
    // bitmaps with the addresses of the full pictures.
    QVariantList mas;
    mas << QPixmap::fromImage(DemoPictures::landscape(3, QSize(600, 800)));
    auto* loader = new ImgLoader(main);
    QList<QGraphicsObject*> parts;
    loader->onLoad([&parts](const QList<QGraphicsObject*>& got) { parts = got; });
    const QStringList addresses{QStringLiteral("img/photos/landscape-2.jpg"),
                                QStringLiteral("img/photos/landscape-5.jpg")};
    loader->loadMas(addresses, ImgLoader::ALIGN_TOP_LEFT, 150, 150);
    if (!waitFor([&parts] { return !parts.isEmpty(); }))
        return false;
    for (int i = 0; i < parts.size(); ++i) {
        auto* bitmap = static_cast<QGraphicsPixmapItem*>(parts.at(i)->childItems().first());
        mas << QVariantMap{{QStringLiteral("bitmap"), bitmap->pixmap()},
                           {QStringLiteral("address"), addresses.at(i)}};
    }
    qDeleteAll(parts);
    page->setPhotos(mas, 0);
    viewTap(main->view(), page->mapRectToScene(page->stripRect()).center());
    ImgViewer* viewer = page->viewer();
    if (!viewer)
        return false;
    QTest::qWait(700);
    if (!shots.save(main, QStringLiteral("viewer_portrait")))
        return false;
    // The next photo, at full size, zoomed in and moved to one side.
    viewDrag(main->view(), {300, 320}, {40, 320});
    if (!waitFor([viewer] { return viewer->isFullSize(1); }))
        return false;
    QTest::qWait(700);
    QWheelEvent wheel(QPointF(180, 320), main->view()->viewport()->mapToGlobal(QPointF(180, 320)),
                      QPoint(), QPoint(0, 600), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(main->view()->viewport(), &wheel);
    QTest::qWait(1000);
    viewDrag(main->view(), {180, 320}, {300, 380});
    QTest::qWait(700);
    if (!shots.save(main, QStringLiteral("viewer_zoomed")) || !turn(main, QSize(640, 360)))
        return false;
    QTest::qWait(700);
    const bool ok = shots.save(main, QStringLiteral("viewer_landscape"));
    turn(main, QSize(360, 640));
    return ok;
}

// Opens the chooser as a caller does and waits for its scan and thumbnails.
bool openChooser(Main* main) {
    const ImgChooserCallback func = [](const QVariantMap&) {};
    AppInfo::stage()->dispatchEvent(
        AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_IMG_CHOOSER},
                                       {QStringLiteral("key"), QString()},
                                       {QStringLiteral("func"), QVariant::fromValue(func)}}));
    ImgChooser* chooser = main->imgChooser();
    return waitFor([chooser] {
        if (chooser->isScanning())
            return false;
        for (ImgChooserItem* cell : chooser->cells())
            if (!cell->hasThumbnail())
                return false;
        return true;
    });
}

bool chooserShots(Main* main, Shots& shots) {
    QTemporaryDir storage;
    StorageRoots::setUserDirectory(storage.path());
    StorageRoots::setOverride({storage.filePath(QStringLiteral("Pictures"))});
    QDir().mkpath(storage.filePath(QStringLiteral("Pictures")));
    if (!openChooser(main))
        return false;
    QTest::qWait(700); // the buttons fade out
    if (!shots.save(main, QStringLiteral("images_empty")))
        return false;
    QTest::keyClick(main->view(), Qt::Key_Escape);
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < 14; ++i) {
        // Landscapes and portraits of their own colours, like a camera roll.
        const QSize size = i % 3 == 1 ? QSize(300, 400) : QSize(400, 300);
        QImage image(size, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, QColor::fromHsv((i * 41) % 360, 120, 250));
        g.setColorAt(1, QColor::fromHsv((i * 41 + 60) % 360, 200, 140));
        p.fillRect(image.rect(), g);
        p.setBrush(QColor::fromHsv((i * 73) % 360, 160, 255));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(size.width() * 0.3, size.height() * 0.35), 40, 40);
        p.end();
        QFile f(storage.filePath(QStringLiteral("Pictures/IMG_%1.jpg").arg(i)));
        if (!f.open(QIODevice::WriteOnly) || !QImageWriter(&f, "jpeg").write(image))
            return false;
        f.flush();
        f.setFileTime(now.addSecs(-60 * i), QFileDevice::FileModificationTime);
    }
    if (!openChooser(main))
        return false;
    ImgChooser* chooser = main->imgChooser();
    for (int i : {1, 3}) {
        ImgChooserItem* cell = chooser->cells().at(i);
        viewTap(main->view(), cell->mapToScene(QPointF(100, 100)));
        if (!waitFor([cell] { return cell->photoId() > 0; }))
            return false;
    }
    QTest::qWait(700);
    if (!shots.save(main, QStringLiteral("images_portrait")))
        return false;
    main->view()->resize(640, 360);
    if (!waitFor([chooser] {
            for (ImgChooserItem* cell : chooser->cells())
                if (!cell->hasThumbnail())
                    return false;
            return chooser->cells().size() == 10;
        }))
        return false;
    QTest::qWait(700);
    const bool ok = shots.save(main, QStringLiteral("images_landscape"));
    main->view()->resize(360, 640);
    QTest::keyClick(main->view(), Qt::Key_Escape);
    StorageRoots::setOverride({});
    StorageRoots::setUserDirectory({});
    return ok;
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
        if (!chooserShots(main.get(), shots) || !barShots(main.get(), shots) ||
            !viewerShots(main.get(), shots))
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
