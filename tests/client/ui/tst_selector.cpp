// The spin selector: choosing by position and by value, taps and holds on its arrows (real
// mouse events on a view, virtual time), the greyed arrows, the lock and the red pulse.
#include "TestEnv.h"
#include "core/Clock.h"
#include "ui/ArtPart.h"
#include "ui/Effects.h"
#include "ui/Fonts.h"
#include "ui/Selector.h"
#include "ui/TextBox.h"
#include "ui/TintEffect.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest>
#include <memory>

namespace {

// Whether `item` wears the grey-out that Effects::grey gives.
bool greyed(QGraphicsItem* item) {
    // The wanted colour and strength are read from an item greyed on the spot, so a change to them
    // in Effects needs no change here. An item with no effect, or with one of another kind, gives
    // a null cast and counts as not greyed.
    QGraphicsRectItem reference;
    Effects::grey(&reference, true);
    const auto* want = qobject_cast<TintEffect*>(reference.graphicsEffect());
    const auto* fx = qobject_cast<TintEffect*>(item->graphicsEffect());
    return fx && fx->color() == want->color() && fx->strength() == want->strength();
}

// Adds up laid-out lines rather than newlines, so text that wraps gives a higher count.
// "two\nlines" gives 2 as long as neither half wraps.
int lineCount(TextBox* box) {
    int lines = 0;
    box->document()->size(); // lays every block out
    for (QTextBlock b = box->document()->begin(); b.isValid(); b = b.next())
        lines += b.layout()->lineCount();
    return lines;
}

} // namespace

// The rows of choosing_data() are small scripts: choosing() splits them at semicolons, run() plays
// the steps one by one, and the selector's state and drawing are compared at the end. Hold lengths
// are exact to the millisecond because time is virtual and moves with Clock::advance.
class TestSelector : public QObject {
    Q_OBJECT

    std::unique_ptr<QGraphicsScene> _scene;
    std::unique_ptr<QGraphicsView> _view;
    // Nobody owns the selector until a test adds it to the scene, which then deletes it; cleanup()
    // handles both cases.
    Selector* _sel = nullptr;

    // Maps the centre of the arrow's content through the scene to view coordinates, so the tests
    // need no fixed pixel positions. The selector has to be in the scene before a press at this
    // point can reach it.
    QPoint arrowPoint(const char* name) const {
        ArtPart* arrow = _sel->drawing()->part(QString::fromLatin1(name));
        const QPointF centre = arrow->mapRectToScene(arrow->contentRect()).center();
        return _view->mapFromScene(centre);
    }
    // Events go to the viewport because that is the widget through which a QGraphicsView takes its
    // mouse input.
    void press(const QPoint& at) { QTest::mousePress(_view->viewport(), Qt::LeftButton, {}, at); }
    void release(const QPoint& at) {
        QTest::mouseRelease(_view->viewport(), Qt::LeftButton, {}, at);
    }

    // Runs one step of a script: "dig:1:31", "texts:a|b", "index:5", "value:12",
    // "holder:Day", "disable", "R:50" / "L:50" (press an arrow, hold it that many ms,
    // release on it), "Rout:300" (release below the control instead), "wait:500".
    void run(const QString& step) {
        // Colons, bars and semicolons are separators in a script, so a text or value used in a row
        // can't contain them.
        const QStringList p = step.split(QLatin1Char(':'));
        const QString op = p.first();
        if (op == "dig") {
            _sel->digValue(p[1].toInt(), p[2].toInt());
        } else if (op == "texts") {
            _sel->setTextArray(p[1].split(QLatin1Char('|')));
        } else if (op == "index") {
            _sel->setIndex(p[1].toInt());
        } else if (op == "value") {
            _sel->setValue(p[1]);
        } else if (op == "holder") {
            _sel->setPlaceHolder(p[1]);
        } else if (op == "disable") {
            _sel->disabled();
        } else if (op == "wait") {
            Clock::advance(p[1].toInt());
        } else {
            // An op that matched no name above is taken as a gesture, where a leading R means the
            // right arrow and anything else the left one.
            const QPoint at = arrowPoint(op.startsWith('R') ? "btnRight" : "btnLeft");
            press(at);
            Clock::advance(p[1].toInt());
            release(op.endsWith("out") ? _view->mapFromScene(240, 300) : at);
        }
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        resetClientState();
        // Scene and view have the same size, and the view has no frame or scroll bars, so the
        // arrows and the release point at 240, 300 all lie inside the viewport.
        _scene = std::make_unique<QGraphicsScene>(0, 0, 480, 400);
        _view = std::make_unique<QGraphicsView>(_scene.get());
        _view->setFixedSize(480, 400);
        _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _view->setFrameShape(QFrame::NoFrame);
        _view->show();
        // Made and filled before it is on screen, as a form does.
        _sel = new Selector;
    }
    void cleanup() {
        // Rows without a gesture, and placeholderText(), never add the selector to the scene, so
        // it has to be deleted here. One that was added goes with the scene below.
        if (_sel && !_sel->scene())
            delete _sel;
        _view.reset();
        _scene.reset();
        _sel = nullptr;
    }

