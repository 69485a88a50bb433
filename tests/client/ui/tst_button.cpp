// The labelled button: a label that code changes to two lines or more moves up once; the
// button's height stays that of its background.
#include "TestEnv.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/TextBox.h"

#include <QtTest>
#include <memory>

// Each data row loads fresh button art and wraps it, plays its labels in turns with the event loop
// run after each, then compares the label's place, the button's height and the watching flag with
// what the row expects. The label's position and the background's height are read before the first
// change, so they stand for the art as drawn.
class TestButton : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Fonts::install(); }

    void labelChanges_data() {
        QTest::addColumn<QStringList>("labels"); // set in turn, one per turn of the event loop
        QTest::addColumn<bool>("moved");
        QTest::addColumn<bool>("watching");

        QTest::newRow("untouched") << QStringList() << false << true;
        QTest::newRow("one line") << QStringList{"Send"} << false << false;
        QTest::newRow("wraps to two lines")
            << QStringList{"Subscribe to question"} << true << false;
        QTest::newRow("three lines") << QStringList{"One\nTwo\nThree"} << true << false;
        // "Button" is the text the art comes with, so setting it is no change and the button goes
        // on watching.
        QTest::newRow("same text") << QStringList{"Button"} << false << true;
        QTest::newRow("same text, then two lines")
            << QStringList{"Button", "Subscribe to question"} << true << false;
        // "Send" uses up the one reaction: watching ends there, and the later two-line label stays
        // where it was drawn.
        QTest::newRow("changed again later")
            << QStringList{"Send", "Subscribe to question"} << false << false;
        QTest::newRow("changed and put back in one turn")
            << QStringList{"Subscribe to question|Button"} << false << true;
    }
    void labelChanges() {
        QFETCH(QStringList, labels);
        QFETCH(bool, moved);
        QFETCH(bool, watching);

        std::unique_ptr<ArtPart> art(ArtLoader::load(QStringLiteral("button")));
        Button* button = Button::wrap(art.get());
        QVERIFY(button);
        QCOMPARE(Button::wrap(art.get()), button);
        TextBox* txt = art->text(QStringLiteral("txt"));
        ArtPart* bg = art->part(QStringLiteral("bg"));
        const QPointF drawn = txt->pos();
        const double bgHeight = bg->height();
        QVERIFY(bgHeight > 0);

        for (const QString& turn : labels) {
            // The bar separates labels set within the same turn; no events run between them.
            for (const QString& label : turn.split(QLatin1Char('|')))
                art->setText(QStringLiteral("txt"), label);
            QCoreApplication::processEvents();
        }
        QCOMPARE(button->isWatching(), watching);
        QCOMPARE(txt->x(), drawn.x());
        // Mapped into the parent's coordinates, because a position is compared with it: a
        // background top of 0 puts a moved label at -5.
        const double bgTop = bg->mapRectToParent(bg->contentRect()).top();
        QCOMPARE(txt->y(), moved ? bgTop - 5 : drawn.y());
        QCOMPARE(button->height(), bgHeight);
    }
};

QTEST_MAIN(TestButton)
#include "tst_button.moc"
