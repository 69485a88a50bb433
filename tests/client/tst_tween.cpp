/*
 * Drives tweens and the colour effects built on them by stepping a virtual clock, then reads
 * positions, opacity, size and rendered pixels at chosen moments. A shared box is rebuilt for each
 * test or data row, and a counter shared with the completion callbacks shows how many of the
 * counted tweens ran to their end. The clock is not set back between tests, so times count from
 * the moment a tween is made. The colour tests render an item into a small image and judge the
 * pixel at its middle instead of trusting the effect's settings alone.
 */
#include "platform/Clock.h"
#include "ui/Effects.h"
#include "ui/Tween.h"

#include "ui/TintEffect.h"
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

// A field of one colour, 20 by 20, as the drawings' boxes are.
class Field : public QGraphicsObject {
public:
    explicit Field(const QColor& fill) : _fill(fill) {}
    QRectF boundingRect() const override { return {0, 0, 20, 20}; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->fillRect(boundingRect(), _fill);
    }

private:
    QColor _fill;
};

// The colour at the middle of `item`, rendered alone on a transparent ground.
QColor rendered(QGraphicsItem* item) {
    // A scene deletes the items it still holds when it is destroyed. The callers' items live on
    // the stack, so the item has to be taken out again before this function returns.
    QGraphicsScene scene;
    scene.addItem(item);
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        scene.render(&p, QRectF(0, 0, 20, 20), QRectF(0, 0, 20, 20));
    }
    scene.removeItem(item);
    return img.pixelColor(10, 10);
}

// How far red stands out of a colour.
int redness(const QColor& c) {
    // The stronger of the other two channels is subtracted, so white and greys give 0, pure red
    // gives 255 and a bluish colour goes negative.
    return c.red() - qMax(c.green(), c.blue());
}

void run(int ms) {
    Clock::advance(ms);
}

// Under the virtual clock a tween renders every Tween::FRAME_MS, and exactly at its ends: in
// between, a value may be one frame old.
bool nearX(double actual, double expected) {
    // The allowance is the distance covered in one frame at 100 units a second, so it fits only
    // tweens that move that fast or slower. The tiny addend absorbs rounding.
    return qAbs(actual - expected) <= 100.0 * Tween::FRAME_MS / 1000 + 1e-9;
}

} // namespace

class TestTween : public QObject {
    Q_OBJECT

    std::unique_ptr<Box> _box;
    // Counts only tweens whose variables went through counted(); others finish unnoticed.
    int _completed = 0;

    // Replaces any onComplete already set but keeps the other variables, so delay and repeat
    // settings pass through.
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
        // Repeat 1 means two passes. At 1250 ms the second pass is 250 ms into its way back, so x
        // is 75; completion is reported once, after both passes.
        QTest::newRow("to and fro")
            << 0.0 << 1 << true << 0.0 << QList<QPointF>{{500, 50}, {1250, 75}, {2100, 0}} << 1;
        // The first pass ends at 1000 ms and x holds 100 until 1500 ms. The second pass starts
        // again from 0, so 1750 ms gives 25.
        QTest::newRow("repeat delay") << 0.0 << 1 << false << 0.5
                                      << QList<QPointF>{{1250, 100}, {1750, 25}, {2600, 100}} << 1;
        // Passes with an even index run forward. At 10250 ms pass 10 is a quarter done, giving 25;
        // at 11500 ms pass 11 is half way back, giving 50. It is still running when the box is
        // destroyed.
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
            // Sample times count from the start, while run() takes a step, so the samples must be
            // in ascending order.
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
        // The second tween starts from x = 50 and has covered half the way to 0. The first one
        // still drives opacity to its end, which is why it completes and is counted.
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
        // This reaches 1150 ms. The delayed fade began at 1000 ms and is half way through its 300
        // ms, so opacity is about 0.5. The fade-in completed earlier, so neither tween cost the
        // other its callback.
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
        // Each property has its own tween here, so killing y removes one tween whole and leaves
        // the one for x.
        QCOMPARE(Tween::tweensOf(_box.get()).size(), 1);
        Tween::killTweensOf(_box.get());
        QVERIFY(!Tween::isTweening(_box.get()));
        const double x = _box->x();
        run(1000);
        QCOMPARE(_box->x(), x);
        // Killing leaves x where 300 ms had brought it, about 30, and neither jumps to the end nor
        // calls onComplete.
        QVERIFY(nearX(x, 30));
        QCOMPARE(_completed, 0);
    }

    void sizeByScale() {
        Tween::to(_box.get(), 1.0, {{"width", 200.0}, {"height", 25.0}});
        run(1000);
        // The bounding rectangle is fixed at 100 by 50, so the new size can only come from the
        // item's transform: twice the width and half the height.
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
        // The effect has to be present in both rows; switched off, it stays on the item with
        // strength 0.
        auto* fx = qobject_cast<TintEffect*>(_box->graphicsEffect());
        QVERIFY(fx);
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

    // The missing-input pulse must show on the fields it lands on, which are white or nearly.
    void pulseRedShowsOnLightFields_data() {
        QTest::addColumn<QColor>("fill");
        QTest::newRow("white") << QColor(0xFFFFFF);
        QTest::newRow("field frame") << QColor(0xDCE3E8);
        QTest::newRow("input ground") << QColor(0xEEF2F5);
    }
    void pulseRedShowsOnLightFields() {
        QFETCH(QColor, fill);
        Field field(fill);
        Effects::pulseRed(&field);
        // Rendered before the clock moves, so the full red must be applied by the call itself.
        const QColor start = rendered(&field);
        QVERIFY2(redness(start) >= 180, qPrintable(start.name()));
        run(500);
        const QColor half = rendered(&field);
        // Half way through the second, half of the field's own colour is back.
        QVERIFY2(qAbs(half.green() - fill.green() / 2) <= 10 && redness(half) > 60,
                 qPrintable(half.name()));
        run(500);
        QCOMPARE(rendered(&field), fill);
    }

    void greyWinsOverARunningPulse() {
        Field field(QColor(0x1893BF));
        Effects::pulseRed(&field);
        run(300);
        Effects::grey(&field, true);
        // Runs past the end of the one-second pulse, whose remaining frames must not tint the
        // greyed field or clear its grey.
        run(1000);
        const QColor grey = rendered(&field);
        QCOMPARE(grey.red(), grey.green());
        QCOMPARE(grey.green(), grey.blue());
        Effects::grey(&field, false);
        // The field's own colour comes back in full, with no red left over from the interrupted
        // pulse.
        QCOMPARE(rendered(&field), QColor(0x1893BF));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTween)
#include "tst_tween.moc"
