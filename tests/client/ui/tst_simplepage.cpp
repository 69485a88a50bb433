/*
 * Opens a page of known height on a stage and drives it with mouse events sent to the scene,
 * hand-emitted scroll positions and virtual time, then checks its layers, clicks and scroll thumb.
 * The Page subclass makes the needed SimplePage members public and records clicks and position
 * calls. init() sets the screen size, stage and header that the expected numbers rest on, and
 * open() then puts a page on that stage before starting its scrolling. cleanup() takes the shared
 * pointers out of AppInfo again.
 */
#include "FixedHeader.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/DeviceInfo.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/ScrollThumb.h"
#include "ui/SimplePage.h"
#include "ui/Stage.h"
#include "ui/VectorPage.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// The page starts this far down, so it has 640 - 40 = 600 points of height, and a scene point is
// 40 more than the page's own y.
constexpr double kHeader = 40;

// A page with a column of content `height` points tall, scrolling under its touch layer.
class Page : public SimplePage {
public:
    explicit Page(double height) : _height(height) {}
    QList<QPointF> clicks;
    int positions = 0;

    using SimplePage::_cont;
    using SimplePage::_mask;
    using SimplePage::_scrollRect;
    using SimplePage::initScroll;
    using SimplePage::isScrollShown;
    using SimplePage::isScrollTimerActive;
    using SimplePage::scrollBar;
    using SimplePage::visibleScroll;

    // Counts the call and still passes it on, so the page behaves as usual while a test can tell
    // whether it was told of a new position.
    void getPosition(const QPointF& position) override {
        ++positions;
        SimplePage::getPosition(position);
    }

protected:
    // The base runs first because its _cont and _mask are used here. Without NoPen the outline
    // would widen the rectangle's bounds and the content would no longer be exactly _height tall.
    void init() override {
        SimplePage::init();
        (new QGraphicsRectItem(0, 0, DeviceInfo::screenWidth, _height, _cont))->setPen(Qt::NoPen);
        _scroll->attach(_cont, _mask);
    }
    // Records the point in place of the base behaviour, which is not called.
    void makeClick(const QPointF& point) override { clicks << point; }

private:
    double _height;
};

void mouse(QGraphicsScene& scene, QEvent::Type type, const QPointF& p) {
    sendMouse(&scene, type, p);
}

} // namespace

// Page framework on a 360 by 640 screen (scale 0.5) under a 40-point header: init order,
// taps, and the scroll thumb.
class TestSimplePage : public QObject {
    Q_OBJECT

    std::unique_ptr<QGraphicsScene> _scene;
    // The test owns the header and AppInfo is handed a plain pointer, so cleanup() clears that
    // pointer before the header is destroyed.
    std::unique_ptr<FixedHeader> _header;
    Stage* _stage = nullptr;
    Page* _page = nullptr;

    // The page gets its parent before initScroll uses its mask. The stage owns it from then on, so
    // it is deleted along with the scene.
    void open(double contentHeight, double topExtra = 0, double botExtra = 0) {
        _page = new Page(contentHeight);
        _page->setPos(0, kHeader);
        _page->setParentItem(_stage);
        _page->initScroll(_page->_mask, topExtra, botExtra);
        _page->visibleScroll();
    }
    // The x of the thumb while it is away, to the right of its track: 347.5 + 10 * 0.5 = 352.5,
    // plus SAFE_ZONE.
    double hiddenX() const {
        return _page->_scrollRect.x() + 10 * DeviceInfo::scaleFactor + AppInfo::SAFE_ZONE;
    }

private slots:
    void initTestCase() { Clock::useVirtualTime(); }
    void init() {
        resetClientState();
        DeviceInfo::screenWidth = 360;
        DeviceInfo::screenHeight = 640;
        DeviceInfo::scaleFactor = 0.5;
        _scene = std::make_unique<QGraphicsScene>(0, 0, 360, 640);
        _stage = new Stage;
        _scene->addItem(_stage);
        AppInfo::setStage(_stage);
        // The header's height counts even while it is hidden.
        _header = std::make_unique<FixedHeader>(kHeader);
        AppInfo::setHdr(_header.get());
        AppInfo::setHdrShow(false);
    }
    void cleanup() {
        AppInfo::setHdr(nullptr);
        _header.reset();
        _scene.reset();
        AppInfo::setStage(nullptr);
    }

