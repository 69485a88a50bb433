/*
 * Drives the photo viewer through a real window with simulated taps, drags, wheel turns and
 * touches, and checks where the photo ends up. Each test calls start() to sign in a client and
 * open the question page, then usually open() to tap the photo strip and let the photo settle.
 * Movement runs on a virtual clock that the tests push forward with Clock::advance, while
 * downloads and window resizing go through the event loop and are awaited with QTRY macros.
 * cleanup() stops the client after each test, so no page, viewer or pointer into the window may be
 * kept from one test to the next.
 */
#include "QuestionHarness.h"
#include "SignedInClient.h"
#include "TestInput.h"
#include "TestPictures.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "images/ImgViewer.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"
#include "ui/ImgLoader.h"
#include "ui/Layer.h"

#include <QGraphicsPixmapItem>
#include <QPointingDevice>
#include <QtTest>
#include <cmath>

namespace {

QPixmap photo(const QSize& size, int shade = 0) {
    QPixmap pixmap(size);
    // The hue moves on by 70 degrees per shade and wraps at 360, so neighbouring photos of a set
    // differ in colour: shade 1 is 70, shade 6 is 420 - 360 = 60.
    pixmap.fill(QColor::fromHsv((shade * 70) % 360, 160, 220));
    return pixmap;
}

QVariantList photos(const QList<QSize>& sizes) {
    QVariantList mas;
    for (int i = 0; i < sizes.size(); ++i)
        mas << photo(sizes.at(i), i);
    return mas;
}

} // namespace

// The photo viewer over a signed-in client's question page (a harness that opens it from a
// tap on its photo strip, as the question page does), driven through the window: fitting,
// dragging, paging, zooming by pinch and Ctrl + wheel, double taps, the edge corrections,
// turning the device, the back key and the header, and the full-size pictures.
class TestImgViewer : public QObject {
    Q_OBJECT

    SignedInClient _client;
    // Borrowed from _client: set by start(), reset by cleanup(), and valid only between the two.
    // view() and the other helpers use it without a check.
    Main* _main = nullptr;
    QPointingDevice* _touch = nullptr;
    QHash<QString, FakeService::Reaction> _pictures; // served by path