    void choosing_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("leftGrey");
        QTest::addColumn<bool>("rightGrey");

        // Indexes count from 1. Index 0 means nothing is chosen, value() then reads "none", and
        // both arrows stay active.
        QTest::newRow("nothing chosen") << "dig:1:31" << 31 << 0 << "none" << false << false;
        QTest::newRow("index 5") << "dig:1:31;index:5" << 31 << 5 << "5" << false << false;
        QTest::newRow("value of a number")
            << "dig:1:31;value:12" << 31 << 12 << "12" << false << false;
        // A value or index that can't be matched leaves the earlier choice alone, here 5, instead
        // of clearing it. That goes for index 0 as well, so it can't be used to reset the control.
        QTest::newRow("value not in the list")
            << "dig:1:31;index:5;value:32" << 31 << 5 << "5" << false << false;
        QTest::newRow("index out of range")
            << "dig:1:31;index:5;index:32;index:0" << 31 << 5 << "5" << false << false;
        QTest::newRow("first value") << "dig:1:31;index:1" << 31 << 1 << "1" << true << false;
        QTest::newRow("last value") << "dig:1:31;index:31" << 31 << 31 << "31" << false << true;
        QTest::newRow("back from the last value")
            << "dig:1:31;index:31;index:3" << 31 << 3 << "3" << false << false;
        QTest::newRow("one value") << "dig:7:7;value:7" << 1 << 1 << "7" << true << true;
        // The last of four texts is chosen, so the right arrow is grey. Its newline must show as
        // two lines, while the wide text in the next row must not wrap into a second one.
        QTest::newRow("texts, several lines, wider than the box")
            << "texts:m|f|Extraordinarily wide|two\nlines;value:two\nlines" << 4 << 4
            << "two\nlines" << false << true;
        QTest::newRow("a wide value stays on one line")
            << "texts:m|Extraordinarily wide|f;index:2" << 3 << 2 << "Extraordinarily wide" << false
            << false;
        QTest::newRow("new values forget the choice")
            << "dig:1:31;index:5;texts:a|b" << 2 << 0 << "none" << false << false;