    void initStacksLayersInOrder() {
        open(2000);
        const auto children = _page->childItems();
        // The content isn't a direct child of the page, so its parent is looked up instead. A
        // missing child would give -1, which the next check catches.
        const int cont = children.indexOf(_page->_cont->parentItem()); // its scroll frame
        QVERIFY(cont >= 0);
        QVERIFY(cont < children.indexOf(_page->_mask));
        QVERIFY(children.indexOf(_page->_mask) < children.indexOf(_page->progress()));
        QCOMPARE(_page->progress()->scale(), 0.5);
        QCOMPARE(_page->progress()->pos(), QPointF(180, 320));
    }

    // A tap needs less than 200 ms and less than 10 points of straight-line travel. The slanted
    // rows show that the distance is not taken per axis: (6, 7.9) is about 9.92 long and passes,
    // (6, 8) is exactly 10 and fails.
    void tap_data() {
        QTest::addColumn<int>("ms");
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<bool>("tap");
        QTest::newRow("199 ms, 9 points") << 199 << QPointF(0, 9) << true;
        QTest::newRow("200 ms") << 200 << QPointF(0, 0) << false;
        QTest::newRow("10 points") << 0 << QPointF(10, 0) << false;
        QTest::newRow("9.9 points aslant") << 100 << QPointF(6, 7.9) << true;
        QTest::newRow("10 points aslant") << 100 << QPointF(6, 8) << false;
    }
    void tap() {
        QFETCH(int, ms);
        QFETCH(QPointF, move);
        QFETCH(bool, tap);
        open(2000);
        const QPointF press(100, 240);
        mouse(*_scene, QEvent::GraphicsSceneMousePress, press);
        Clock::advance(ms);
        if (!move.isNull())
            mouse(*_scene, QEvent::GraphicsSceneMouseMove, press + move);
        mouse(*_scene, QEvent::GraphicsSceneMouseRelease, press + move);
        QCOMPARE(_page->clicks.size(), tap ? 1 : 0);
        // The click arrives in page coordinates at the release point, not the press: a release at
        // (100, 249) is reported as (100, 209).
        if (tap)
            QCOMPARE(_page->clicks.first(), press + move - QPointF(0, kHeader));
        QCOMPARE(_page->positions, 0);
    }

    // 300 points of content fit in the 600 of the page, so there is nothing to scroll and a
    // 200-point drag must move nothing.
    void shortPageNeverShowsThumb() {
        open(300);
        QSignalSpy moves(_page->scrollController(), &ScrollController::positionChanged);
        mouse(*_scene, QEvent::GraphicsSceneMousePress, QPointF(100, 400));
        for (int i = 1; i <= 10; ++i) {
            Clock::advance(16);
            mouse(*_scene, QEvent::GraphicsSceneMouseMove, QPointF(100, 400 - 20 * i));
        }
        mouse(*_scene, QEvent::GraphicsSceneMouseRelease, QPointF(100, 200));
        QCOMPARE(moves.count(), 0);
        // Even a position change leaves the thumb away and its timer idle.
        _page->getPosition(QPointF(0, 10));
        // Longer than the 500 ms a thumb gets to slide in, so one that had started to appear would
        // be seen here.
        Clock::advance(600);
        QVERIFY(!_page->isScrollShown());
        QVERIFY(!_page->isScrollTimerActive());
        QCOMPARE(_page->scrollBar()->x(), hiddenX());
    }

