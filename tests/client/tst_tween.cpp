#include "platform/Clock.h"
#include "ui/Effects.h"
#include "ui/Tween.h"

#include <QGraphicsColorizeEffect>
#include <QGraphicsObject>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QtTest>
#include <memory>

namespace {

// A 100 by 50 drawing.
class Box : public QGraphicsObject {
public:
    QRectF boundingRect() const override { return {0, 0, 100, 50}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

void run(int ms) {
    Clock::advance(ms);
}

// Under the virtual clock a tween renders every Tween::FRAME_MS, and exactly at its ends: in
// between, a value may be one frame old.
bool nearX(double actual, double expected) {
    return qAbs(actual - expected) <= 100.0 * Tween::FRAME_MS / 1000 + 1e-9;
}

} // namespace

class TestTween : public QObject {
    Q_OBJECT

    std::unique_ptr<Box> _box;
    int _completed = 0;

    Tween::Vars counted(Tween::Vars vars = Tween::Vars()) {
        vars.onComplete = [this]() { ++_completed; };
        return vars;
    }

private slots:
    void initTestCase() { Clock::useVirtualTime(); }
    void init() {
        _box = std::make_unique<Box>();
        _completed = 0;
    }
    void cleanup() { _box.reset(); }

    // x from 0 to 100 over 1 s with delay, repeat, to-and-fro and repeat delay; samples are
    // (ms since the tween was made, expected x).
    void timeline_data() {
        QTest::addColumn<double>("delay");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<bool>("yoyo");
        QTest::addColumn<double>("repeatDelay");
        QTest::addColumn<QList<QPointF>>("samples");
        QTest::addColumn<int>("completions");
        QTest::newRow("plain") << 0.0 << 0 << false << 0.0
                               << QList<QPointF>{{500, 50}, {1000, 100}, {1500, 100}} << 1;
        QTest::newRow("delay") << 0.5 << 0 << false << 0.0
                               << QList<QPointF>{{400, 0}, {1000, 50}, {1600, 100}} << 1;
        QTest::newRow("to and fro")
            << 0.0 << 1 << true << 0.0 << QList<QPointF>{{500, 50}, {1250, 75}, {2100, 0}} << 1;
        QTest::newRow("repeat delay") << 0.0 << 1 << false << 0.5
                                      << QList<QPointF>{{1250, 100}, {1750, 25}, {2600, 100}} << 1;
        QTest::newRow("forever") << 0.0 << -1 << true << 0.0
                                 << QList<QPointF>{{10250, 25}, {11500, 50}} << 0;
    }
    void timeline() {
        QFETCH(double, delay);
        QFETCH(int, repeat);
        QFETCH(bool, yoyo);
        QFETCH(double, repeatDelay);
        QFETCH(QList<QPointF>, samples);
        QFETCH(int, completions);
        Tween::Vars vars;
        vars.delay = delay;
        vars.repeat = repeat;
        vars.yoyo = yoyo;
        vars.repeatDelay = repeatDelay;
        Tween::to(_box.get(), 1.0, {{"x", 100.0}}, counted(vars));
        int now = 0;
        for (const QPointF& s : samples) {
            run(int(s.x()) - now);
            now = int(s.x());
            QVERIFY2(nearX(_box->x(), s.y()),
                     qPrintable(QStringLiteral("at %1 ms x is %2").arg(now).arg(_box->x())));
        }
        QCOMPARE(_completed, completions);
    }

    // A new tween takes over only the properties it names; the old one keeps the rest.
    void newTweenReplacesSameProperty() {
        Tween::to(_box.get(), 1.0, {{"x", 100.0}, {"opacity", 0.0}}, counted());
        run(500);
        Tween::to(_box.get(), 1.0, {{"x", 0.0}});
        run(500);
        QVERIFY(nearX(_box->x(), 25));
        QCOMPARE(_box->opacity(), 0.0);
        QCOMPARE(_completed, 1);

        // Replaced in full, the first tween is gone without completing.
        _completed = 0;
        Tween::to(_box.get(), 1.0, {{"y", 100.0}}, counted());
        run(100);
        Tween::to(_box.get(), 0.5, {{"y", 0.0}});
        run(1000);
        QCOMPARE(_box->y(), 0.0);
        QCOMPARE(_completed, 0);
    }

