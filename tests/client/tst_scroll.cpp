#include "TestEnv.h"
#include "TestInput.h"
#include "platform/Clock.h"
#include "shell/DeviceInfo.h"
#include "ui/ScrollController.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// A rectangle that takes presses and counts what reaches it.
class Probe : public QGraphicsRectItem {
public:
    Probe(double x, double y, double w, double h, QGraphicsItem* parent = nullptr)
        : QGraphicsRectItem(x, y, w, h, parent) {
        setPen(Qt::NoPen);
    }
    int presses = 0;
    int releases = 0;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        ++presses;
        e->accept();
    }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent*) override { ++releases; }
};

void mouse(QGraphicsScene& scene, QEvent::Type type, const QPointF& p) {
    sendMouse(&scene, type, p);
}

} // namespace

// The touch-scroll controller on a 300 by 400 viewport over 1200 points of content, with a
// scale factor of 1.5, so the pull gestures need 150 content units past an end.
//
// Everything follows the virtual clock: the controller stamps input with Clock::now(), and
// glides, spring-backs and animated scrolls are timed by it too.
class TestScroll : public QObject {
    Q_OBJECT

    std::unique_ptr<QGraphicsScene> _scene;
    QGraphicsRectItem* _layer = nullptr;
    QGraphicsRectItem* _content = nullptr;
    Probe* _row = nullptr;
    Probe* _viewport = nullptr;
    std::unique_ptr<ScrollController> _ctrl;

    static constexpr double kScale = 1.5;

    void settle() {
        for (int ms = 0; _ctrl->isMoving() && ms < 5000; ms += 16)
            Clock::advance(16);
        QVERIFY(!_ctrl->isMoving());
    }
    // A finger drag from `from` by `dy`, in 20 steps of one frame each, then held still.
    void dragBy(const QPointF& from, double dy) {
        mouse(*_scene, QEvent::GraphicsSceneMousePress, from);
        for (int i = 1; i <= 20; ++i) {
            Clock::advance(16);
            mouse(*_scene, QEvent::GraphicsSceneMouseMove, from + QPointF(0, dy * i / 20));
        }
        Clock::advance(16);
        // Holding still lets the release carry no speed.
        Clock::advance(200);
    }

private slots:
    void initTestCase() { Clock::useVirtualTime(); }
    void init() {
        resetClientState();
        DeviceInfo::scaleFactor = kScale;
        _scene = std::make_unique<QGraphicsScene>(0, 0, 400, 800);
        _layer = new QGraphicsRectItem(0, 0, 400, 800);
        _layer->setPen(Qt::NoPen);
        _scene->addItem(_layer);
        _content = new QGraphicsRectItem(0, 0, 300, 1200, _layer);
        _content->setPen(Qt::NoPen);
        _content->setPos(50, 100);
        _row = new Probe(0, 0, 300, 100, _content);
        _viewport = new Probe(0, 0, 300, 400, _layer);
        _viewport->setPos(50, 100);
        _ctrl = std::make_unique<ScrollController>();
        _ctrl->attach(_content, _viewport);
    }
    void cleanup() {
        _ctrl.reset();
        _scene.reset();
    }

    void pullPastEnd_data() {
        QTest::addColumn<bool>("atBottom");
        QTest::newRow("past the top") << false;
        QTest::newRow("past the bottom") << true;
    }
    void pullPastEnd() {
        QFETCH(bool, atBottom);
        const double end = atBottom ? 800 : 0;
        _ctrl->scrollTo(QPointF(0, end));
        QSignalSpy moves(_ctrl.get(), &ScrollController::positionChanged);
        dragBy(QPointF(200, atBottom ? 480 : 120), atBottom ? -380 : 380);

        const double pull = ScrollController::PULL_DISTANCE * kScale;
        const double y = _ctrl->position().y();
        QVERIFY2(atBottom ? y > end + pull : y < end - pull, qPrintable(QString::number(y)));
        QVERIFY(moves.count() > 1);
        QCOMPARE(moves.last().at(0).toPointF(), _ctrl->position());

        const int byFinger = moves.count();
        mouse(*_scene, QEvent::GraphicsSceneMouseRelease, QPointF(200, atBottom ? 100 : 500));
        settle();
        QVERIFY(qAbs(_ctrl->position().y() - end) < 0.5);
        QVERIFY(moves.count() > byFinger);
        // A drag is no tap: the viewport saw the press but not the release.
        QCOMPARE(_viewport->presses, 1);
        QCOMPARE(_viewport->releases, 0);
    }

