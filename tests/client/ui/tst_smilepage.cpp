/*
 * Drives the smile picker through a real graphics scene with synthetic mouse events and a virtual
 * clock, and checks what it shows, where the pictures lie and what it writes into the text box. A
 * test first gives AppInfo the records and, where wanted, SmileRegistry the pictures, and then
 * opens a page, which builds its grid or waits. Taps are worked out in grid coordinates and turned
 * into scene points, so scale, scroll position and header must agree with the page. A closed page
 * is deleted by a posted event, which the tests deliver by hand before they check that it has
 * gone.
 */
#include "FixedHeader.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "ui/Fonts.h"
#include "ui/ItemRenderer.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"
#include "ui/SmilePage.h"
#include "ui/SmileRegistry.h"
#include "ui/Stage.h"
#include "ui/TextBox.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// In screen points. At scale 0.5 the page keeps 640 - 40 = 600 of them, which is a window of 1200
// design points.
constexpr double kHeader = 40;

// Records "s0", "s1", ... with the given paths, each with a 20 by 20 picture (100 by 100 in
// the grid) of its own shade.
void giveSmiles(const QStringList& paths, bool withPictures = true) {
    QJsonArray records;
    QList<QPixmap> pictures;
    for (int i = 0; i < paths.size(); ++i) {
        records.append(QJsonObject{{"symbol", QString("s%1").arg(i)}, {"path", paths.at(i)}});
        QPixmap pixmap(20, 20);
        // 37 shares no factor with 360, so a hue comes back only after 360 pictures.
        pixmap.fill(QColor::fromHsv((i * 37) % 360, 200, 230));
        pictures << pixmap;
    }
    AppInfo::setAllSmile(records);
    if (withPictures)
        SmileRegistry::setPictures(pictures);
}

// No two paths are alike, so no neighbours are joined and n records give n pictures.
QStringList distinctPaths(int n) {
    QStringList paths;
    for (int i = 0; i < n; ++i)
        paths << QString("img/smile/%1.png").arg(i);
    return paths;
}

QStringList symbolsOf(const QList<QGraphicsObject*>& parts) {
    QStringList symbols;
    for (QGraphicsObject* p : parts)
        symbols << p->property("symbol").toString();
    return symbols;
}

void mouse(QGraphicsScene& scene, QEvent::Type type, const QPointF& p) {
    sendMouse(&scene, type, p);
}

} // namespace

// The smile picker on a 360 by 640 screen (scale 0.5, so 720 design points wide) under a
// 40-point header: the registry's pictures, waiting for them, the grid, and picking.
class TestSmilePage : public QObject {
    Q_OBJECT

    std::unique_ptr<QGraphicsScene> _scene;
    std::unique_ptr<FixedHeader> _header;
    // The scene owns the stage once it is added, and the text box is the stage's child, so both
    // are deleted with the scene.
    Stage* _stage = nullptr;
    TextBox* _tf = nullptr;
    // Turns null when the page is deleted, which lets the tests see that a closed page has really
    // gone.
    QPointer<SmilePage> _page;

    // Needs the stage and text box from init. With the stage as parent, a page that a test leaves
    // open is deleted with the scene.
    void open() {
        _page = new SmilePage;
        _page->setTF(_tf);
        _page->setPos(0, kHeader);
        _page->setParentItem(_stage);
    }
    // A tap where a point of the grid shows: the grid scrolled by the scroll position,
    // scaled by 0.5, below the header.
    void tapGrid(const QPointF& inGrid) {
        // For the centre of picture 1, (223, 86), in an unscrolled grid this gives (111.5, 83) in
        // the scene.
        const QPointF scenePos =
            (inGrid - _page->scrollController()->position()) * 0.5 + QPointF(0, kHeader);
        mouse(*_scene, QEvent::GraphicsSceneMousePress, scenePos);
        mouse(*_scene, QEvent::GraphicsSceneMouseRelease, scenePos);
    }
    // Measures the picture by its children and maps the result with the picture's own position and
    // scale, so a 20 by 20 pixmap enlarged five times reads as 100 by 100.
    QRectF gridRect(QGraphicsObject* picture) const {
        return picture->mapRectToParent(picture->childrenBoundingRect());
    }

private slots:
    void initTestCase() {
        // The wait for pictures is timed by this clock, so Clock::advance decides to the
        // millisecond when the page looks again.
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        // The client state is shared by all tests, so it is reset before the sizes, the scale and
        // the word 416 are set, and these are in place before a page is made.
        resetClientState();
        DeviceInfo::screenWidth = 360;
        DeviceInfo::screenHeight = 640;
        DeviceInfo::scaleFactor = 0.5;
        AppInfo::newWord(416, QJsonObject{{"ru", "Смайлы загружаются"}});
        _scene = std::make_unique<QGraphicsScene>(0, 0, 360, 640);
        _stage = new Stage;
        _scene->addItem(_stage);
        AppInfo::setStage(_stage);
        _header = std::make_unique<FixedHeader>(kHeader);
        AppInfo::setHdr(_header.get());
        AppInfo::setHdrShow(true);
        _tf = new TextBox(_stage);
    }
    void cleanup() {
        // The header is taken out of AppInfo before it is destroyed, so that AppInfo never points
        // at a deleted one.
        AppInfo::setHdr(nullptr);
        _header.reset();
        _scene.reset();
        AppInfo::setStage(nullptr);
    }

