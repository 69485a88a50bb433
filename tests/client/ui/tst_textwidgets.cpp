/*
 * Checks the text widgets mainly by measuring and rendering them: boxes are drawn into images and
 * compared with each other or with an expected colour, so a difference that shows on screen fails
 * even where the properties agree. Every test gets a fresh stage, registered in AppInfo, and a 360
 * by 640 screen at scale 0.5, while the picture and stylesheet on disk are made once for the whole
 * run. Those files really exist and are conspicuously large or red, so that HTML which managed to
 * load one would change the size of the box.
 */
#include "TestEnv.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/DeviceInfo.h"
#include "ui/ChangeTF.h"
#include "ui/Fonts.h"
#include "ui/ItemRenderer.h"
#include "ui/SafeTextDocument.h"
#include "ui/SimpleText.h"
#include "ui/Stage.h"
#include "ui/TextBox.h"

#include <QBuffer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QtTest>
#include <memory>

// SimpleText, ChangeTF, and what HTML from the service may and may not do to a text box.
class TestTextWidgets : public QObject {
    Q_OBJECT

    std::unique_ptr<Stage> _stage;
    // Removes itself and the files in it when the test object is destroyed.
    QTemporaryDir _dir;
    QString _picture; // a 300 by 300 picture on disk, which no service text may show

    // Renders the whole item at one pixel to the point on white, so p picks a pixel directly and a
    // spot where nothing is drawn reads as white.
    static QColor pixelAt(QGraphicsItem* item, const QPointF& p) {
        const QRectF r = item->boundingRect();
        const QImage image = ItemRenderer::render(item, r.size(), 1, 1, Qt::white);
        return image.pixelColor(p.toPoint());
    }

private slots:
    void initTestCase() {
        Fonts::install();
        // A failed check in initTestCase stops the whole run, so no test passes merely because the
        // files it must not load are absent.
        QVERIFY(_dir.isValid());
        _picture = _dir.filePath("pic.png");
        QImage image(300, 300, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(_picture));
        // Qt looks for an "@2x" neighbour at higher pixel ratios, so the rendering at ratio 2 has
        // a file to find as well.
        QVERIFY(image.save(_dir.filePath("pic@2x.png")));
        QFile css(_dir.filePath("big.css"));
        QVERIFY(css.open(QIODevice::WriteOnly));
        // One line in this font would already break the 100-point height limit of the stylesheet
        // row.
        css.write("p { font-size: 300px; }");
    }
    void init() {
        resetClientState();
        // The stage belongs to the test object and not to a scene, so it outlives the widgets a
        // test makes; those are gone before cleanup runs.
        _stage = std::make_unique<Stage>();
        AppInfo::setStage(_stage.get());
        DeviceInfo::screenWidth = 360;
        DeviceInfo::screenHeight = 640;
        DeviceInfo::scaleFactor = 0.5;
    }
    void cleanup() {
        // Unregistered first, so that AppInfo does not keep a pointer to a deleted stage.
        AppInfo::setStage(nullptr);
        _stage.reset();
    }

