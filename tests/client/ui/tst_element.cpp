// Screen elements: life on and off the screen, ROTATE, bitmap copies and the height rule.
// The suite runs at a device pixel ratio of 2 (QT_SCALE_FACTOR, set in main) unless the
// caller chose one, so every copy it checks is a HiDPI copy.
#include "TestEnv.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "ui/BasicUIElement.h"
#include "ui/ItemRenderer.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QBrush>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QTest>

namespace {

// The two colours differ so that one pixel of a screenshot tells which orientation was drawn.
const QColor kPortraitColor(0xCC2200);
const QColor kLandscapeColor(0x0044CC);

// A row-like element: one box drawn per orientation, as wide as the row and as high as
// the text would be at that width (fewer lines when wider), rendered as a copy.
class Probe : public BasicUIElement {
public:
    // With renderSelf the drawing is a child and the probe itself is rendered. Without it the
    // drawing has no parent, is rendered as a separate part, and stays the probe's to delete.
    explicit Probe(bool renderSelf = true) : _renderSelf(renderSelf) {
        _drawing = new QGraphicsRectItem;
        _drawing->setFlag(QGraphicsItem::ItemHasNoContents);
        _box = new QGraphicsRectItem(_drawing);
        _box->setPen(Qt::NoPen);
        // The 10 points above the box make the drawing's visible bounds and the copy's frame
        // differ: at width 300 the box is 80 high, but the copy, which starts at the origin, is
        // 90.
        _box->setPos(0, 10);
        if (_renderSelf)
            _drawing->setParentItem(this);
    }
    ~Probe() override {
        if (!_renderSelf)
            delete _drawing;
    }

    // Widths used below: 300 gives 80, 480 gives 50, 500 gives 48 and 600 gives 40.
    static double boxHeight(double width) { return 24000.0 / width; }

    // Counters of the overridden hooks. Tests compare them before and after a step to prove that a
    // hook ran once or that nothing was laid out again.
    int inits = 0;
    int rotates = 0;
    int sizes = 0;
    QColor tint; // when set, drawn in place of the orientation's colour
    QGraphicsRectItem* _box;
    QGraphicsRectItem* _drawing;

    using BasicUIElement::unsubscribeRotate;

protected:
    void init() override {
        ++inits;
        BasicUIElement::init();
    }
    void rotate(const AppEvent& e) override {
        ++rotates;
        BasicUIElement::rotate(e);
    }
    void changeSize(double width, const QString& orientation) override {
        ++sizes;
        // The width comes in screen points and the box is laid out in design units. At 300 points
        // and scale 2 the box is 150 wide and 160 high, and its copy (10 + 160) * 2 = 340 points
        // high.
        const double w = width / DeviceInfo::scaleFactor;
        _box->setRect(0, 0, w, boxHeight(w));
        _box->setBrush(tint.isValid()                   ? tint
                       : orientation == Const::PORTRAIT ? kPortraitColor
                                                        : kLandscapeColor);
        // Must come last: the copy takes the box's size and colour as they are at this moment.
        makeBitmap(_renderSelf ? static_cast<QGraphicsItem*>(this) : _drawing, orientation);
    }

private:
    bool _renderSelf;
};

// Records what the viewport was asked to repaint.
class PaintSpy : public QObject {
public:
    // Regions add up over several paint events, since one change may be repainted in pieces.
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(e)->region();
        // False lets the event go on to the viewport, which still has to paint.
        return false;
    }
};

// Takes the point in viewport coordinates: at a ratio of 2, (50, 40) reads the pixel (100, 80).
QColor pixelAt(const QImage& image, const QPointF& point) {
    return image.pixelColor((point * image.devicePixelRatio()).toPoint());
}

// A length in screen points as a copy rounds it: up to whole device pixels.
double onPixels(double points) {
    const double dpr = qApp->devicePixelRatio();
    // At a ratio of 2, 45.3 points are 90.6 pixels, rounded up to 91, or 45.5 points. The 1e-6
    // keeps floating-point noise from adding a pixel when the product is whole but for a tiny
    // excess.
    return std::ceil(points * dpr - 1e-6) / dpr;
}

} // namespace

// Qt Test calls init and cleanup around every data row, so each row gets its own stage, scene and
// view. A typical test puts a Probe on the stage, has it render its copies with bothSizeOfContent,
// swaps them in with showBitmap, and then checks geometry, call counters and pixels of a
// screenshot. DeviceInfo and AppInfo are global state shared with the elements, which is why tests
// set them before the calls that read them.
class TestElement : public QObject {
    Q_OBJECT