    // A delayed tween waits its turn: a fade-out queued behind a fade-in.
    void delayedTweenOverwritesWhenItStarts() {
        _box->setOpacity(0);
        Tween::to(_box.get(), 0.3, {{"opacity", 1.0}}, counted());
        Tween::Vars later;
        later.delay = 1.0;
        Tween::to(_box.get(), 0.3, {{"opacity", 0.0}}, counted(later));
        run(400);
        QCOMPARE(_box->opacity(), 1.0);
        run(750);
        QVERIFY(qAbs(_box->opacity() - 0.5) <= 1.0 * Tween::FRAME_MS / 300);
        run(500);
        QCOMPARE(_box->opacity(), 0.0);
        QCOMPARE(_completed, 2);
    }

    void killTweensOfStopsWhereItIs() {
        Tween::to(_box.get(), 1.0, {{"x", 100.0}}, counted());
        Tween::to(_box.get(), 1.0, {{"y", 100.0}}, counted());
        run(300);
        Tween::killTweensOf(_box.get(), {"y"});
        QCOMPARE(Tween::tweensOf(_box.get()).size(), 1);
        Tween::killTweensOf(_box.get());
        QVERIFY(!Tween::isTweening(_box.get()));
        const double x = _box->x();
        run(1000);
        QCOMPARE(_box->x(), x);
        QVERIFY(nearX(x, 30));
        QCOMPARE(_completed, 0);
    }

    void sizeByScale() {
        Tween::to(_box.get(), 1.0, {{"width", 200.0}, {"height", 25.0}});
        run(1000);
        const QRectF r = _box->mapRectToParent(_box->boundingRect());
        QCOMPARE(r.width(), 200.0);
        QCOMPARE(r.height(), 25.0);
    }

    void grey_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<double>("strength");
        QTest::newRow("on") << true << 1.0;
        QTest::newRow("off") << false << 0.0;
    }
    void grey() {
        QFETCH(bool, on);
        QFETCH(double, strength);
        Effects::grey(_box.get(), on);
        auto* fx = qobject_cast<QGraphicsColorizeEffect*>(_box->graphicsEffect());
        QVERIFY(fx);
        QCOMPARE(fx->color(), QColor(Qt::black));
        QCOMPARE(fx->strength(), strength);
        // Greying only changes the look.
        QVERIFY(_box->isEnabled());
    }

    void greyRendersGreyScale() {
        QGraphicsScene scene;
        auto* rect = new QGraphicsRectItem(0, 0, 10, 10);
        rect->setPen(Qt::NoPen);
        rect->setBrush(QColor(0x1893BF));
        scene.addItem(rect);
        auto pixel = [&] {
            QImage img(10, 10, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            QPainter p(&img);
            scene.render(&p, QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10));
            return img.pixelColor(5, 5);
        };
        Effects::grey(rect, true);
        const QColor grey = pixel();
        QCOMPARE(grey.red(), grey.green());
        QCOMPARE(grey.green(), grey.blue());
        QVERIFY2(grey.red() > 40 && grey.red() < 200, qPrintable(grey.name()));
        Effects::grey(rect, false);
        QCOMPARE(pixel(), QColor(0x1893BF));
    }

    void pulseRedFadesOverOneSecond() {
        Effects::pulseRed(_box.get());
        auto* fx = qobject_cast<QGraphicsColorizeEffect*>(_box->graphicsEffect());
        QVERIFY(fx);
        QCOMPARE(fx->color(), QColor(0xFF0000));
        QCOMPARE(fx->strength(), 1.0);
        run(500);
        QVERIFY(qAbs(fx->strength() - 0.5) <= 1.0 * Tween::FRAME_MS / 1000);
        run(500);
        QCOMPARE(fx->strength(), 0.0);

        // Greying during a pulse wins over the fade.
        Effects::pulseRed(_box.get());
        run(300);
        Effects::grey(_box.get(), true);
        run(1000);
        QCOMPARE(fx->color(), QColor(Qt::black));
        QCOMPARE(fx->strength(), 1.0);
    }
};

QTEST_MAIN(TestTween)
#include "tst_tween.moc"