    void thumbFollowsAndHidesAfterTwoSeconds() {
        open(2000);
        ScrollController* scroll = _page->scrollController();
        const QRectF track = _page->_scrollRect;
        QCOMPARE(track.x(), 360 - 2.5 - 10);
        QCOMPARE(track.top(), 20 + 10.0);
        QCOMPARE(track.height(), 600 - 40 - 20.0);

        // Emitting the controller's signal directly sets an exact position without a drag.
        emit scroll->positionChanged(QPointF(0, -100));
        QVERIFY(_page->isScrollShown());
        // Pulled past the top, the thumb runs above its track.
        QVERIFY(_page->scrollBar()->y() < track.top());
        Clock::advance(500);
        QCOMPARE(_page->scrollBar()->x(), track.x());

        Clock::advance(1000);
        emit scroll->positionChanged(QPointF(0, 700));
        // The scroll range is 2000 - 600 = 1400, so position 700 is halfway and puts the thumb at
        // 30 + 270 = 300.
        QCOMPARE(_page->scrollBar()->y(), track.top() + 0.5 * track.height());
        // The two seconds count from the latest position. By now 3499 ms have passed since the
        // first one, so the thumb would be gone if the second had not restarted the wait.
        Clock::advance(1999);
        QVERIFY(_page->isScrollShown());
        Clock::advance(1);
        QVERIFY(!_page->isScrollShown());
        // The thumb counts as hidden as soon as the wait ends, but needs another 500 ms to slide
        // away.
        Clock::advance(500);
        QCOMPARE(_page->scrollBar()->x(), hiddenX());
        QCOMPARE(_page->scrollBar()->opacity(), 0.5);
    }

    void thumbDragToBottomShowsEnd() {
        open(2000, 50, 30);
        ScrollController* scroll = _page->scrollController();
        emit scroll->positionChanged(QPointF(0, 50));
        Clock::advance(500);
        // Count and spy start after the emit that brought the thumb in, so they cover the drag
        // alone.
        const int before = _page->positions;
        QSignalSpy moves(scroll, &ScrollController::positionChanged);

        ScrollThumb* thumb = _page->scrollBar();
        mouse(*_scene, QEvent::GraphicsSceneMousePress, thumb->scenePos());
        QCOMPARE(thumb->opacity(), 1.0);
        QVERIFY(!_page->isScrollTimerActive());
        // The moves run far past the 640-point screen, so the thumb has to stop at the bottom of
        // its track.
        for (int y = 100; y <= 900; y += 100) {
            Clock::advance(16);
            mouse(*_scene, QEvent::GraphicsSceneMouseMove, QPointF(thumb->scenePos().x(), y));
        }
        mouse(*_scene, QEvent::GraphicsSceneMouseRelease, QPointF(10, 900));

        // The window ends where the bottom extra begins.
        const double view = 640 - kHeader;
        // The position ends at 1370, because 1370 + 600 = 1970 leaves the 30 extra points out of
        // view.
        QCOMPARE(scroll->position().y() + view, 2000 - 30.0);
        QCOMPARE(thumb->y(), _page->_scrollRect.bottom());
        // Dragging the thumb scrolls the content without reporting a position back; such a report
        // would move the thumb while it is being held.
        QCOMPARE(moves.count(), 0);
        QCOMPARE(_page->positions, before);
        QVERIFY(_page->clicks.isEmpty());
        QVERIFY(_page->isScrollTimerActive());
    }

    void vectorPageTakesLayersOff() {
        auto* page = new VectorPage;
        page->setParentItem(_stage);
        QCOMPARE(page->scale(), 0.5);
        QVERIFY(!page->content()->scene());
        // The page itself is scaled by 0.5, so the loader keeps scale 1 and sits at (360, 640) to
        // be drawn at (180, 320), the same spot and size as on a SimplePage.
        QCOMPARE(page->progress()->scale(), 1.0);
        QCOMPARE(page->progress()->pos(), QPointF(360, 640));
    }
};

QTEST_MAIN(TestSimplePage)
#include "tst_simplepage.moc"