    void smileMCGivesOnePerRun_data() {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("all different")
            << QStringList{"a", "b", "c"} << QStringList{"s0", "s1", "s2"};
        // The first two records form one run, which is shown by its first symbol; s1 is dropped.
        QTest::newRow("neighbours share") << QStringList{"a", "a", "b"} << QStringList{"s0", "s2"};
        // Only neighbours are compared: the second "a" starts a run of its own and is shown again.
        QTest::newRow("apart share") << QStringList{"a", "b", "a"} << QStringList{"s0", "s1", "s2"};
    }
    void smileMCGivesOnePerRun() {
        QFETCH(QStringList, paths);
        QFETCH(QStringList, shown);
        giveSmiles(paths);
        const QList<QGraphicsObject*> parts = SmileRegistry::smileMC();
        QCOMPARE(symbolsOf(parts), shown);
        // The parts belong to the caller and are freed here; the page opened next has its own.
        qDeleteAll(parts);
        // The picker shows exactly those.
        open();
        QCOMPARE(symbolsOf(_page->smiles()), shown);
    }

    void smileMCEmptyUntilPicturesArrive() {
        giveSmiles({"a", "b"}, false);
        QVERIFY(SmileRegistry::smileMC().isEmpty());
    }

    void pageLaysOutTheGrid() {
        giveSmiles(distinctPaths(7));
        open();
        QCOMPARE(_page->elementName(), Const::PAGE_SMILE);
        QVERIFY(!_page->progress()->isVisible());
        QVERIFY(!_page->isWaiting());
        // 720 wide, pictures 100: 7 fit, 5 a row; gap (720 - 500) / 6 = 36.67; positions
        // cut; the second row starts a gap below the first row's bottom (136).
        const QList<QPointF> expected{{36, 36},  {173, 36}, {310, 36}, {446, 36},
                                      {583, 36}, {36, 172}, {173, 172}};
        // Before cutting, the columns stand at 36.67, 173.33, 310, 446.67 and 583.33. Rounding
        // instead of cutting would move the first and the fourth by a point.
        QList<QPointF> placed;
        for (QGraphicsObject* p : _page->smiles()) {
            QCOMPARE(gridRect(p).size(), QSizeF(100, 100));
            placed << gridRect(p).topLeft();
        }
        QCOMPARE(placed, expected);
        ScrollController* scroll = _page->scrollController();
        QCOMPARE(scroll->content(), _page->grid());
        QCOMPARE(scroll->viewportSize(), QSizeF(720, (640 - kHeader) / 0.5));

        // Turned: 1280 wide, 10 a row, gap 280 / 11 = 25.45.
        DeviceInfo::screenWidth = 640;
        // All seven pictures now fit in one row. Picture 1 stands at 2 * 25.45 + 100 = 150.9, cut
        // to 150, and picture 6 at 7 * 25.45 + 600 = 778.2, cut to 778.
        DeviceInfo::screenHeight = 360;
        DeviceInfo::aspectRatio = Const::LANDSCAPE;
        // The event carries no size, so DeviceInfo must hold the turned screen before it is sent.
        _stage->dispatchEvent(AppEvent(AppEvent::ROTATE, {{"rotateDevice", true}}));
        QCOMPARE(gridRect(_page->smiles().at(1)).topLeft(), QPointF(150, 25));
        QCOMPARE(gridRect(_page->smiles().at(6)).topLeft(), QPointF(778, 25));
        QCOMPARE(scroll->content(), _page->grid());
        QCOMPARE(scroll->viewportSize(), QSizeF(1280, (360 - kHeader) / 0.5));
    }