    Stage* _stage = nullptr;
    QGraphicsScene* _scene = nullptr;
    QGraphicsView* _view = nullptr;

    // The element on screen, at the scene's origin.
    Probe* addProbe(bool renderSelf = true) {
        // The parent is set only after construction, so the probe is complete when it enters the
        // scene and init has already run on return. A parent passed to the constructor would put
        // init off until the event loop runs.
        auto* p = new Probe(renderSelf);
        p->setParentItem(_stage);
        return p;
    }
    // grab() paints the viewport anew, so the image shows the present state without waiting for a
    // pending repaint. It carries the device pixel ratio that pixelAt reads.
    QImage shot() { return _view->viewport()->grab().toImage(); }

private slots:
    void init() {
        resetClientState();
        // Tests change these globals, so they are set again for each row. Tests that leave the
        // sizes alone expect a portrait copy 300 wide and a landscape copy 500 wide, which is 480
        // + 20.
        DeviceInfo::screenWidth = 300;
        DeviceInfo::screenHeight = 480;
        DeviceInfo::statusBarHeight = 20;
        DeviceInfo::scaleFactor = 1;
        DeviceInfo::aspectRatio = Const::PORTRAIT;
        _scene = new QGraphicsScene;
        _stage = new Stage;
        _scene->addItem(_stage);
        AppInfo::setStage(_stage);
        _view = new QGraphicsView(_scene);
        // No frame, no scroll bars, top left alignment and a fixed scene rectangle make viewport
        // point (x, y) the scene point (x, y), which the pixel checks rely on.
        _view->setFrameShape(QFrame::NoFrame);
        _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        _view->setBackgroundBrush(Qt::white);
        _view->setSceneRect(0, 0, 560, 400);
        _view->resize(560, 400);
        _view->show();
        // Paint events reach the viewport only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(_view));
    }
    void cleanup() {
        delete _view;
        // The stage and the elements still on it belong to the scene and go with it, so the
        // registered pointer is cleared to keep it from dangling.
        delete _scene;
        AppInfo::setStage(nullptr);
    }

    void showBitmapWithOneCopyLeavesChildren_data() {
        QTest::addColumn<QString>("made");
        QTest::addColumn<QColor>("color");
        QTest::newRow("portrait only") << Const::PORTRAIT << kPortraitColor;
        QTest::newRow("landscape only") << Const::LANDSCAPE << kLandscapeColor;
    }
    void showBitmapWithOneCopyLeavesChildren() {
        QFETCH(QString, made);
        QFETCH(QColor, color);
        Probe* p = addProbe();
        // Renders one orientation only. showBitmap needs both copies before it takes the children
        // away; otherwise a turn would find no copy to switch to.
        p->sizeOfContent(made);
        p->showBitmap();
        QCOMPARE(p->childItems().size(), 1);
        QCOMPARE(p->_box->scene(), _scene);
        QVERIFY(!p->isShowingBitmap());
        // The box starts at y = 10 and is 80 high in portrait and 48 in landscape, so this point
        // lies inside it either way.
        QCOMPARE(pixelAt(shot(), {50, 40}), color); // the live drawing still shows
    }

