/*
 * Loads drawings by name or from small SVG texts built here, and checks the tree of parts, texts,
 * frames and animations that comes out. Parts are looked up by slash-separated label paths, then
 * moved, hidden, resized or played, and the outcome is read from geometry or from rendered pixels.
 * A message handler counts the program's warnings for the whole run, so tests compare the count
 * with one taken at their start. The virtual clock has to be on before an animation is played,
 * since the tests move time themselves.
 */
#include "core/Clock.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPalette.h"
#include "ui/ArtPart.h"
#include "ui/ArtParts.h"
#include "ui/ItemRenderer.h"
#include "ui/TextBox.h"

#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QTextDocument>
#include <QTextOption>
#include <QtTest>
#include <memory>

namespace {

// Counts the developer trace's warnings, so "traced once" can be checked.
int g_traces = 0;
// The handler that was active before this one. It receives every message after counting and is put
// back once the tests are done.
QtMessageHandler g_previous = nullptr;

// Only warnings in the "vopramo" category count, so warnings from Qt itself do not disturb the
// comparisons.
void countTraces(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    if (type == QtWarningMsg && qstrcmp(context.category, "vopramo") == 0)
        ++g_traces;
    if (g_previous)
        g_previous(type, context, msg);
}

// Declares the prefixes the bodies use; without the declarations, attributes such as
// inkscape:label would make the XML invalid for a namespace-aware reader.
QByteArray svg(const QByteArray& body) {
    return "<svg xmlns='http://www.w3.org/2000/svg'"
           " xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'"
           " xmlns:sodipodi='http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd'"
           " xmlns:vpm='urn:vopramo:art' width='200' height='200'>" +
           body + "</svg>";
}

// The caller owns the returned tree. Parts and texts fetched from it are bare pointers that live
// only as long as the root does.
std::unique_ptr<ArtPart> fixture(const QByteArray& body, const char* name = "fixture") {
    return std::unique_ptr<ArtPart>(ArtLoader::fromData(svg(body), QString::fromLatin1(name)));
}

// Renders `part` with its own coordinates as the image's, on white.
QImage render(ArtPart* part, const QSize& size) {
    // A graphics item deletes its children when it is destroyed. The part belongs to the caller,
    // so it is detached before the holder goes out of scope. Drawing through a parent also lets
    // the part's own position and scale show.
    QGraphicsRectItem holder;
    part->setParentItem(&holder);
    const QImage image = ItemRenderer::render(&holder, size, 1, 1, Qt::white);
    part->setParentItem(nullptr);
    return image;
}

QRgb pixel(const QImage& image, int x, int y) {
    // Drops the alpha byte, so results compare directly with plain values such as 0xFF0000.
    return image.pixel(x, y) & 0xFFFFFF;
}

// Gives the number of the one visible frame, 0 when none shows and -1 when several do. Frames must
// be named 1 to frameCount(), as the looked-up part is used without a null check.
int visibleFrame(ArtPart* part) {
    int shown = 0;
    for (int n = 1; n <= part->frameCount(); ++n) {
        if (part->part(QString::number(n))->isVisible())
            shown = shown ? -1 : n;
    }
    return shown;
}

} // namespace