    void waitsForThePictures() {
        giveSmiles(distinctPaths(3), false);
        open();
        QVERIFY(_page->isWaiting());
        QVERIFY(_page->smiles().isEmpty());
        QVERIFY(_page->waitText());
        QCOMPARE(_page->waitText()->text(), AppInfo::word(416));
        QCOMPARE(_page->waitText()->parentItem(), _page->grid());
        QCOMPARE(_page->waitText()->y(), double(AppInfo::SAFE_ZONE));
        // The first look finds no pictures, and the page has to go on waiting for another
        // interval.
        Clock::advance(SmilePage::WAIT_INTERVAL);
        QVERIFY(_page->isWaiting());

        giveSmiles(distinctPaths(3));
        // The arrival itself wakes nothing: one step short of the interval the page still waits,
        // and the last step makes it look.
        Clock::advance(SmilePage::WAIT_INTERVAL - 1);
        QVERIFY(_page->isWaiting());
        Clock::advance(1);
        QVERIFY(!_page->isWaiting());
        QVERIFY(!_page->waitText());
        QCOMPARE(_page->smiles().size(), 3);
        // Only the pictures are left in the grid, laid out.
        QCOMPARE(_page->grid()->childItems().size(), 3);
        QCOMPARE(gridRect(_page->smiles().at(1)).topLeft(), QPointF(173, 36));
    }

    void pickAppendsWithBlanks_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // A blank goes before and after the symbol whatever the text ends with, hence the two
        // blanks after "see ". insertSmiles makes a picture only of a symbol that is not glued to
        // other text.
        QTest::newRow("empty") << ""
                               << " s1 ";
        QTest::newRow("ends with a blank") << "see "
                                           << "see  s1 ";
        QTest::newRow("ends with a word") << "see"
                                          << "see s1 ";
    }
    void pickAppendsWithBlanks() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        giveSmiles(distinctPaths(3));
        _tf->setText(before);
        open();
        // The spy has to be connected before the tap, since closed is emitted while the tap is
        // handled.
        QSignalSpy closed(_page.data(), &SmilePage::closed);
        tapGrid(gridRect(_page->smiles().at(1)).center());
        QCOMPARE(_tf->toPlainText(), after);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!_page->isVisible());
        // Deferred deletion waits for the event loop, which does not run inside a test, so it is
        // forced here. The visibility check must come before it, while the page still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!_page);
    }

    void pickAfterScrollingTakesThePictureUnderTheFinger() {
        giveSmiles(distinctPaths(60));
        _tf->setText("x");
        open();
        ScrollController* scroll = _page->scrollController();
        // 12 rows, 1676 high in a window of 1200.
        scroll->scrollTo(QPointF(0, 400));
        QCOMPARE(scroll->position(), QPointF(0, 400));
        // Picture 27 (row 5) now shows in the upper half of the window.
        QGraphicsObject* target = _page->smiles().at(27);
        // 27 = 5 * 5 + 2, so this is column 2 of row 5. Scrolled by 400, it shows where picture 12
        // would be in an unscrolled grid, so a page that ignored the scrolling would pick s12.
        const QPointF centre = gridRect(target).center();
        QVERIFY(centre.y() > 400 && centre.y() < 400 + 1200);
        tapGrid(centre);
        QCOMPARE(_tf->toPlainText(), QString("x s27 "));
    }

    void tapOnNoPictureCloses_data() {
        QTest::addColumn<bool>("waiting");
        QTest::newRow("in a gap") << false;
        QTest::newRow("while waiting") << true;
    }
    void tapOnNoPictureCloses() {
        QFETCH(bool, waiting);
        giveSmiles(distinctPaths(3), !waiting);
        _tf->setText("keep");
        open();
        QSignalSpy closed(_page.data(), &SmilePage::closed);
        // Between the first two pictures, and on the right where a half-size touch layer
        // would not reach.
        tapGrid(QPointF(150, 80));
        // Picture 0 ends at x = 136 and picture 1 begins at 173, so x = 150 hits neither. Closing
        // must leave the text as it was.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(_tf->toPlainText(), QString("keep"));
        QVERIFY(!_page->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!_page);

        open();
        QSignalSpy closedAgain(_page.data(), &SmilePage::closed);
        // Lands at (350, 590) in the scene, close to the bottom right corner of the page.
        tapGrid(QPointF(700, 1100));
        QCOMPARE(closedAgain.size(), 1);
        QCOMPARE(_tf->toPlainText(), QString("keep"));
    }
};

QTEST_MAIN(TestSmilePage)
#include "tst_smilepage.moc"