    void showBitmapWithBothCopiesShowsTheCurrentOne_data() {
        QTest::addColumn<QString>("aspect");
        QTest::addColumn<bool>("renderSelf");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("copyWidth"); // screen points
        QTest::addColumn<QColor>("color");
        QTest::newRow("portrait") << Const::PORTRAIT << true << 1.0 << 300.0 << kPortraitColor;
        QTest::newRow("landscape") << Const::LANDSCAPE << true << 1.0 << 480.0 << kLandscapeColor;
        QTest::newRow("child part") << Const::PORTRAIT << false << 1.0 << 300.0 << kPortraitColor;
        // The copy stays 300 screen points wide at scale 2; only the layout inside it narrows to
        // 150 design units.
        QTest::newRow("scale 2") << Const::PORTRAIT << true << 2.0 << 300.0 << kPortraitColor;
    }
    void showBitmapWithBothCopiesShowsTheCurrentOne() {
        QFETCH(QString, aspect);
        QFETCH(bool, renderSelf);
        QFETCH(double, scale);
        QFETCH(double, copyWidth);
        QFETCH(QColor, color);
        DeviceInfo::scaleFactor = scale;
        DeviceInfo::aspectRatio = aspect;
        // In landscape the longer side is the width, hence the 480 expected for the current copy.
        if (aspect == Const::LANDSCAPE)
            std::swap(DeviceInfo::screenWidth, DeviceInfo::screenHeight);
        Probe* p = addProbe(renderSelf);
        p->bothSizeOfContent();
        p->showBitmap();

        // The drawing has left the element's children and the copy stands in for it.
        QVERIFY(p->childItems().isEmpty());
        QVERIFY(p->isShowingBitmap());
        QCOMPARE(p->shownOrientation(), aspect);
        // The copy spans the part from its origin: the 10 points above the box included.
        const double w = copyWidth / scale;
        // Worked heights: 10 + 80 = 90 in portrait, 10 + 50 = 60 in landscape, and (10 + 160) * 2
        // = 340 at scale 2.
        QCOMPARE(p->boundingRect(),
                 QRectF(0, 0, copyWidth, onPixels((10 + Probe::boxHeight(w)) * scale)));
        const QImage image = shot();
        // The box's top edge lies at 10 * scale, so 5 * scale is above it and 20 * scale inside
        // it. The two points 2 to either side of copyWidth bracket the right edge.
        QCOMPARE(pixelAt(image, {2, 5 * scale}), QColor(Qt::white)); // the ground above the box
        QCOMPARE(pixelAt(image, {copyWidth - 2, 20 * scale}), color);
        QCOMPARE(pixelAt(image, {copyWidth + 2, 20 * scale}), QColor(Qt::white)); // past it
    }

    // A turn switches copies on the next showBitmap, as the rows' rotateBlock does.
    void turnSwitchesCopiesWithoutRendering() {
        Probe* p = addProbe();
        p->bothSizeOfContent();
        p->showBitmap();
        const int sizes = p->sizes;
        DeviceInfo::aspectRatio = Const::LANDSCAPE;
        p->showBitmap();
        // An unchanged counter shows that the landscape copy was already there and was only
        // switched to.
        QCOMPARE(p->sizes, sizes);
        QCOMPARE(p->boundingRect().width(), 500.0);
        QCOMPARE(pixelAt(shot(), {200, 20}), kLandscapeColor);
    }