    // A glide into an end runs a little past it and comes back, but never as far as a pull:
    // a fling alone must not page.
    void flickIntoAnEndBouncesShortOfAPull_data() {
        QTest::addColumn<bool>("atBottom");
        QTest::newRow("into the top") << false;
        QTest::newRow("into the bottom") << true;
    }
    void flickIntoAnEndBouncesShortOfAPull() {
        QFETCH(bool, atBottom);
        const double end = atBottom ? 800 : 0;
        _ctrl->scrollTo(QPointF(0, atBottom ? 600 : 200));
        _ctrl->fling(QPointF(0, atBottom ? 8000 : -8000));
        double furthest = 0;
        for (int ms = 0; _ctrl->isMoving() && ms < 5000; ms += 16) {
            Clock::advance(16);
            const double y = _ctrl->position().y();
            furthest = std::max(furthest, atBottom ? y - end : end - y);
        }
        QVERIFY(!_ctrl->isMoving());
        QVERIFY2(furthest > 1, qPrintable(QString::number(furthest)));
        QVERIFY2(furthest < ScrollController::PULL_DISTANCE * kScale / 2,
                 qPrintable(QString::number(furthest)));
        QCOMPARE(_ctrl->position().y(), end);
    }

    void onlyAnimatedScrollsNotify() {
        QSignalSpy moves(_ctrl.get(), &ScrollController::positionChanged);
        _ctrl->scrollTo(QPointF(0, 300));
        QCOMPARE(_ctrl->position(), QPointF(0, 300));
        QCOMPARE(moves.count(), 0);

        _ctrl->scrollTo(QPointF(0, 100), true);
        settle();
        QVERIFY(qAbs(_ctrl->position().y() - 100) < 0.5);
        QVERIFY(moves.count() > 1);

        // A desktop wheel notch glides on too.
        const int before = moves.count();
        QGraphicsSceneWheelEvent wheel(QEvent::GraphicsSceneWheel);
        wheel.setScenePos(QPointF(200, 300));
        wheel.setDelta(-120);
        wheel.setOrientation(Qt::Vertical);
        QCoreApplication::sendEvent(_scene.get(), &wheel);
        settle();
        QVERIFY(qAbs(_ctrl->position().y() - (100 + ScrollController::WHEEL_STEP)) < 0.5);
        QVERIFY(moves.count() > before);
    }

    void attachClipsAndDetachRestores() {
        QVERIFY(_content->isClipped());
        QCOMPARE(_content->mapToScene(_content->clipPath()).boundingRect(),
                 QRectF(50, 100, 300, 400));

        auto* other = new QGraphicsRectItem(0, 0, 10, 10, _layer);
        _ctrl->attach(other, _viewport);
        QCOMPARE(_ctrl->content(), _content);
        QCOMPARE(other->parentItem(), _layer);

        _ctrl->scrollTo(QPointF(0, 200));
        _ctrl->detach();
        QCOMPARE(_ctrl->position(), QPointF(0, 0));
        QCOMPARE(_content->parentItem(), _layer);
        QVERIFY(!_content->isClipped());
        // The content keeps its place and its slot below the viewport.
        QCOMPARE(_content->pos(), QPointF(50, -100));
        QVERIFY(_layer->childItems().indexOf(_content) < _layer->childItems().indexOf(_viewport));

        // Detached, a drag moves nothing.
        dragBy(QPointF(200, 300), -100);
        mouse(*_scene, QEvent::GraphicsSceneMouseRelease, QPointF(200, 200));
        QCOMPARE(_content->pos(), QPointF(50, -100));
    }

    void contentRectWidenedToViewport() {
        _ctrl->detach();
        _content->setPos(50, 100);
        _ctrl->attach(_content, _viewport, QRectF(), QRectF(0, 0, 50, 60));
        QCOMPARE(_ctrl->contentRect(), QRectF(0, 0, 300, 400));
        _ctrl->scrollToBottom();
        QCOMPARE(_ctrl->position(), QPointF(0, 0));
    }

    // A press on moving content stops it and reaches nothing: neither the touch layer above
    // the content nor, when the viewport lies below, a row of the content.
    void pressOnMovingContent_data() {
        QTest::addColumn<bool>("layerOnTop");
        QTest::addColumn<bool>("moving");
        QTest::newRow("touch layer, at rest") << true << false;
        QTest::newRow("touch layer, gliding") << true << true;
        QTest::newRow("row, at rest") << false << false;
        QTest::newRow("row, gliding") << false << true;
    }
    void pressOnMovingContent() {
        QFETCH(bool, layerOnTop);
        QFETCH(bool, moving);
        if (!layerOnTop)
            _viewport->stackBefore(_content->parentItem() == _layer ? _content
                                                                    : _content->parentItem());
        Probe* target = layerOnTop ? _viewport : _row;
        _ctrl->scrollTo(QPointF(0, 300));
        _row->setPos(0, 350);
        if (moving) {
            _ctrl->fling(QPointF(0, 2000));
            QVERIFY(_ctrl->isMoving());
        }
        mouse(*_scene, QEvent::GraphicsSceneMousePress, QPointF(200, 200));
        const QPointF pressedAt = _ctrl->position();
        mouse(*_scene, QEvent::GraphicsSceneMouseRelease, QPointF(200, 200));
        settle();
        QCOMPARE(target->presses, moving ? 0 : 1);
        QCOMPARE(target->releases, moving ? 0 : 1);
        QCOMPARE(_ctrl->position(), pressedAt);
    }
};

QTEST_MAIN(TestScroll)
#include "tst_scroll.moc"