    // A focused or selected box looks like any other: no desktop focus frame around it.
    void focusedBoxDrawsNoFrame() {
        TextBox box;
        box.setFormat("Myriad Pro", 30, Qt::black);
        box.setWrapWidth(200);
        box.setText("qt");
        // The state is handed straight to paint, so neither a window nor real keyboard focus is
        // needed. QGraphicsTextItem by itself draws a dashed outline for both states tested below.
        auto draw = [&box](QStyle::State state) {
            QImage image(220, 60, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            QStyleOptionGraphicsItem option;
            option.state = state;
            option.exposedRect = box.boundingRect();
            box.paint(&painter, &option, nullptr);
            return image;
        };
        const QImage plain = draw(QStyle::State_None);
        QCOMPARE(draw(QStyle::State_HasFocus), plain);
        QCOMPARE(draw(QStyle::State_Selected), plain);
    }

    void simpleTextFormat() {
        // The markup is interpreted for display, but text() gives back the source with its tags,
        // as the check after setText shows.
        SimpleText text("<b>Nothing</b> here");
        TextBox* box = text.textBox();
        QCOMPARE(box->toPlainText(), QStringLiteral("Nothing here"));
        QCOMPARE(box->family(), QStringLiteral("Myriad Pro"));
        QCOMPARE(box->fontSize(), 30.0);
        QCOMPARE(box->color(), QColor(0x333333));
        QCOMPARE(box->alignment(), Qt::AlignHCenter);
        QCOMPARE(SimpleText::INDENT, 0);
        text.setText("Pull <i>down</i>");
        QCOMPARE(box->toPlainText(), QStringLiteral("Pull down"));
        QCOMPARE(text.text(), QStringLiteral("Pull <i>down</i>"));
    }

    void simpleTextBackground_data() {
        QTest::addColumn<uint>("background");
        QTest::addColumn<QColor>("shown");
        // 1 stands for no background and 0 is a real black, so a caller who wants none has to pass
        // 1 and not 0.
        QTest::newRow("1 is none") << 1u << QColor(Qt::white);
        QTest::newRow("0 is black") << 0u << QColor(Qt::black);
        QTest::newRow("section heading") << 0x1893BFu << QColor(0x1893BF);
    }
    void simpleTextBackground() {
        QFETCH(uint, background);
        QFETCH(QColor, shown);
        // The letter is white too, so only the background can make the corner anything but white.
        SimpleText text("x", false, 0xFFFFFF, background);
        // A corner of the box, away from the centred letter, on a white ground.
        QCOMPARE(pixelAt(text.textBox(), {2, 2}), shown);
    }

    void simpleTextSpansScreenAt30DesignPoints_data() {
        QTest::addColumn<bool>("vector");
        QTest::newRow("raster page") << false;
        QTest::newRow("design-size page") << true;
    }
    // The scales of page, text and box must multiply to s either way. For s = 0.5 a raster page
    // gives 1 * 0.5 * 1 and a design-size page 0.5 * 0.5 * 2, so letters of 30 design points come
    // out 15 high on screen. With s = 2 the second product is 2 * 2 * 0.5.
    void simpleTextSpansScreenAt30DesignPoints() {
        QFETCH(bool, vector);
        QGraphicsScene scene;
        auto* page = new QGraphicsRectItem;
        scene.addItem(page);
        auto* text = new SimpleText("Nothing here", vector);
        text->setParentItem(page);
        for (const double s : {0.5, 2.0}) {
            DeviceInfo::scaleFactor = s;
            page->setScale(vector ? s : 1); // a design-size page is scaled by the factor
            // The text hangs on a page in another scene, yet it must hear the stage's event and
            // take up the new factor; without that the second round would still show the first
            // scale.
            _stage->dispatchEvent(AppEvent(AppEvent::ROTATE, {}));
            TextBox* box = text->textBox();
            QCOMPARE(text->scale(), s);
            QCOMPARE(box->scale(), vector ? 1 / s : 1.0);
            QCOMPARE(box->pos(), QPointF(0, 0));
            // In screen points: the screen's width, and letters of 30 design points.
            QCOMPARE(box->sceneBoundingRect().width(), DeviceInfo::screenWidth);
            QCOMPARE(box->sceneTransform().m22() * box->fontSize(), 30 * s);
        }
    }

    // replaceText puts a text into a box as setText does, the format its text began with
    // included, and shows every word again; it only skips the text control.
    void replaceTextLooksAsSetText_data() {
        QTest::addColumn<QString>("before"); // HTML the box showed first
        QTest::addColumn<double>("width");   // wrap width, -1 for one line
        QTest::newRow("plain, one line") << "a few words" << -1.0;
        QTest::newRow("plain, wrapped") << "a few words" << 120.0;
        QTest::newRow("began bold, wrapped") << "<b>Bold</b> then plain" << 120.0;
        QTest::newRow("began in colour") << "<span style='color:#FF0000'>red</span> x" << -1.0;
    }
    void replaceTextLooksAsSetText() {
        QFETCH(QString, before);
        QFETCH(double, width);
        const QString text = QStringLiteral("Several words that wrap onto a second line");
        TextBox set;
        TextBox replaced;
        // Both boxes get the same past, so any later difference comes from setText or replaceText.
        // The hidden range covers the first three characters and has to be gone afterwards, or the
        // new text would lose its beginning.
        for (TextBox* box : {&set, &replaced}) {
            box->setFormat(QStringLiteral("Myriad Pro"), 20, Qt::black);
            box->setWrapWidth(width);
            box->setHtml(before);
            box->setHiddenRanges({{0, 3}});
        }
        set.setText(text);
        replaced.replaceText(text);
        QVERIFY(replaced.hiddenRanges().isEmpty());
        QCOMPARE(replaced.toPlainText(), text);
        QCOMPARE(replaced.boundingRect(), set.boundingRect());
        // The cursor stands at the start of the document, so this compares the format carried over
        // from the old text, such as bold or red.
        QCOMPARE(QTextCursor(replaced.document()).charFormat(),
                 QTextCursor(set.document()).charFormat());
        const QSizeF size = set.boundingRect().size();
        // Compares pixel by pixel, which also catches a different line break that leaves the
        // bounding box unchanged.
        QCOMPARE(ItemRenderer::render(&replaced, size, 1, 1, Qt::white),
                 ItemRenderer::render(&set, size, 1, 1, Qt::white));
    }

    void changeKeepsPlaceFormatAndName_data() {
        QTest::addColumn<QString>("font");
        QTest::addColumn<QString>("family");
        QTest::newRow("no font keeps the old one") << ""
                                                   << "Myriad Pro";
        QTest::newRow("font replaced") << "Myriad Pro Light"
                                       << "Myriad Pro Light";
    }
    void changeKeepsPlaceFormatAndName() {
        QFETCH(QString, font);
        QFETCH(QString, family);
        QGraphicsScene scene;
        auto* container = new QGraphicsRectItem;
        scene.addItem(container);
        // The neighbours on either side show whether the new box takes the old one's slot in the
        // stacking order; a box simply appended would end up above both.
        auto* below = new TextBox(container);
        auto* old = new TextBox(container);
        auto* above = new TextBox(container);
        old->setObjectName("txt");
        old->setFormat("Myriad Pro", 22, QColor(0xAA0000), Qt::AlignRight);
        old->setWrapWidth(200);
        old->setText("Follow this question");
        old->setPos(12, 34);
        QPointer<TextBox> oldRef(old);
        // Taken before the change, which removes the old box and schedules its deletion.
        const QRectF oldRect = old->boundingRect();

        TextBox* box = ChangeTF::change(old, container, font);

        QCOMPARE(container->childItems(), (QList<QGraphicsItem*>{below, box, above}));
        // The old box leaves its parent and the scene at once but is deleted only by the posted
        // event, so code still holding it during the call does not meet a dead object.
        QVERIFY(!oldRef->parentItem());
        QVERIFY(!oldRef->scene());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(oldRef.isNull());
        QCOMPARE(box->objectName(), QStringLiteral("txt"));
        QCOMPARE(box->pos(), QPointF(12, 34));
        QCOMPARE(box->textWidth(), 200.0);
        QCOMPARE(box->boundingRect().width(), oldRect.width());
        // Another family may have another line height, so the height is compared only when the
        // font stays.
        if (font.isEmpty())
            QCOMPARE(box->boundingRect().height(), oldRect.height());
        QCOMPARE(box->toPlainText(), QStringLiteral("Follow this question"));
        QCOMPARE(box->family(), family);
        QCOMPARE(box->fontSize(), 22.0);
        QCOMPARE(box->color(), QColor(0xAA0000));
        QCOMPARE(box->alignment(), Qt::AlignRight);
        QCOMPARE(box->textInteractionFlags(), Qt::NoTextInteraction);
    }

    void serviceHtmlLoadsNothing_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<double>("maxHeight");
        QTest::addColumn<double>("wrap"); // -1: a one-line box, which no width holds back
        const QString file = _picture;
        const QString url = QUrl::fromLocalFile(_picture).toString();
        // The same kind of picture packed into the HTML itself, so that refusing files and network
        // requests alone would not keep it out.
        QByteArray inline_;
        QBuffer buffer(&inline_);
        buffer.open(QIODevice::WriteOnly);
        QImage(300, 300, QImage::Format_ARGB32).save(&buffer, "PNG");
        QTest::newRow("system file") << "a <img src=\"/etc/passwd\"> b" << 100.0 << 200.0;
        // The same file is named once as a plain path and once as a URL, since the two could be
        // resolved differently.
        QTest::newRow("local path") << "a <img src=\"" + file + "\"> b" << 100.0 << 200.0;
        QTest::newRow("file url") << "a <img src=\"" + url + "\"> b" << 100.0 << 200.0;
        QTest::newRow("floating local picture")
            << "<img src=\"" + file + "\" style=\"float:left\">a" << 100.0 << 200.0;
        QTest::newRow("remote picture")
            << "a <img src=\"http://127.0.0.1:1/a.png\"> b" << 100.0 << 200.0;
        QTest::newRow("inline data")
            << "<img src=\"data:image/png;base64," + QString::fromLatin1(inline_.toBase64()) + "\">"
            << 100.0 << 200.0;
        // No such picture exists; the size asked for in the attributes must not stretch the box by
        // itself.
        QTest::newRow("huge size")
            << "<img src=\"a.png\" width=\"100000\" height=\"100000\">" << 100.0 << 200.0;
        // Without a wrap width nothing else limits the box, so the test holds it to a width of
        // 100.
        QTest::newRow("huge size, one line")
            << "<img src=\"a.png\" width=\"100000\" height=\"100000\">" << 100.0 << -1.0;
        QTest::newRow("background picture")
            << "<p style=\"background-image:url(" + file + ")\">a</p>" << 100.0 << 200.0;
        QTest::newRow("stylesheet link") << "<link rel=\"stylesheet\" type=\"text/css\" href=\"" +
                                                _dir.filePath("big.css") + "\"><p>a</p>"
                                         << 100.0 << 200.0;
        // At ten letters a line this makes 1,000 lines, and the limit of 40000 leaves each of them
        // 40 points.
        QTest::newRow("10,000-character title") << QString(10000, QChar('W')) << 40000.0
                                                << 200.0; // it wraps, letter by letter if need be
        // The title must not be laid out as text: 10,000 letters would go far beyond 100 points.
        QTest::newRow("10,000-character picture title")
            << "<img src=\"" + file + "\" title=\"" + QString(10000, QChar('W')) + "\">" << 100.0
            << 200.0;
    }
    void serviceHtmlLoadsNothing() {
        QFETCH(QString, html);
        QFETCH(double, maxHeight);
        QFETCH(double, wrap);
        QGraphicsScene scene;
        auto* box = new TextBox;
        scene.addItem(box);
        box->setFormat("Myriad Pro", 20, Qt::black);
        box->setWrapWidth(wrap);
        // The HTML is set afresh for each pixel ratio, so both layout and painting are checked at
        // 1 and at 2.
        for (int dpr : {1, 2}) {
            box->setHtml(html);
            // A 300-point picture, a 300-pixel font or an overlong word would all show here.
            const QRectF r = box->boundingRect();
            // A wrapped box may exceed its width by one point, which leaves room for rounding.
            QVERIFY2(r.width() <= (wrap > 0 ? wrap + 1 : 100),
                     qPrintable(QString::number(r.width())));
            // The height is checked before painting, and a box of 1000 points or more, as the long
            // title may give, is not painted, which avoids a huge image.
            QVERIFY2(r.height() < maxHeight, qPrintable(QString::number(r.height())));
            // Painting asks the picture handler too, at the screen's pixel ratio.
            if (r.height() < 1000)
                QVERIFY(!ItemRenderer::render(box, r.size(), 1, dpr, Qt::white).isNull());
        }
    }