        // With nothing chosen, either arrow goes to the first value; the left one does not wrap
        // round to 31.
        QTest::newRow("tap right from nothing")
            << "dig:1:31;R:50" << 31 << 1 << "1" << true << false;
        QTest::newRow("tap left from nothing")
            << "dig:1:31;L:50" << 31 << 1 << "1" << true << false;
        QTest::newRow("tap right") << "dig:1:31;index:5;R:50" << 31 << 6 << "6" << false << false;
        QTest::newRow("tap left") << "dig:1:31;index:5;L:50" << 31 << 4 << "4" << false << false;
        QTest::newRow("199 ms is a tap")
            << "dig:1:31;index:5;R:199" << 31 << 6 << "6" << false << false;
        // A press of 220 or 250 ms is too long for a tap and too short for the repeat, so its
        // release must not add a step.
        QTest::newRow("220 ms moves nothing")
            << "dig:1:31;index:5;R:220" << 31 << 5 << "5" << false << false;
        QTest::newRow("250 ms moves nothing")
            << "dig:1:31;index:5;R:250" << 31 << 5 << "5" << false << false;
        // The first repeat step has come by 280 ms and the second by 300 ms. The release after a
        // hold adds no step of its own, or this row would end at 7.
        QTest::newRow("held 280 ms: one step")
            << "dig:1:31;index:5;R:280" << 31 << 6 << "6" << false << false;
        QTest::newRow("held 300 ms: two steps")
            << "dig:1:31;index:5;L:300" << 31 << 3 << "3" << false << false;
        // One step at 280 ms and one each 20 ms after it make (1000 - 280) / 20 + 1 = 37. The
        // first step goes from nothing to 1, so the index equals the number of steps.
        QTest::newRow("held 1 s: 37 steps")
            << "dig:1:100;R:1000" << 100 << 37 << "37" << false << false;
        // The same 37 steps are more than the 31 values, so the hold must stop at the end without
        // wrapping round.
        QTest::newRow("held 1 s stops at the last value")
            << "dig:1:31;R:1000" << 31 << 31 << "31" << false << true;
        QTest::newRow("held left stops at the first value")
            << "dig:1:31;index:20;L:1000" << 31 << 1 << "1" << true << false;
        QTest::newRow("tap right at the last value")
            << "dig:1:31;index:31;R:50" << 31 << 31 << "31" << false << true;
        QTest::newRow("one value, tapped") << "dig:7:7;R:50" << 1 << 1 << "7" << true << true;
        // Two steps in 300 ms take 5 to 7. The 500 ms of waiting would add many more if the repeat
        // survived a release away from the arrow.
        QTest::newRow("a release elsewhere ends the repeat")
            << "dig:1:31;index:5;Rout:300;wait:500" << 31 << 7 << "7" << false << false;
        // Both arrows are grey although 5 is in the middle of the list: the lock overrides the
        // greying by position.
        QTest::newRow("disabled ignores taps and holds")
            << "dig:1:31;index:5;disable;R:50;L:50;R:1000" << 31 << 5 << "5" << true << true;
        QTest::newRow("disabled stays writable")
            << "dig:1:31;disable;index:9;value:12" << 31 << 12 << "12" << true << true;
    }
    void choosing() {
        QFETCH(QString, script);
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(QString, value);
        QFETCH(bool, leftGrey);
        QFETCH(bool, rightGrey);

        const QStringList steps = script.split(QLatin1Char(';'));
        bool onScreen = false;
        for (const QString& step : steps) {
            // Values and choices work before the control is on screen; gestures need it there.
            if (!onScreen && (step.startsWith('R') || step.startsWith('L'))) {
                // Added once, before the first gesture; from here on the scene owns the selector.
                _scene->addItem(_sel);
                onScreen = true;
            }
            run(step);
        }
        QCOMPARE(_sel->values().size(), count);
        QCOMPARE(_sel->index(), index);
        QCOMPARE(_sel->value(), value);
        ArtPart* art = _sel->drawing();
        QCOMPARE(greyed(art->part("btnLeft")), leftGrey);
        QCOMPARE(greyed(art->part("btnRight")), rightGrey);

        // value() says "none" when nothing is chosen, but the text field must then be empty with
        // the placeholder showing in its stead.
        TextBox* txt = art->text("txt");
        const bool chosen = index > 0;
        QCOMPARE(art->text("place_holder")->isVisible(), !chosen);
        QCOMPARE(txt->toPlainText(), chosen ? value : QString());
        if (chosen) {
            // Never wrapped, centred on the value's box, and drawn smaller when wider than
            // it, so that it never runs over the arrows.
            QCOMPARE(lineCount(txt), int(value.count(QLatin1Char('\n'))) + 1);
            // Both rectangles are mapped through the same top item, so they can be compared even
            // when the selector never entered the scene.
            ArtPart* box = art->part("txt_bg");
            const QRectF boxRect = box->mapRectToScene(box->contentRect());
            const QRectF textRect = txt->mapRectToScene(txt->boundingRect());
            // The 0.01 absorbs rounding from the mapping and the scale.
            QVERIFY(qAbs(textRect.center().x() - boxRect.center().x()) < 0.01);
            QVERIFY2(textRect.left() >= boxRect.left() - 0.01 &&
                         textRect.right() <= boxRect.right() + 0.01,
                     qPrintable(value));
            // idealWidth is the text's natural width before scaling. Comparing the two conditions
            // checks both ways: wide text must be scaled, and text that fits must keep scale 1.
            // The top edge is compared just for unscaled text.
            const bool fits = txt->document()->idealWidth() <= boxRect.width();
            QCOMPARE(txt->scale() == 1.0, fits);
            if (fits)
                QCOMPARE(textRect.top(), boxRect.top());
        }
    }

    void placeholderText() {
        _sel->setPlaceHolder(QStringLiteral("Day"));
        QCOMPARE(_sel->drawing()->text("place_holder")->toPlainText(), QStringLiteral("Day"));
    }

    // The value's white field turns red and fades back to white over a second.
    void highlightPulsesRed() {
        _scene->addItem(_sel);
        _sel->digValue(1, 31);
        ArtPart* box = _sel->drawing()->part("txt_bg");
        // Inside the field's frame, clear of the placeholder text.
        const QPointF inside = box->mapToScene(box->contentRect().topLeft() + QPointF(20, 15));
        // Renders a single scene point into a one-pixel image, so the colour is that of the
        // current virtual time and no window repaint is needed. The transparent fill keeps an
        // undrawn spot from passing as white.
        auto pixel = [&]() {
            QImage img(1, 1, QImage::Format_ARGB32);
            img.fill(Qt::transparent);
            QPainter p(&img);
            _scene->render(&p, QRectF(0, 0, 1, 1), QRectF(inside, QSizeF(1, 1)));
            p.end();
            return img.pixelColor(0, 0);
        };
        QCOMPARE(pixel(), QColor(Qt::white));
        _sel->highlight();
        const QColor red = pixel();
        QVERIFY2(red.red() > 230 && red.green() < 30 && red.blue() < 30, qPrintable(red.name()));
        // Halfway through the second, an even fade from red to white would have green near 128;
        // the bounds of 90 and 170 leave room around that.
        Clock::advance(500);
        const QColor fading = pixel();
        QVERIFY2(fading.green() > 90 && fading.green() < 170, qPrintable(fading.name()));
        Clock::advance(500);
        QCOMPARE(pixel(), QColor(Qt::white));
    }
};

QTEST_MAIN(TestSelector)
#include "tst_selector.moc"