    void start(const QSize& window = QSize(720, 1280)) {
        // Set before the client starts, so that the sign-in requests are answered too. The table
        // is looked up at each request; a path it does not hold gets a JSON echo, which is no
        // picture.
        _client.setScript([this](const FakeService::Request& r) {
            if (_pictures.contains(r.path))
                return _pictures.value(r.path);
            return FakeService::json(FakeService::echo(r));
        });
        // As in the other helpers, a failing QVERIFY leaves only start(); the calling test goes
        // on.
        QVERIFY(_client.start(window, SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        go(Const::PAGE_QUESTION, {{"id", 3}});
        QVERIFY(page());
    }
    void go(const QString& name, const QVariantMap& params = {}) {
        QVariantMap data = params;
        // Inserted after the copy, so the name given here wins over a "page" entry in params.
        data.insert("page", name);
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, data));
        // Objects given to deleteLater() wait for an event loop, and none runs here. Sending those
        // events by hand makes the old page and its viewer go before the next check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QuestionHarness* page() const { return QuestionHarness::last(); }
    // Null while no viewer is open. shown() and centre() use the result unchecked, so they need an
    // open viewer.
    ImgViewer* viewer() const { return page() ? page()->viewer() : nullptr; }
    QGraphicsView* view() const { return _main->view(); }
    // Read afresh at each call, so that W() and H() follow the window when a test turns the
    // device.
    double W() const { return DeviceInfo::screenWidth; }
    double H() const { return DeviceInfo::screenHeight; }
    // Opens the viewer the way a member does, with a tap on the strip, and lets the photo
    // glide into place.
    void open(const QVariantList& mas, int id = 0) {
        page()->setPhotos(mas, id);
        // The strip's rectangle is in the page's own coordinates, while the tap needs a point in
        // the window, hence the mapping to the scene.
        const QRectF strip = page()->mapRectToScene(page()->stripRect());
        viewTap(view(), strip.center());
        QVERIFY(viewer());
        // Longer than the glide, which fitsOnTheScreen finds finished after 550 ms.
        Clock::advance(600);
    }
    QRectF shown() const { return viewer()->photoRect(viewer()->currentIndex()); }
    // The holder's position is the middle of the photo, not its corner: a settled photo that fits
    // stands at (W/2, H/2).
    QPointF centre() const { return viewer()->holder(viewer()->currentIndex())->pos(); }
    void wheel(int delta, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        // The pointer is put at the middle of the screen, which is also the middle of a settled
        // photo, so zooming does not shift it. A delta of 120 is one notch; 960 makes eight.
        const QPointF at(W() / 2, H() / 2);
        QWheelEvent e(at, view()->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view()->viewport(), &e);
    }
    // Two fingers about the screen's centre, from `from` to `to` screen points apart.
    void pinch(double from, double to, int steps = 8) {
        QWidget* vp = view()->viewport();
        const QPointF c(W() / 2, H() / 2);
        // Each finger is half the distance from the middle, on its own side: 200 apart on a 720
        // wide screen puts them at x = 260 and x = 460.
        auto at = [c](double d, int side) { return (c + QPointF(side * d / 2, 0)).toPoint(); };
        // The temporary sequence sends its event when the statement ends, so both fingers arrive
        // together in one touch event. Split over two statements they would be two events.
        QTest::touchEvent(vp, _touch).press(0, at(from, -1)).press(1, at(from, 1));
        for (int i = 1; i <= steps; ++i) {
            // Even steps: from 200 to 400 in eight steps the first move is at 225 and the last at
            // 400.
            const double d = from + (to - from) * i / steps;
            Clock::advance(16);
            QTest::touchEvent(vp, _touch).move(0, at(d, -1)).move(1, at(d, 1));
        }
        QTest::touchEvent(vp, _touch).release(0, at(to, -1)).release(1, at(to, 1));
    }
    int fetched(const QString& path) const {
        int n = 0;
        for (const FakeService::Request& r : _client.service()->requests())
            n += r.path == path ? 1 : 0;
        return n;
    }
    static void compareRects(const QRectF& actual, const QRectF& expected) {
        // Allows less than one point of difference on position and size, since fitted sizes are
        // often fractions, such as 1280 / 3. On failure the message gives both rectangles.
        QVERIFY2(std::abs(actual.left() - expected.left()) < 1 &&
                     std::abs(actual.top() - expected.top()) < 1 &&
                     std::abs(actual.width() - expected.width()) < 1 &&
                     std::abs(actual.height() - expected.height()) < 1,
                 qPrintable(QString("%1,%2 %3x%4 instead of %5,%6 %7x%8")
                                .arg(actual.left())
                                .arg(actual.top())
                                .arg(actual.width())
                                .arg(actual.height())
                                .arg(expected.left())
                                .arg(expected.top())
                                .arg(expected.width())
                                .arg(expected.height())));
    }
    QRectF centred(const QSizeF& size) const {
        // The corner is negative where the photo is larger than the screen: 960 by 1280 on 720 by
        // 1280 starts at x = 360 - 480 = -120.
        return QRectF(QPointF(W() / 2 - size.width() / 2, H() / 2 - size.height() / 2), size);
    }

private slots:
    void initTestCase() {
        // Comes before any client starts, so that everything built later runs on the clock the
        // tests move.
        Clock::useVirtualTime();
        Fonts::install();
        // From here on, opening PAGE_QUESTION builds the harness, which is what page() finds.
        QuestionHarness::registerAsQuestionPage();
        _touch = QTest::createTouchDevice();
    }
    void cleanupTestCase() {
        // Registered with the application, which does not take it along.
        delete _touch;
        _touch = nullptr;
    }
    void init() { _pictures.clear(); }
    void cleanup() {
        // The window goes with the client, so _main is cleared right after and cannot be used by
        // the next test before its start().
        _client.stop();
        _main = nullptr;
    }

    void fitsOnTheScreen_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("fitted");
        const QSize portrait(720, 1280), landscape(1280, 720);
        // A photo wider than high meets the screen's sides, any other its top and bottom,
        // whichever way the screen stands: it may stand out past the other pair of edges.
        QTest::newRow("3 by 4 on a 720 by 1280 screen")
            << portrait << QSize(300, 400) << QSizeF(960, 1280);
        QTest::newRow("4 by 3 in portrait") << portrait << QSize(400, 300) << QSizeF(720, 540);
        // A square is not wider than high, so it is fitted to the height and becomes wider than a
        // portrait screen.
        QTest::newRow("square in portrait") << portrait << QSize(500, 500) << QSizeF(1280, 1280);
        QTest::newRow("the screen's proportions")
            << portrait << QSize(360, 640) << QSizeF(720, 1280);
        QTest::newRow("tall strip in portrait") << portrait << QSize(100, 400) << QSizeF(320, 1280);
        QTest::newRow("3 by 4 in landscape") << landscape << QSize(300, 400) << QSizeF(540, 720);
        QTest::newRow("square in landscape") << landscape << QSize(500, 500) << QSizeF(720, 720);
        // One pixel more in width is enough to switch to the sides: the photo gets 1280 wide and
        // about 1277 high, where the square above stops at 720.
        QTest::newRow("a hair wider than high in landscape")
            << landscape << QSize(401, 400) << QSizeF(1280, 1280 * 400.0 / 401);
        QTest::newRow("4 by 3 in landscape") << landscape << QSize(400, 300) << QSizeF(1280, 960);
        QTest::newRow("panorama in landscape")
            << landscape << QSize(3000, 1000) << QSizeF(1280, 1280.0 / 3);
        // There is no limit to enlarging: 30 by 20 grows 24 times.
        QTest::newRow("tiny picture grows") << portrait << QSize(30, 20) << QSizeF(720, 480);
    }
    void fitsOnTheScreen() {
        QFETCH(QSize, window);
        QFETCH(QSize, picture);
        QFETCH(QSizeF, fitted);
        start(window);
        // Does the steps of open() by hand, because open() lets the glide finish and this test
        // looks at its start and middle.
        page()->setPhotos(photos({picture}));
        viewTap(view(), page()->mapRectToScene(page()->stripRect()).center());
        QVERIFY(viewer());
        // It starts in the top left corner, as wide as the screen, and glides into place.
        QCOMPARE(centre(), QPointF(0, 0));
        QCOMPARE(shown().width(), W());
        Clock::advance(250);
        // Still on the way after 250 ms: it has left the corner but not reached the middle.
        QVERIFY(centre().x() > 0 && centre().x() < W() / 2);
        Clock::advance(300);
        compareRects(shown(), centred(fitted));
        QVERIFY(viewer()->holder(0)->isVisible());
    }

