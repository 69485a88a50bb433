/*
 * Starts the client, shows its window and runs the event loop until something ends it.
 * Command-line options can turn the same start into a run that ends by itself, after a screenshot,
 * the first handled signal or a filled feed, and reports through its exit code. Settings are
 * parsed and applied before the window is built, and the signals are connected before the loop
 * starts.
 */
#include "shell/Main.h"
#include "core/AppInfo.h"
#include "feed/MainPage.h"
#include "shell/ClientSettings.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>

namespace {

// A phone-shaped window (9:16) that fits the screen it opens on.
QSize defaultWindowSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int avail = screen ? screen->availableGeometry().height() : 800;
    // With 1080 available the height is 972 and the width 546; with no screen, 800 gives 720 by
    // 405.
    const int h = qBound(480, int(avail * 0.9), 1280);
    return QSize(h * 9 / 16, h);
}

} // namespace

int main(int argc, char* argv[]) {
    // The web view of social sign-in shares OpenGL contexts with the window; Qt wants to
    // know before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vopramo"));
    QCoreApplication::setApplicationName(QStringLiteral("vopramo"));
    QCoreApplication::setApplicationVersion(AppInfo::VERSION);

    ClientSettings settings;
    QString error;
    if (!settings.parse(QCoreApplication::arguments(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        // parse() also returns false for the usage text, which counts as success; any other
        // message exits with 2.
        return error.startsWith(QLatin1String("Usage")) ? 0 : 2;
    }
    settings.apply();
    Fonts::install();

    auto* root = new Main(settings.size.isEmpty() ? defaultWindowSize() : settings.size);
    MainView* view = root->view();

    if (!settings.screenshot.isEmpty()) {
        const QString file = settings.screenshot;
        // Counted from the start of the event loop at the earliest, whatever the page has loaded
        // by then.
        QTimer::singleShot(settings.screenshotDelay, &app, [view, file]() {
            const bool ok = view->grab().save(file, "PNG");
            if (!ok)
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            QCoreApplication::exit(ok ? 0 : 1);
        });
    }
    if (settings.exitAfterFirst) {
        QObject::connect(root, &Main::firstHandled, &app, []() {
            std::printf("first handled\n");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    }
    if (settings.exitAfterFeed) {
        // The feed is looked up only once this signal comes, as the current page is decided by
        // then.
        QObject::connect(root, &Main::firstHandled, &app, [root]() {
            auto* feed = qobject_cast<MainPage*>(root->pages()->currentPage());
            if (!feed) {
                std::printf("no feed opened\n");
                std::fflush(stdout);
                QCoreApplication::exit(1);
                return;
            }
            QObject::connect(feed, &MainPage::laidOut, feed, [feed]() {
                // A layout without entries does not count; the run waits for a later one.
                if (feed->entries().isEmpty())
                    return;
                std::printf("feed laid out\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        });
    }
    const int rc = app.exec();
    // exit() only ends the loop, so control returns here and the window goes while the application
    // object still exists.
    delete root;
    return rc;
}