    void heldPicturesShowWithinBounds_data() {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<QSizeF>("shown");
        QTest::newRow("own size") << "" << QSizeF(40, 20);
        // With only the width given, the height follows the picture's proportions: 40 by 20
        // becomes 80 by 40.
        QTest::newRow("width asked") << "width=\"80\"" << QSizeF(80, 40);
        // Both sides are asked for at 2 to 1; the longer is cut to the limit and the other shrinks
        // with it, so the picture is not distorted.
        QTest::newRow("absurd size capped")
            << "width=\"100000\" height=\"50000\""
            << QSizeF(SafeTextDocument::MAX_PICTURE_SIDE, SafeTextDocument::MAX_PICTURE_SIDE / 2);
    }
    void heldPicturesShowWithinBounds() {
        QFETCH(QString, attributes);
        QFETCH(QSizeF, shown);
        TextBox box;
        box.setFormat("Myriad Pro", 20, Qt::black);
        QImage smile(40, 20, QImage::Format_ARGB32);
        smile.fill(Qt::blue);
        // The picture is put into the document under this name before the HTML refers to it. That
        // is the counterpart of serviceHtmlLoadsNothing: what the document already holds may be
        // shown.
        box.document()->addResource(QTextDocument::ImageResource, QUrl("smile:0"), smile);
        box.setHtml("<img src=\"smile:0\" " + attributes + ">");
        const QRectF r = box.boundingRect();
        QVERIFY2(qAbs(r.width() - shown.width()) < 1.5, qPrintable(QString::number(r.width())));
        QVERIFY(r.height() >= shown.height());
        // The line around the picture may add some height of its own, but less than 30 points.
        QVERIFY(r.height() < shown.height() + 30);
        const QImage image = ItemRenderer::render(&box, r.size(), 1, 1, Qt::white);
        // Looks down the middle column of the picture for its exact blue, because where the
        // picture sits within the line is not fixed. The right size alone would not prove that it
        // was drawn.
        bool blue = false;
        for (int y = 0; y < image.height() && !blue; ++y)
            blue = image.pixelColor(int(shown.width() / 2), y) == QColor(Qt::blue);
        QVERIFY(blue);
    }
};

QTEST_MAIN(TestTextWidgets)
#include "tst_textwidgets.moc"