    void dragFollowsTheFingerAndSpringsBack() {
        start();
        open(photos({{400, 300}}));
        const QRectF fitted = shown();
        viewPress(view(), {300, 600});
        viewMove(view(), {350, 640});
        // The photo moves by exactly the finger's way from the press, 50 and 40, with nothing lost
        // to a drag threshold.
        QCOMPARE(centre(), QPointF(W() / 2 + 50, H() / 2 + 40));
        viewMove(view(), {200, 500});
        // Measured from the press at (300, 600) again, not from the last move, so the offset is
        // -100 both ways.
        QCOMPARE(centre(), QPointF(W() / 2 - 100, H() / 2 - 100));
        viewRelease(view(), {200, 500});
        Clock::advance(600);
        // At 720 by 540 the photo has nothing to pan sideways and was not dragged far enough to
        // page, so it goes back to where it was.
        compareRects(shown(), fitted);
    }

    void pagesPastTheEdges_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("dx"); // how far the finger drags the photo
        QTest::addColumn<int>("shownAfter");
        // On release the distance decides. A 720 wide photo dragged by 500 keeps 220 on the screen
        // and pages; dragged by 300 it keeps 420 and comes back.
        QTest::newRow("to the next") << 3 << 0 << -500 << 1;
        QTest::newRow("to the last") << 3 << 1 << -500 << 2;
        // The set does not wrap around: at either end, and with a single photo, a long drag just
        // springs back.
        QTest::newRow("past the last comes back") << 3 << 2 << -500 << 2;
        QTest::newRow("to the previous") << 3 << 2 << 500 << 1;
        QTest::newRow("past the first comes back") << 3 << 0 << 500 << 0;
        QTest::newRow("one photo, to the left") << 1 << 0 << -500 << 0;
        QTest::newRow("one photo, to the right") << 1 << 0 << 500 << 0;
        QTest::newRow("not far enough") << 3 << 1 << -300 << 1;
        QTest::newRow("back not far enough") << 3 << 1 << 300 << 1;
    }
    void pagesPastTheEdges() {
        QFETCH(int, count);
        QFETCH(int, first);
        QFETCH(int, dx);
        QFETCH(int, shownAfter);
        start();
        // Photos that are not zoomed in once fitted on 720 by 1280: two wider than high, at
        // the screen's width, and a 3 by 5 one fitted to the height, 768 wide (less than
        // ZOOMED_BY wider than the screen, so it pages too).
        const QList<QSize> all{{400, 300}, {300, 500}, {400, 200}};
        const QList<QSizeF> fitted{{720, 540}, {768, 1280}, {720, 360}};
        const QList<QSize> sizes = all.mid(0, count);
        open(photos(sizes), first);
        QCOMPARE(viewer()->currentIndex(), first);
        const QPointF from(W() / 2, H() / 2);
        viewDrag(view(), from, from + QPointF(dx, 0));
        // The index changes on release, before the clock moves on; only the glide of the new photo
        // takes time.
        QCOMPARE(viewer()->currentIndex(), shownAfter);
        if (shownAfter != first) {
            QVERIFY(!viewer()->holder(first)->isVisible());
            // The new photo comes in from the side the old one left by.
            const double w = shown().width();
            // The new photo starts just outside the screen. Coming from the right, the 768 wide
            // one has its centre at 720 + 384 = 1104, which puts its left edge at 720.
            QCOMPARE(centre(), QPointF(dx < 0 ? W() + w / 2 : -w / 2, H() / 2));
        }
        QVERIFY(viewer()->holder(shownAfter)->isVisible());
        Clock::advance(600);
        compareRects(shown(), centred(fitted.at(shownAfter)));
    }

    void portraitPhotoPansAndNeverPages_data() {
        QTest::addColumn<bool>("paged"); // reached by paging from a 4 by 3 photo
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<double>("left"); // of the photo once it has settled
        // Fitted to the height, 960 by 1280: 240 to pan. Dragged far enough that a photo
        // not zoomed in would page, it stays and comes back to the screen's edges. A press at
        // the very left edge, where the side menu's drag strip lies, still takes the photo.
        QTest::newRow("far to the left")
            << false << QPointF(700, 640) << QPointF(20, 640) << -240.0;
        QTest::newRow("far to the right, from the edge")
            << false << QPointF(3, 640) << QPointF(700, 640) << 0.0;
        QTest::newRow("far to the left, after a page")
            << true << QPointF(700, 640) << QPointF(20, 640) << -240.0;
        QTest::newRow("far to the right, after a page")
            << true << QPointF(60, 640) << QPointF(700, 640) << 0.0;
        // -120 - 100 = -220 lies between -240 and 0, so the photo stays where it was let go.
        QTest::newRow("panned inside") << false << QPointF(300, 640) << QPointF(200, 640) << -220.0;
        // Across, -120 + 100 = -20 is kept. Down, the photo is just as high as the screen, so the
        // 400 is taken back and the top returns to 0.
        QTest::newRow("up and across") << false << QPointF(300, 300) << QPointF(400, 700) << -20.0;
    }
    void portraitPhotoPansAndNeverPages() {
        QFETCH(bool, paged);
        QFETCH(QPointF, from);
        QFETCH(QPointF, to);
        QFETCH(double, left);
        start();
        // Both ways lead to photo 1, which has a neighbour on either side, so a wrong page turn
        // would show in both directions.
        open(photos({{400, 300}, {300, 400}, {300, 400}}), paged ? 0 : 1);
        if (paged) {
            viewDrag(view(), {600, 640}, {100, 640});
            Clock::advance(600);
        }
        QCOMPARE(viewer()->currentIndex(), 1);
        compareRects(shown(), centred(QSizeF(960, 1280)));
        viewPress(view(), from);
        viewMove(view(), to);
        // While the finger has it, it follows.
        QCOMPARE(centre(), QPointF(W() / 2, H() / 2) + (to - from));
        viewRelease(view(), to);
        Clock::advance(600);
        QCOMPARE(viewer()->currentIndex(), 1);
        QVERIFY(!viewer()->holder(0)->isVisible());
        QVERIFY(!viewer()->holder(2)->isVisible());
        compareRects(shown(), QRectF(left, 0, 960, 1280));
        QVERIFY(!_main->menuOpen());
    }

    void edgesAreCorrected_data() {
        QTest::addColumn<int>("wheelDelta");
        QTest::addColumn<QPointF>("drag");
        QTest::addColumn<QString>("edges"); // which edges end on the screen's
        // Eight notches on the 720 by 540 fit: about 2203 by 1652, higher than the screen.
        QTest::newRow("gap on the left") << 960 << QPointF(800, 0) << "left";
        QTest::newRow("gap on the right") << 960 << QPointF(-800, 0) << "right";
        // The top is at 640 - 826 = -186. A drag of 400 opens a gap of about 214 above the photo.
        QTest::newRow("gap at the top") << 960 << QPointF(0, 400) << "top";
        QTest::newRow("gap at the bottom") << 960 << QPointF(0, -400) << "bottom";
        QTest::newRow("gaps at the top and the left") << 960 << QPointF(800, 400) << "left top";
        // Left -841 and top -86 still cover the screen, so nothing is corrected.
        QTest::newRow("panned inside") << 960 << QPointF(-100, 100) << "";
        // Three notches: about 1095 by 821, wider than the screen but not as high.
        QTest::newRow("less high, out at the top") << 360 << QPointF(0, -300) << "top";
        QTest::newRow("less high, out at the bottom") << 360 << QPointF(0, 300) << "bottom";
        // The photo stands about 229 below the top with as much room under it. A shift of 30 keeps
        // it inside, and it is not centred again.
        QTest::newRow("less high, inside") << 360 << QPointF(0, 30) << "";
    }
    void edgesAreCorrected() {
        QFETCH(int, wheelDelta);
        QFETCH(QPointF, drag);
        QFETCH(QString, edges);
        start();
        open(photos({{400, 300}}));
        wheel(wheelDelta);
        Clock::advance(800);
        const QRectF before = shown();
        // Precondition of the rows: below this width the photo would not count as zoomed in and
        // would spring back or page instead of panning.
        QVERIFY(before.width() - W() >= ImgViewer::ZOOMED_BY);
        const QPointF from(W() / 2, H() / 2);
        viewDrag(view(), from, from + drag);
        Clock::advance(600);
        const QRectF after = shown();
        // The correction moves the photo but must not change its size.
        QCOMPARE(after.size(), before.size());
        const QRectF moved = before.translated(drag);
        // Without SkipEmptyParts an empty string would give one empty entry. Here it gives an
        // empty list, and both axes are expected where the drag left them.
        const QStringList e = edges.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(after.left(), e.contains("left")    ? 0.0
                               : e.contains("right") ? W() - after.width()
                                                     : moved.left());
        QCOMPARE(after.top(), e.contains("top")      ? 0.0
                              : e.contains("bottom") ? H() - after.height()
                                                     : moved.top());
    }

    void landscapeZoomNeedsTheScreensHeight_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<int>("wheelDelta");
        QTest::addColumn<bool>("stays");
        // A panorama fits at 1280 by 427.
        QTest::newRow("less high than the screen") << QSize(3000, 1000) << 192 << false;
        QTest::newRow("higher than the screen") << QSize(3000, 1000) << 600 << true;
        // A 4 by 3 photo fits at 1280 by 960, higher than the screen already.
        QTest::newRow("fitted higher than the screen") << QSize(400, 300) << 192 << true;
    }
    void landscapeZoomNeedsTheScreensHeight() {
        QFETCH(QSize, picture);
        QFETCH(int, wheelDelta);
        QFETCH(bool, stays);
        start(QSize(1280, 720));
        open(photos({picture}));
        const QRectF fitted = shown();
        wheel(wheelDelta);
        // Looked at before the clock moves: by its width the photo counts as zoomed in, so if it
        // goes back, its height is the reason.
        QVERIFY(shown().width() - W() >= ImgViewer::ZOOMED_BY);
        const QSizeF zoomed = shown().size();
        // Gives the wheel time to settle and the photo time to glide back, if it is going to.
        Clock::advance(800);
        if (stays)
            QCOMPARE(shown().size(), zoomed);
        else
            compareRects(shown(), fitted);
    }

    void doubleTapFitsAgain() {
        start();
        open(photos({{400, 300}}));
        const QRectF fitted = shown();
        wheel(600);
        Clock::advance(800);
        // Moves the zoomed photo off the middle, so the double tap has to restore both size and
        // place.
        viewDrag(view(), {360, 640}, {460, 700});
        Clock::advance(600);
        const QRectF zoomed = shown();
        QVERIFY(zoomed.width() > fitted.width() * 1.5);
        // One tap alone leaves the zoom.
        viewTap(view(), {300, 300});
        Clock::advance(600);
        QCOMPARE(shown(), zoomed);
        // Puts 1600 ms between the single tap and the next one, so that the two cannot pair up as
        // a double tap.
        Clock::advance(1000);
        viewTap(view(), {300, 300});
        // The second tap follows after 100 ms and a few points away, as a real finger would, and
        // still has to count as the same spot.
        Clock::advance(100);
        viewTap(view(), {305, 302});
        Clock::advance(600);
        compareRects(shown(), fitted);
    }

    void ctrlWheelZooms() {
        start();
        open(photos({{400, 300}}));
        const QRectF fitted = shown();
        // Without Ctrl the wheel does nothing to the photo.
        wheel(120, Qt::NoModifier);
        QCOMPARE(shown(), fitted);
        wheel(120);
        QCOMPARE(shown().size(), fitted.size() * ImgViewer::WHEEL_ZOOM);
        QCOMPARE(shown().center(), fitted.center());
        // Notches multiply: two give the fitted width times WHEEL_ZOOM squared.
        wheel(120);
        QCOMPARE(shown().width(), fitted.width() * std::pow(ImgViewer::WHEEL_ZOOM, 2));
        // Zoomed out below the fitted size, it settles back to it.
        wheel(-720);
        QVERIFY(shown().width() < fitted.width());
        // A wheel has no release to end the gesture, so the photo returns after a pause of
        // WHEEL_SETTLE_MS. The 600 on top covers the glide.
        Clock::advance(ImgViewer::WHEEL_SETTLE_MS + 600);
        compareRects(shown(), fitted);
    }

    void pinchZooms() {
        start();
        open(photos({{400, 300}}));
        const QRectF fitted = shown();
        // The recogniser starts the gesture on the fingers' first move: the photo grows as
        // the fingers part from there on (from 225 to 400 points apart).
        pinch(200, 400);
        // The factor is about 1.78, which takes 720 by 540 to 1280 by 960.
        const QSizeF grown = fitted.size() * (400.0 / 225.0);
        // About its centre; the finger that came first did not drag it.
        compareRects(shown(), centred(grown));
        // Well wider than the screen, the photo counts as zoomed in and must keep its size after
        // the release.
        Clock::advance(600);
        compareRects(shown(), centred(grown));
        // Pinched smaller than fitted, it returns to the fitted size on release.
        pinch(400, 100);
        // This pinch counts from its first move too, at 362.5 apart. 1280 * 100 / 362.5 is about
        // 353, less than the fitted 720.
        QVERIFY(shown().width() < fitted.width());
        Clock::advance(600);
        compareRects(shown(), fitted);
    }

    void backKeyClosesTheViewerAndTheHeaderReturns() {
        start();
        SimplePage* before = _main->pages()->currentPage();
        QVERIFY(AppInfo::hdrShow());
        open(photos({{400, 300}}));
        QVERIFY(!AppInfo::hdrShow());
        QVERIFY(!_main->header()->isVisible());
        // With the header hidden the content moves up to the top edge. On closing it goes back
        // down by hdrHeight.
        QCOMPARE(_main->contentLayer()->y(), 0.0);
        // The viewer covers the whole screen from its top left.
        QCOMPARE(viewer()->mapRectToScene(viewer()->boundingRect()), QRectF(0, 0, W(), H()));
        // A QPointer turns null when its object is destroyed, so it tells a deleted viewer from
        // one that is merely hidden.
        QPointer<ImgViewer> open = viewer();
        QTest::keyClick(view(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(open.isNull());
        QVERIFY(AppInfo::hdrShow());
        QVERIFY(_main->header()->isVisible());
        QCOMPARE(_main->contentLayer()->y(), AppInfo::hdrHeight());
        // The first back key is used up by the viewer: the page under it must be the same object
        // as before.
        QCOMPARE(_main->pages()->currentPage(), before);
        // The next back key leaves the page.
        QTest::keyClick(view(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
    }

    void headerReturnsWhenThePageGoesWithTheViewer() {
        start();
        open(photos({{400, 300}}));
        QVERIFY(!AppInfo::hdrShow());
        // The page opens itself again (a reload): the old page and its viewer go.
        go(Const::PAGE_QUESTION, {{"id", 3}});
        QVERIFY(AppInfo::hdrShow());
        QVERIFY(_main->header()->isVisible());
        // viewer() asks the newest page, so this shows that the reloaded page starts without a
        // viewer.
        QVERIFY(!viewer());
    }

    void turningTheDeviceFitsAgain_data() {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("before");
        QTest::addColumn<QSize>("after");
        QTest::addColumn<QSizeF>("fitted"); // on the turned screen
        const QSize portrait(720, 1280), landscape(1280, 720);
        QTest::newRow("4 by 3 to landscape")
            << QSize(400, 300) << portrait << landscape << QSizeF(1280, 960);
        QTest::newRow("3 by 4 to landscape")
            << QSize(300, 400) << portrait << landscape << QSizeF(540, 720);
        QTest::newRow("4 by 3 to portrait")
            << QSize(400, 300) << landscape << portrait << QSizeF(720, 540);
        QTest::newRow("3 by 4 to portrait")
            << QSize(300, 400) << landscape << portrait << QSizeF(960, 1280);
    }
    void turningTheDeviceFitsAgain() {
        QFETCH(QSize, picture);
        QFETCH(QSize, before);
        QFETCH(QSize, after);
        QFETCH(QSizeF, fitted);
        start(before);
        open(photos({picture}));
        // Zooms in first, so the turn has to drop the zoom and not just centre the photo again.
        wheel(600);
        Clock::advance(800);
        view()->resize(after);
        // The resize reaches the page through the event loop in real time. Moving the virtual
        // clock would not bring it.
        QTRY_COMPARE(W(), double(after.width()));
        QCOMPARE(viewer()->boundingRect(), QRectF(QPointF(0, 0), QSizeF(after)));
        // The new fit is reached by a glide as well, so it needs its time before the comparison.
        Clock::advance(600);
        compareRects(shown(), centred(fitted));
    }

    void worksAfterAPageChange() {
        start();
        // Leaving for another page and coming back must not upset the header: it shows now, hides
        // with the viewer and returns with the back key.
        go(Const::PAGE_NEWS);
        go(Const::PAGE_BACK);
        QVERIFY(AppInfo::hdrShow());
        open(photos({{400, 300}, {400, 300}}));
        QVERIFY(!AppInfo::hdrShow());
        viewDrag(view(), {600, 640}, {100, 640});
        QCOMPARE(viewer()->currentIndex(), 1);
        QTest::keyClick(view(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!viewer());
        QVERIFY(AppInfo::hdrShow());
    }

    void fullSizeReplacesTheStripBitmap_data() {
        QTest::addColumn<QSize>("full");
        QTest::addColumn<int>("pixelsWide"); // of the bitmap shown at the end
        QTest::newRow("full size") << QSize(1600, 1200) << 1600;
        // Decoded no larger than twice the screen's long side.
        QTest::newRow("capped") << QSize(3000, 2250) << 2560;
    }
    void fullSizeReplacesTheStripBitmap() {
        QFETCH(QSize, full);
        QFETCH(int, pixelsWide);
        _pictures.insert("/img/p1.png",
                         FakeService::Reaction{FakeService::Action::Respond,
                                               pngBytes(full.width(), full.height(), Qt::darkGreen),
                                               "image/png"});
        _pictures.insert("/img/p2.png",
                         FakeService::Reaction{FakeService::Action::Respond,
                                               pngBytes(800, 600, Qt::darkBlue), "image/png"});
        start();
        QCOMPARE(ImgViewer::fullSizeCap(), 2560);
        const QString base = _client.service()->baseUrl();
        open({QVariantMap{{"bitmap", photo({160, 120})}, {"address", base + "img/p1.png"}},
              QVariantMap{{"bitmap", photo({160, 120})}, {"address", base + "img/p2.png"}}});
        const QRectF fitted = shown();
        // The download runs in the event loop, not on the virtual clock, so it is polled for.
        QTRY_VERIFY(viewer()->isFullSize(0));
        const QPixmap bitmap = viewer()->shownBitmap(0);
        QCOMPARE(bitmap.width(), pixelsWide);
        // The pixel ratio makes up for the cap: 2560 pixels at a ratio of about 0.85 still report
        // a size of 3000 by 2250.
        QCOMPARE(bitmap.deviceIndependentSize(), QSizeF(full));
        // Sharper, not larger.
        compareRects(shown(), fitted);
        // The second photo is fetched once it shows, not before.
        QCOMPARE(fetched("/img/p1.png"), 1);
        QCOMPARE(fetched("/img/p2.png"), 0);
        // Paging to the second photo is what starts its download, so this drag must come after the
        // count of 0 above.
        viewDrag(view(), {600, 640}, {100, 640});
        QTRY_VERIFY(viewer()->isFullSize(1));
        QCOMPARE(viewer()->shownBitmap(1).width(), 800);
    }

    void brokenFullSizeKeepsTheStripBitmap_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("not a picture")
            << QByteArray("<html>nothing</html>") << QByteArray("image/png");
        QTest::newRow("an svg") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>")
                                << QByteArray("image/svg+xml");
        // The first 60 bytes hold the PNG signature and the header with the size, so the data
        // starts like a real picture and fails only when its pixels are decoded.
        QTest::newRow("cut short")
            << pngBytes(800, 600, Qt::red).left(60) << QByteArray("image/png");
    }
    void brokenFullSizeKeepsTheStripBitmap() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        _pictures.insert("/img/bad.png",
                         FakeService::Reaction{FakeService::Action::Respond, body, type});
        start();
        const QString base = _client.service()->baseUrl();
        open({QVariantMap{{"bitmap", photo({160, 120})}, {"address", base + "img/bad.png"}}});
        const QRectF fitted = shown();
        // The loaders are children of the viewer, one for this single photo. Waiting for its
        // isLoading() to end makes sure the answer was judged before the checks below.
        const QList<ImgLoader*> loaders = viewer()->findChildren<ImgLoader*>();
        QCOMPARE(loaders.size(), 1);
        QTRY_VERIFY(!loaders.first()->isLoading());
        // One request: a picture that cannot be decoded is not asked for again.
        QCOMPARE(fetched("/img/bad.png"), 1);
        QVERIFY(!viewer()->isFullSize(0));
        QCOMPARE(viewer()->shownBitmap(0).size(), QSize(160, 120));
        compareRects(shown(), fitted);
    }

    void photosFromReadsWhatThePagesSend() {
        start();
        // A graphics object stands in the list as well: its picture is taken from the pixmap item
        // among its children.
        auto* part = new Layer;
        new QGraphicsPixmapItem(photo({50, 40}), part);
        QImage image(30, 20, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QVariantList mas{photo({10, 10}),
                               image,
                               QVariant::fromValue<QGraphicsObject*>(part),
                               QVariantMap{{"bitmap", photo({12, 9})}, {"address", "img/a.png"}},
                               QVariantMap{{"address", "img/b.png"}},
                               QVariant(),
                               QVariantMap{{"bitmap", QPixmap()}}};
        const QList<ImgViewer::Photo> got = ImgViewer::photosFrom(mas);
        // Deleted before the checks, along with its child item, so the photo read from it must
        // hold a pixmap of its own.
        delete part;
        // Five of seven entries remain: the empty QVariant and the map with a null bitmap and no
        // address are dropped. An address alone is enough to stay.
        QCOMPARE(got.size(), 5);
        QCOMPARE(got.at(0).bitmap.size(), QSize(10, 10));
        QCOMPARE(got.at(1).bitmap.size(), QSize(30, 20));
        QCOMPARE(got.at(2).bitmap.size(), QSize(50, 40));
        QCOMPARE(got.at(3).bitmap.size(), QSize(12, 9));
        QCOMPARE(got.at(3).address, QStringLiteral("img/a.png"));
        QVERIFY(got.at(4).bitmap.isNull());
        QCOMPARE(got.at(4).address, QStringLiteral("img/b.png"));
        // A photo with only its address shows a placeholder until it comes.
        open(QVariantList{QVariantMap{{"address", "img/none.png"}}});
        QCOMPARE(viewer()->count(), 1);
        // No picture has come yet, but the placeholder already has an area, so the viewer has
        // something to lay out.
        QVERIFY(!shown().isEmpty());
    }
};

// Unlike a guiless main, this creates a QApplication, which the pixmaps, the graphics view and the
// widget events need.
QTEST_MAIN(TestImgViewer)
#include "tst_imgviewer.moc"