    void heightRule_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("hiddenTallChild");
        QTest::newRow("scale 1") << 1.0 << false;
        QTest::newRow("scale 1.5") << 1.5 << false;
        QTest::newRow("hidden child takes no room") << 1.0 << true;
    }
    void heightRule() {
        QFETCH(double, scale);
        QFETCH(bool, hiddenTallChild);
        DeviceInfo::scaleFactor = scale;
        Probe* p = addProbe();
        // With no copies yet, the height is that of the visible bounds, which begin at the box:
        // 40, not the 50 counted from the origin.
        p->_box->setRect(0, 0, 100, 40);
        if (hiddenTallChild)
            (new QGraphicsRectItem(0, 0, 10, 900, p->_drawing))->hide();
        // Without copies: the visible drawing's bounds, in the parent's units.
        QCOMPARE(p->height(), 40.0);
        // The element's own scale counts, as the height is what its parent sees: 40 * 2 = 80. It
        // is put back before the copies are made.
        p->setScale(2);
        QCOMPARE(p->height(), 80.0);
        p->setScale(1);

        p->bothSizeOfContent();
        // At scale 1 these are 90 and 58. At scale 1.5 the layout widths are 200 and 333.3, the
        // boxes 120 and 72 high, and the copies 195 and 123 points.
        const double portrait = onPixels((10 + Probe::boxHeight(300 / scale)) * scale);
        const double landscape = onPixels((10 + Probe::boxHeight(500 / scale)) * scale);
        QCOMPARE(p->height(), portrait);
        p->showBitmap();
        QCOMPARE(p->height(), portrait);
        // Right after a turn, before anything renders again.
        const int sizes = p->sizes;
        // Only the global changes here; no ROTATE is sent. height() must pick the landscape copy
        // by itself, without a layout.
        DeviceInfo::aspectRatio = Const::LANDSCAPE;
        QCOMPARE(p->height(), landscape);
        QCOMPARE(p->sizes, sizes);
        // Releasing the pixels keeps the room the row takes.
        p->releaseBitmaps();
        QCOMPARE(p->height(), landscape);
        DeviceInfo::aspectRatio = Const::PORTRAIT;
        QCOMPARE(p->boundingRect().height(), portrait);
    }

    void copiesAreRenderedAtTheDevicePixelRatio() {
        Probe* p = addProbe();
        const double dpr = p->bitmapPixelRatio();
        QCOMPARE(dpr, _view->devicePixelRatioF());
        // Together with the 10 points above it, the box gives a copy of 100 by 50. It has no
        // brush, as changeSize has not run, so the line stands on the white ground.
        p->_box->setRect(0, 0, 100, 40);
        // A hairline one point wide: sharp only when drawn at the device's resolution.
        auto* line = new QGraphicsRectItem(20, 0, 1, 40, p->_drawing);
        line->setPen(Qt::NoPen);
        line->setBrush(Qt::black);
        // Called directly, because going through changeSize would resize the box to the screen's
        // width.
        p->makeBitmap(p, Const::PORTRAIT);
        const QPixmap& copy = p->bitmap(Const::PORTRAIT);
        QCOMPARE(copy.devicePixelRatio(), dpr);
        // At a ratio of 2 the copy holds 200 by 100 pixels and still measures 100 by 50 points.
        QCOMPARE(copy.size(), (QSizeF(100, 50) * dpr).toSize());
        QCOMPARE(copy.deviceIndependentSize(), QSizeF(100, 50));
        QVERIFY(!copy.hasAlphaChannel());
        const QImage image = copy.toImage();
        // At a ratio of 2 the line fills pixel columns 40 and 41. Columns 39 and 42 must be pure
        // white: a copy drawn at one pixel per point and enlarged could smear into them.
        const int first = int(20 * dpr), last = int(21 * dpr) - 1;
        for (int x = first; x <= last; ++x)
            QCOMPARE(image.pixelColor(x, int(20 * dpr)), QColor(Qt::black));
        QCOMPARE(image.pixelColor(first - 1, int(20 * dpr)), QColor(Qt::white));
        QCOMPARE(image.pixelColor(last + 1, int(20 * dpr)), QColor(Qt::white));
        // The checks above run at any ratio; the skip only reports that a lower one proves nothing
        // about HiDPI.
        if (dpr < 2)
            QSKIP("run at QT_SCALE_FACTOR=2 (the default of this suite) to check HiDPI copies");
    }

    // What the scene paints, the renderer paints, without the part going into a scene.
    void rendererPaintsLikeTheScene_data() {
        QTest::addColumn<int>("fixture");
        QTest::addColumn<QRectF>("bounds"); // null: all three items' scene bounds
        // Hiding an item hides its children too, so only the root's 60 by 40 remains.
        QTest::newRow("hidden child") << 0 << QRectF(0, 0, 60, 40);
        QTest::newRow("opacity") << 1 << QRectF();
        // The innermost item reaches x = 70 but is cut at its parent's edge, 60, and the parent
        // reaches down to y = 60.
        QTest::newRow("clips children") << 2 << QRectF(0, 0, 60, 60);
        QTest::newRow("stacks behind parent") << 3 << QRectF();
        QTest::newRow("ignores parent opacity") << 4 << QRectF();
        QTest::newRow("nested transforms") << 5 << QRectF();
    }
    void rendererPaintsLikeTheScene() {
        QFETCH(int, fixture);
        QFETCH(QRectF, bounds);
        // Without a pen the bounding rectangle is exactly the given one, so the expected bounds
        // need no allowance for an outline.
        auto rect = [](QGraphicsItem* parent, const QRectF& r, const QColor& c) {
            auto* item = new QGraphicsRectItem(r, parent);
            item->setPen(Qt::NoPen);
            item->setBrush(c);
            return item;
        };
        auto* root = rect(nullptr, QRectF(0, 0, 60, 40), QColor(0x88CC88));
        // Each item sticks out of its parent, so clipping, stacking order and see-through overlaps
        // all leave visible marks.
        auto* a = rect(root, QRectF(10, 10, 50, 50), QColor(0xCC4444));
        auto* b = rect(a, QRectF(30, 30, 40, 20), QColor(0x4444CC));
        switch (fixture) {
        case 0:
            a->hide();
            break;
        case 1:
            a->setOpacity(0.5);
            b->setOpacity(0.5);
            break;
        case 2:
            a->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
            break;
        case 3:
            a->setFlag(QGraphicsItem::ItemStacksBehindParent);
            break;
        case 4:
            a->setOpacity(0.3);
            b->setFlag(QGraphicsItem::ItemIgnoresParentOpacity);
            break;
        case 5:
            a->setRotation(20);
            a->setScale(1.3);
            b->setPos(5, -4);
            b->setTransform(QTransform().shear(0.2, 0));
            break;
        }
        // Rendered before the root joins a scene. From addItem on, the scene owns the root and
        // deletes it.
        const QImage mine = ItemRenderer::render(root, QSizeF(100, 90), 1, 1, Qt::white);

        QGraphicsScene scene;
        scene.addItem(root);
        // Worked out only now, because the fixture's rotation, scale and shear change the scene
        // bounds.
        if (bounds.isNull())
            bounds = root->sceneBoundingRect() | a->sceneBoundingRect() | b->sceneBoundingRect();
        QCOMPARE(ItemRenderer::visibleBounds(root), bounds);
        QImage theirs(mine.size(), QImage::Format_RGB32);
        theirs.fill(Qt::white);
        QPainter painter(&theirs);
        // Both images need the same hints, or smoothed edges would differ for reasons unrelated to
        // the renderer.
        ItemRenderer::setRenderHints(&painter);
        scene.render(&painter, QRectF(0, 0, 100, 90), QRectF(0, 0, 100, 90));
        painter.end();
        int worst = 0;
        for (int y = 0; y < mine.height(); ++y) {
            for (int x = 0; x < mine.width(); ++x) {
                const QRgb m = mine.pixel(x, y), t = theirs.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(m) - qRed(t)),
                                  std::abs(qGreen(m) - qGreen(t)), std::abs(qBlue(m) - qBlue(t))});
            }
        }
        // Blending and edge smoothing may round differently, so each channel may be off by 2: 136
        // against 134 passes, 136 against 133 fails.
        QVERIFY2(worst <= 2,
                 qPrintable(QStringLiteral("largest channel difference %1").arg(worst)));
    }

    // The root is the copy's frame: its own place, scale and opacity belong to its parent.
    void rendererIgnoresTheRootsOwnPlacement() {
        QGraphicsRectItem root(0, 0, 20, 20);
        root.setPen(Qt::NoPen);
        root.setBrush(QColor(0x336699));
        // The reference, taken before the root is moved, scaled, faded and hidden; none of that
        // may change a pixel. Children, by contrast, do have such settings honoured, as the
        // fixtures above show.
        const QImage plain = ItemRenderer::render(&root, QSizeF(40, 40), 1, 1, Qt::white);
        root.setPos(15, 15);
        root.setScale(3);
        root.setOpacity(0.2);
        root.hide();
        QCOMPARE(ItemRenderer::render(&root, QSizeF(40, 40), 1, 1, Qt::white), plain);
        QCOMPARE(plain.pixelColor(10, 10), QColor(0x336699));
        QCOMPARE(plain.pixelColor(30, 30), QColor(Qt::white));
    }

    // The avatar arrives after the copy shows: the parts set aside render again, and the
    // view repaints what the old copy covered as well as the new one.
    void renderingAgainWhileShownRepaints_data() {
        // A width of 300 gives a copy 90 high, and 600 one of 50, so the last two rows shrink and
        // grow the copy.
        QTest::addColumn<double>("widthBefore");
        QTest::addColumn<double>("widthAfter");
        QTest::newRow("same size, new pixels") << 300.0 << 300.0;
        QTest::newRow("lower copy") << 300.0 << 600.0;
        QTest::newRow("higher copy") << 600.0 << 300.0;
    }
    void renderingAgainWhileShownRepaints() {
        QFETCH(double, widthBefore);
        QFETCH(double, widthAfter);
        DeviceInfo::screenWidth = widthBefore;
        Probe* p = addProbe();
        p->bothSizeOfContent();
        p->showBitmap();
        // The parts are set aside, not deleted, since bothSizeOfContent needs them to render
        // again.
        QCOMPARE(p->_box->scene(), nullptr); // off the screen, but alive
        const double before = p->height();
        // Lets the paints of the first showing finish, so that the spy, installed next, records
        // only what follows.
        QCoreApplication::processEvents();

        PaintSpy spy;
        _view->viewport()->installEventFilter(&spy);
        p->tint = QColor(0x22AA22);
        DeviceInfo::screenWidth = widthAfter; // a wider row has fewer lines
        p->bothSizeOfContent();
        p->showBitmap();
        const double after = p->height();
        // A repaint is only scheduled by the change and arrives through the event loop, hence the
        // wait.
        QTRY_VERIFY(!spy.painted.isEmpty());
        const QRect covered(0, 0, int(std::min(widthBefore, widthAfter)),
                            int(std::max(before, after)) - 1);
        QVERIFY(spy.painted.contains(covered));
        const QImage image = shot();
        QCOMPARE(pixelAt(image, {10, 20}), QColor(0x22AA22));
        if (after != before) {
            // The scene finds the row where it now lies, and only there.
            const QPointF below(10, std::max(before, after) - 2);
            // With heights of 90 and 50 the point lies at y = 88, inside the higher copy and below
            // the lower one.
            QCOMPARE(_scene->items(below).contains(p), after > before);
            QCOMPARE(pixelAt(image, below), after > before ? QColor(0x22AA22) : QColor(Qt::white));
        }
    }

    void releasedCopiesPaintNothingUntilRenderedAgain() {
        Probe* p = addProbe();
        p->bothSizeOfContent();
        p->showBitmap();
        p->releaseBitmaps();
        QVERIFY(p->bitmapsReleased());
        QVERIFY(p->bitmap(Const::PORTRAIT).isNull());
        // Neither the copy nor the live drawing paints: releasing frees the pixels but does not
        // bring the children back.
        QCOMPARE(pixelAt(shot(), {50, 20}), QColor(Qt::white));
        // A turn while released: the row takes the landscape copy's room at once.
        DeviceInfo::aspectRatio = Const::LANDSCAPE;
        p->showBitmap();
        QCOMPARE(p->boundingRect().width(), 500.0);
        // Rendering anew ends the released state; showBitmap then shows the landscape copy, as the
        // turn above is still in force.
        p->bothSizeOfContent();
        p->showBitmap();
        QVERIFY(!p->bitmapsReleased());
        QCOMPARE(pixelAt(shot(), {200, 20}), kLandscapeColor);
    }

    void initRunsOnceAcrossMovesInTheScene() {
        auto* left = new QGraphicsRectItem(_stage);
        auto* right = new QGraphicsRectItem(_stage);
        Probe* p = addProbe();
        // Changing parents within one scene is not leaving it, so the element must neither start
        // again nor empty itself.
        p->setParentItem(left);
        p->setParentItem(right);
        p->setParentItem(_stage);
        QCOMPARE(p->inits, 1);
        QCOMPARE(p->rotates, 1); // init lays out once
        QVERIFY(!p->isDestroyed());
        QCOMPARE(p->childItems().size(), 1);
    }

    void initWaitsForTheWholeObjectWhenBornOnScreen() {
        struct Born : BasicUIElement {
            explicit Born(QGraphicsItem* parent) : BasicUIElement(parent) {}
            int inits = 0;
            void init() override { ++inits; }
        } born(_stage);
        // The base constructor puts the element on the stage while the derived part does not exist
        // yet, and a virtual call made there would miss this override. So init waits for the event
        // loop.
        QCOMPARE(born.inits, 0);
        QTRY_COMPARE(born.inits, 1);
    }

    void leftTheScreenEmptiesAndIgnoresRotate_data() {
        QTest::addColumn<bool>("copyShown");
        QTest::newRow("live drawing") << false;
        QTest::newRow("copy shown") << true;
    }
    void leftTheScreenEmptiesAndIgnoresRotate() {
        QFETCH(bool, copyShown);
        Probe* p = addProbe();
        // A text item is a QObject, so the QPointer turns null when it is deleted. That tells
        // deletion from mere removal, also for parts set aside behind a copy.
        QPointer<QGraphicsObject> part = new QGraphicsTextItem(QStringLiteral("x"), p->_drawing);
        if (copyShown) {
            p->bothSizeOfContent();
            p->showBitmap();
        }
        // removeItem hands ownership to the caller, which is why the test deletes the probe itself
        // at the end.
        _scene->removeItem(p);
        QVERIFY(p->isDestroyed());
        QVERIFY(p->childItems().isEmpty());
        QVERIFY(part.isNull());
        QVERIFY(!p->hasBitmaps());
        QCOMPARE(p->boundingRect(), QRectF());
        const int rotates = p->rotates, sizes = p->sizes;
        _stage->dispatchEvent(AppEvent(AppEvent::ROTATE, {{"rotateDevice", true}}));
        QCOMPARE(p->rotates, rotates);
        p->bothSizeOfContent(); // an avatar arriving late
        // Once off the screen, a late request for copies must not reach changeSize, as the drawing
        // it would use is gone.
        QCOMPARE(p->sizes, sizes);
        _scene->addItem(p); // not started again
        QCOMPARE(p->inits, 1);
        _scene->removeItem(p);
        delete p;
    }

    void rotateFollowsTheStageUnlessUnsubscribed_data() {
        QTest::addColumn<bool>("unsubscribe");
        QTest::addColumn<int>("rotates");
        // Three is one from init plus one for each of the two events; an unsubscribed row keeps
        // only the one from init.
        QTest::newRow("element") << false << 3;
        QTest::newRow("row laid out by its page") << true << 1;
    }
    void rotateFollowsTheStageUnlessUnsubscribed() {
        QFETCH(bool, unsubscribe);
        QFETCH(int, rotates);
        Probe* p = addProbe(); // init: one rotate
        if (unsubscribe)
            p->unsubscribeRotate();
        _stage->dispatchEvent(AppEvent(AppEvent::ROTATE, {{"rotateDevice", true}}));
        _stage->dispatchEvent(AppEvent(AppEvent::ROTATE));
        QCOMPARE(p->rotates, rotates);
        // The probe is the only element here, so this shows that its listener was really removed,
        // not just ignored.
        QCOMPARE(_stage->hasEventListener(AppEvent::ROTATE), !unsubscribe);
    }

    // Ids of listeners are per dispatcher: unsubscribing must not hit another stage's.
    void unsubscribingAfterTheStageChangedLeavesTheNewStageAlone() {
        Probe* p = addProbe();
        Stage other;
        AppInfo::setStage(&other);
        int heard = 0;
        // This listener may well carry the same id on its stage as the probe's has on the first
        // one. Unsubscribing by id on the current stage would then remove it, and heard would stay
        // 0.
        other.addEventListener(AppEvent::ROTATE, nullptr, [&](const AppEvent&) { ++heard; });
        p->unsubscribeRotate();
        other.dispatchEvent(AppEvent(AppEvent::ROTATE));
        QCOMPARE(heard, 1);
        // The other stage is a local and ends with this function, so the registered one is put
        // back first.
        AppInfo::setStage(_stage);
    }

    // An element is a dispatcher of its own: what it dispatches on itself stays off the stage.
    void elementDispatchesOnItself() {
        // The row is never placed on the stage, yet its own listeners work.
        BasicUIElement row;
        QString got;
        _stage->addEventListener(AppEvent::PRESS_BTN, nullptr,
                                 [&](const AppEvent&) { got = "stage"; });
        row.addEventListener(AppEvent::PRESS_BTN, nullptr,
                             [&](const AppEvent& e) { got = e.data().value("btn").toString(); });
        row.dispatchEvent(AppEvent(AppEvent::PRESS_BTN, {{"btn", "bv"}}));
        QCOMPARE(got, QStringLiteral("bv"));
    }

    void clickConversion_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QPointF>("screen");
        QTest::addColumn<QPointF>("design");
        QTest::newRow("1") << 1.0 << QPointF(35, 70) << QPointF(35, 70);
        // Screen to design divides by the scale: 30 / 1.5 = 20 and 75 / 1.5 = 50. The way back
        // multiplies, so each row checks both directions.
        QTest::newRow("1.5") << 1.5 << QPointF(30, 75) << QPointF(20, 50);
        QTest::newRow("0.75") << 0.75 << QPointF(-15, 0) << QPointF(-20, 0);
    }
    void clickConversion() {
        QFETCH(double, scale);
        QFETCH(QPointF, screen);
        QFETCH(QPointF, design);
        DeviceInfo::scaleFactor = scale;
        QCOMPARE(BasicUIElement::converToVectorClick(screen), design);
        QCOMPARE(BasicUIElement::converToRastrClick(design), screen);
    }
};

int main(int argc, char** argv) {
    // Qt reads these variables when the application object is built, so they must be set before
    // it; that is why the suite has its own main. A value from the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TestElement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_element.moc"