class TestArt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        g_previous = qInstallMessageHandler(countTraces);
    }
    void cleanupTestCase() { qInstallMessageHandler(g_previous); }

    void requiredParts_data() {
        QTest::addColumn<QString>("drawing");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        // The rows come from the list of required parts, so an entry added there is tested without
        // a change here. The kind travels as an int to fit the column's type.
        for (const ArtParts::Ref& r : ArtParts::required())
            QTest::addRow("%s/%s", qPrintable(r.drawing), qPrintable(r.path))
                << r.drawing << r.path << int(r.kind);
    }
    void requiredParts() {
        QFETCH(QString, drawing);
        QFETCH(QString, path);
        QFETCH(int, kind);
        std::unique_ptr<ArtPart> art(ArtLoader::load(drawing));
        QVERIFY2(!art->isEmpty(), qPrintable(drawing));
        // The kind decides which lookup must succeed, since part() and text() each return null for
        // the other sort. An entry of any other kind is checked only for a drawing that is not
        // empty.
        if (kind == ArtParts::Vector)
            QVERIFY(art->part(path));
        else if (kind == ArtParts::Text)
            QVERIFY(art->text(path));
    }

    void everyDrawingReadsCleanly_data() {
        QTest::addColumn<QString>("drawing");
        const QStringList names = ArtLoader::drawings();
        // One known name must be in the list, which shows that the listing found something before
        // rows are made from it.
        QVERIFY(names.contains(QStringLiteral("style")));
        for (const QString& n : names)
            QTest::newRow(qPrintable(n)) << n;
    }
    void everyDrawingReadsCleanly() {
        QFETCH(QString, drawing);
        const int before = g_traces;
        std::unique_ptr<ArtPart> art(ArtLoader::load(drawing));
        QVERIFY(ArtLoader::exists(drawing));
        QVERIFY(!art->isEmpty());
        QCOMPARE(art->drawingName(), drawing);
        // Loading must add no warning, so a drawing that can be read only with complaints fails
        // here.
        QCOMPARE(g_traces, before);
    }

    // The label btn_sub occurs inside itself and txt occurs three times, so only the full path
    // tells them apart. The ids differ from the labels to show that they play no part in the
    // lookup.
    void pathsFollowNamesNotIds() {
        auto art =
            fixture("<g inkscape:label='btn_sub' id='a'>"
                    "  <rect width='10' height='10'/>"
                    "  <text inkscape:label='txt' id='t1' x='0' y='20'>outer</text>"
                    "  <g inkscape:label='btn_sub' id='b'>"
                    "    <text inkscape:label='txt' id='t2' x='0' y='40'>inner</text>"
                    "  </g>"
                    "</g>"
                    "<g inkscape:groupmode='layer' inkscape:label='Layer 1'>"
                    "  <g transform='translate(5,5)'>"
                    "    <g inkscape:label='btn_rate'><text inkscape:label='txt'>rate</text></g>"
                    "  </g>"
                    "</g>");
        QCOMPARE(art->text("btn_sub/txt")->toPlainText(), QStringLiteral("outer"));
        QCOMPARE(art->text("btn_sub/btn_sub/txt")->toPlainText(), QStringLiteral("inner"));
        // Layers and unnamed groups are not steps of a path.
        QCOMPARE(art->text("btn_rate/txt")->toPlainText(), QStringLiteral("rate"));
        // The unnamed group is no step of the path, but its translate(5,5) still counts and ends
        // up in the position of the named part inside it.
        QCOMPARE(art->part("btn_rate")->pos(), QPointF(5, 5));
        QVERIFY(!art->has("Layer 1"));
        QCOMPARE(art->part("btn_sub/btn_sub")->parentItem(), art->part("btn_sub"));
        // An empty path stands for the drawing itself.
        QCOMPARE(art->part(QString()), art.get());
    }

    void framesShowOneAtATime_data() {
        QTest::addColumn<int>("go");
        QTest::addColumn<int>("shown");
        QTest::newRow("second") << 2 << 2;
        QTest::newRow("last") << 3 << 3;
        // Frame numbers outside 1 to 3 are clamped to the nearest end: 0 shows frame 1 and 9 shows
        // frame 3.
        QTest::newRow("below range") << 0 << 1;
        QTest::newRow("past the end") << 9 << 3;
    }
    void framesShowOneAtATime() {
        QFETCH(int, go);
        QFETCH(int, shown);
        auto art =
            fixture("<g inkscape:label='anim'>"
                    "  <g inkscape:label='1'><rect width='20' height='20' fill='#ff0000'/></g>"
                    "  <g inkscape:label='2' style='display:none'>"
                    "    <rect width='20' height='20' fill='#00ff00'/></g>"
                    "  <g inkscape:label='3' style='display:none'>"
                    "    <rect width='20' height='20' fill='#0000ff'/></g>"
                    "</g>");
        ArtPart* anim = art->part("anim");
        QCOMPARE(anim->frameCount(), 3);
        QCOMPARE(visibleFrame(anim), 1);
        anim->gotoFrame(go);
        QCOMPARE(visibleFrame(anim), shown);
        QCOMPARE(anim->currentFrame(), shown);
        // A frame hidden in the file for editing still draws once it is shown.
        const QRgb colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
        // Frames count from 1 and the array from 0, so frame 3 is compared with colours[2], blue.
        QCOMPARE(pixel(render(art.get(), QSize(40, 40)), 10, 10), colours[shown - 1]);
    }

    void textPartsKeepTheirFormat_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("size");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("align");
        QTest::addColumn<double>("anchorX"); // where the anchor edge lies
        QTest::addColumn<double>("baseline");
        QTest::addColumn<QString>("content");
        QTest::newRow("start") << "t_start"
                               << "Myriad Pro" << 40 << QColor(0xFF0000) << int(Qt::AlignLeft)
                               << 20.0 << 100.0 << "Hi";
        // The source text has two spaces between the words; without xml:space they collapse to
        // one.
        QTest::newRow("middle, wrapped") << "t_mid"
                                         << "Myriad Pro" << 30 << QColor(0x333333)
                                         << int(Qt::AlignHCenter) << 360.0 << 200.0 << "Two words";
        // The group's translate(10,30) moves the anchor from 700, 300 to 710, 330. The fill comes
        // from the group, and weight 300 selects the Light family.
        QTest::newRow("end, light, inherited fill")
            << "grp/t_end"
            << "Myriad Pro Light" << 20 << QColor(0x1893BF) << int(Qt::AlignRight) << 710.0 << 330.0
            << "Right";
        // Each line tspan becomes a line of the text. Position and colour come from the first one,
        // so white wins over the black set on the text element. No family is given, so Myriad Pro
        // is the default.
        QTest::newRow("Inkscape lines")
            << "t_lines"
            << "Myriad Pro" << 30 << QColor(0xFFFFFF) << int(Qt::AlignLeft) << 50.0 << 400.0
            << "Line one\nLine two";
    }
    void textPartsKeepTheirFormat() {
        QFETCH(QString, path);
        QFETCH(QString, family);
        QFETCH(int, size);
        QFETCH(QColor, color);
        QFETCH(int, align);
        QFETCH(double, anchorX);
        QFETCH(double, baseline);
        QFETCH(QString, content);
        auto art = fixture(
            "<text inkscape:label='t_start' x='20' y='100'"
            "  style=\"font-family:'Myriad Pro';font-size:40px;fill:#ff0000\">Hi</text>"
            "<text inkscape:label='t_mid' x='360' y='200' vpm:width='300' text-anchor='middle'"
            "  font-family='Myriad Pro' font-size='30' fill='#333333'>Two  words</text>"
            "<g inkscape:label='grp' transform='translate(10,30)' style='fill:#1893bf'>"
            "  <text inkscape:label='t_end' x='700' y='300'"
            "    style='font-family:Myriad Pro;font-weight:300;font-size:20px;text-anchor:end'>"
            "Right</text></g>"
            "<text inkscape:label='t_lines' xml:space='preserve' style='font-size:30px;fill:#000'>"
            "<tspan sodipodi:role='line' x='50' y='400' style='fill:#fff'>Line one</tspan>"
            "<tspan sodipodi:role='line' x='50' y='440'>Line two</tspan></text>");
        TextBox* t = art->text(path);
        QVERIFY(t);
        // The object name is the last step of the path: "grp/t_end" gives "t_end".
        QCOMPARE(t->objectName(), path.section('/', -1));
        QCOMPARE(t->font().family(), family);
        QCOMPARE(t->font().pixelSize(), size);
        QCOMPARE(t->defaultTextColor(), color);
        QCOMPARE(int(t->document()->defaultTextOption().alignment()), align);
        QCOMPARE(t->toPlainText(), content);
        // The drawing's anchor is on the first baseline; the box is placed by its top.
        const QRectF r = t->mapRectToItem(art.get(), t->boundingRect());
        // The anchor is the left edge, the right edge or the centre, depending on the alignment.
        // The rectangle was mapped to the root because t_end sits inside a shifted group.
        const double edge = align == Qt::AlignLeft    ? r.left()
                            : align == Qt::AlignRight ? r.right()
                                                      : r.center().x();
        QVERIFY2(qAbs(edge - anchorX) < 0.5, qPrintable(QString::number(edge)));
        // SVG gives the baseline, while a text box is placed by its top edge, so the font's ascent
        // lies between the two.
        const double top = baseline - QFontMetricsF(t->font()).ascent();
        QVERIFY2(qAbs(r.top() - top) < 0.5, qPrintable(QString::number(r.top())));
    }

    void oneLineTextKeepsItsAnchorWhenTheTextChanges() {
        auto art = fixture("<text inkscape:label='mid' x='100' y='50' text-anchor='middle'>A</text>"
                           "<text inkscape:label='end' x='190' y='90' text-anchor='end'>A</text>");
        // Both labels start as a single letter. When they grow, the box has to move left, by half
        // the growth for the centred one and by all of it for the right-aligned one, to keep the
        // anchor in place.
        art->setText("mid", QStringLiteral("A much longer label"));
        art->setText("end", QStringLiteral("Longer"));
        TextBox* mid = art->text("mid");
        TextBox* end = art->text("end");
        QVERIFY(qAbs(mid->mapRectToParent(mid->boundingRect()).center().x() - 100) < 0.5);
        QVERIFY(qAbs(end->mapRectToParent(end->boundingRect()).right() - 190) < 0.5);
    }

    void spinPlaysAndStopsUnderVirtualTime() {
        std::unique_ptr<ArtPart> art(ArtLoader::load(QStringLiteral("loaderCircle")));
        ArtPart* bar = art->part("circle/bar");
        QVERIFY(bar->hasAnimation());
        QVERIFY(!bar->isPlaying());
        // Time passes before play() to show that an animation in the file does not start by
        // itself.
        Clock::advance(100);
        QCOMPARE(bar->rotation(), 0.0);
        art->play("circle/bar");
        QVERIFY(bar->isPlaying());
        // Qt starts an animation on the tick after start(), so time moves in steps here.
        for (int i = 0; i < 3; ++i)
            Clock::advance(100);
        const double turned = bar->rotation();
        // The range shows that the bar has turned but is still short of a full turn, where the
        // angle could look like no movement.
        QVERIFY2(turned > 10 && turned < 350, qPrintable(QString::number(turned)));
        bar->stop();
        QVERIFY(!bar->isPlaying());
        Clock::advance(300);
        // Stopping keeps the angle reached instead of returning to 0.
        QCOMPARE(bar->rotation(), turned);
        // Parts without an animation ignore play().
        art->part("bg")->play();
        QVERIFY(!art->part("bg")->isPlaying());
    }

    void framesPlayAtTheirRate() {
        auto art = fixture("<g inkscape:label='anim' vpm:fps='10'>"
                           "<g inkscape:label='1'><rect width='9' height='9'/></g>"
                           "<g inkscape:label='2'><rect width='9' height='9'/></g>"
                           "<g inkscape:label='3'><rect width='9' height='9'/></g></g>");
        ArtPart* anim = art->part("anim");
        anim->play();
        QVERIFY(anim->isPlaying());
        QSet<int> seen;
        // At 10 frames a second a frame lasts 100 ms, so 400 ms in steps of 50 covers all three
        // frames with time to spare for the start. After each step the reported frame must be the
        // only visible one.
        for (int i = 0; i < 8; ++i) {
            Clock::advance(50);
            QCOMPARE(visibleFrame(anim), anim->currentFrame());
            seen.insert(anim->currentFrame());
        }
        QCOMPARE(seen, (QSet<int>{1, 2, 3}));
        anim->stop();
        const int held = anim->currentFrame();
        // Half a second would be five frame changes if the animation were still running.
        Clock::advance(500);
        QCOMPARE(anim->currentFrame(), held);
    }

    void missingPartIsNullAndTracedOnce() {
        std::unique_ptr<ArtPart> first(ArtLoader::load(QStringLiteral("button")));
        // Two copies of one drawing are used because the missing part is traced once for the
        // drawing, not once for each copy.
        std::unique_ptr<ArtPart> second(ArtLoader::load(QStringLiteral("button")));
        const int before = g_traces;
        QVERIFY(!first->part("no_such_part"));
        QVERIFY(!second->item("no_such_part"));
        QCOMPARE(g_traces, before + 1);
        // The wrong kind of part is null too, and traced.
        QVERIFY(!first->text("bg"));
        QVERIFY(!first->part("txt"));
        // Two more traces, one for each lookup of the wrong kind: bg is no text and txt is no
        // vector part.
        QCOMPARE(g_traces, before + 3);
        // The helpers carry on quietly after that one trace.
        first->setText("no_such_part", QStringLiteral("x"));
        first->showPart("no_such_part", false);
        first->placePart("no_such_part", QPointF(1, 1));
        first->gotoFrame("no_such_part", 2);
        first->play("no_such_part");
        QCOMPARE(g_traces, before + 3);
        // has() asks without tracing. It uses a name not asked for before, since a repeated one
        // would stay quiet anyway.
        QVERIFY(!first->has("another_missing_part"));
        QCOMPARE(g_traces, before + 3);
    }

    void badDrawingGivesAnEmptyPart_data() {
        QTest::addColumn<QByteArray>("bytes"); // empty: load by name instead
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QByteArray() << "no_such_drawing";
        // A name that climbs out of the folder with ".." must give the same empty part as an
        // unknown one.
        QTest::newRow("outside the art folder") << QByteArray() << "../art/logo";
        // The group was already open when the data ended; the pieces read up to there must be
        // dropped, leaving no children.
        QTest::newRow("truncated") << QByteArray("<svg><g><rect") << "truncated";
        QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n garbage") << "binary";
        QTest::newRow("not svg") << QByteArray("<html><body/></html>") << "html";
    }
    void badDrawingGivesAnEmptyPart() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        const int before = g_traces;
        // The second round shows that asking again for a failed drawing gives the same empty part.
        for (int i = 0; i < 2; ++i) {
            std::unique_ptr<ArtPart> art(bytes.isEmpty() ? ArtLoader::load(name)
                                                         : ArtLoader::fromData(bytes, name));
            // Failure yields an empty part and not a null pointer, so callers can go on using the
            // result.
            QVERIFY(art);
            QVERIFY(art->isEmpty());
            QVERIFY(art->childItems().isEmpty());
            QVERIFY(!art->part("bg"));
            QCOMPARE(render(art.get(), QSize(8, 8)).pixel(4, 4), QColor(Qt::white).rgb());
        }
        // A named drawing is read once, so it is traced once however often it is asked for.
        if (bytes.isEmpty())
            QCOMPARE(g_traces, before + 2); // the drawing, then the missing "bg"
        // Reading bytes under a name does not make that name a known drawing.
        QVERIFY(!ArtLoader::exists(name));
    }

    void pixelsLandWhereTheDrawingPutsThem() {
        auto art = fixture(
            "<g transform='translate(100,50)'>"
            "  <g inkscape:label='box' transform='translate(20,10) scale(2)'>"
            "    <rect width='10' height='10' fill='#ff0000'/>"
            "    <rect inkscape:label='inner' x='10' width='5' height='5' fill='#00ff00'/>"
            "    <rect transform='translate(0,15)' width='5' height='5' fill='#0000ff'/>"
            "  </g>"
            "</g>"
            "<rect inkscape:label='leaf' transform='translate(150,150)' width='10' height='10'"
            "  fill='#ff00ff'/>");
        ArtPart* box = art->part("box");
        // The outer group's 100, 50 and the part's own 20, 10 add up to 120, 60; the scale of 2
        // stays with the part.
        QCOMPARE(box->pos(), QPointF(120, 60));
        QImage image = render(art.get(), QSize(200, 200));
        // Image points convert to the part's units by subtracting 120, 60 and halving: 130, 70 is
        // 5, 5, inside the red square.
        QCOMPARE(pixel(image, 130, 70), QRgb(0xFF0000));
        QCOMPARE(pixel(image, 145, 65), QRgb(0x00FF00)); // a named child inside a scaled part
        QCOMPARE(pixel(image, 125, 95), QRgb(0x0000FF)); // an unnamed piece with a transform
        // This is 17.5, 2.5 in the part's units, just right of the green child that ends at 15, so
        // the ground shows.
        QCOMPARE(pixel(image, 155, 65), QRgb(0xFFFFFF));
        QCOMPARE(pixel(image, 155, 155), QRgb(0xFF00FF)); // a named leaf with a transform

        // Code moves, hides and stretches parts on their own.
        art->placePart("box", QPointF(0, 0));
        art->showPart("box/inner", false);
        image = render(art.get(), QSize(200, 200));
        QCOMPARE(pixel(image, 10, 10), QRgb(0xFF0000));
        // The point is 12.5, 2.5 in the part's units, where the green child was before it was
        // hidden.
        QCOMPARE(pixel(image, 25, 5), QRgb(0xFFFFFF));
        QCOMPARE(pixel(image, 130, 70), QRgb(0xFFFFFF));
        // The red square is 10 wide and the scale is 2, giving 20; with the green child counted it
        // would be 30.
        QCOMPARE(box->width(), 20.0); // the hidden child no longer counts
        // The visible content is 10 by 20 units, so this needs a scale of 10 across and 2 down.
        // The old scale is replaced, not multiplied.
        box->setSize(100, 40);
        QCOMPARE(box->width(), 100.0);
        QCOMPARE(box->height(), 40.0);
        image = render(art.get(), QSize(200, 200));
        // At the new scale this is 9.5, 7.5 in the part's units, near the right edge of the red
        // square, so the content itself was stretched.
        QCOMPARE(pixel(image, 95, 15), QRgb(0xFF0000));
    }

    void startScreenDrawsOnTheBrandBlue() {
        std::unique_ptr<ArtPart> art(ArtLoader::load(QStringLiteral("preloader")));
        const QImage image = render(art.get(), QSize(720, 1280));
        // Opposite corners are sampled two pixels in, which shows that the ground fills the screen
        // without depending on edge smoothing.
        QCOMPARE(pixel(image, 2, 2), ArtPalette::BAND);
        QCOMPARE(pixel(image, 717, 1277), ArtPalette::BAND);
        // The logo hangs from its top centre, 7% down a 1280 high screen.
        ArtPart* logo = art->part("logo");
        QCOMPARE(logo->pos().x(), 360.0);
        QVERIFY(qAbs(logo->mapRectToParent(logo->contentRect()).top() - 0.07 * 1280) < 2);
        // The point is given in the logo's own units, left of its top centre, and mapped to the
        // drawing so that it follows the logo's place and scale.
        const QPointF bubble = logo->mapToParent(QPointF(-100, 40));
        QCOMPARE(pixel(image, int(bubble.x()), int(bubble.y())), QRgb(0xFFFFFF));
    }

    void progressCircleIsCentredOnItsOrigin() {
        std::unique_ptr<ArtPart> art(ArtLoader::load(QStringLiteral("loaderCircle")));
        const QRectF circle =
            art->part("circle")->mapRectToParent(art->part("circle")->contentRect());
        // With the origin in its middle, the circle is centred on whatever point the drawing is
        // placed at. The looser limit down the screen allows for artwork that is not quite
        // symmetrical.
        QVERIFY(qAbs(circle.center().x()) < 2 && qAbs(circle.center().y()) < 4);
        QVERIFY(circle.width() > 90 && circle.width() < 130);
        std::unique_ptr<ArtPart> thumb(ArtLoader::load(QStringLiteral("scrollBar")));
        // The thumb has to be centred exactly, with no allowance as for the circle.
        QCOMPARE(thumb->contentRect().center(), QPointF(0, 0));
    }
};

QTEST_MAIN(TestArt)
#include "tst_art.moc"
