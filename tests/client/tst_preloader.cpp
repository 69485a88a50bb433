// The start screen in portrait and landscape, rendered offscreen: the ground over the whole
// screen, the logo at the top, the short address near the bottom and the progress circle
// turning without its backdrop; a tap on the address opens it in the system's browser.
#include "TestEnv.h"
#include "platform/Clock.h"
#include "shell/AppEvent.h"
#include "shell/AppInfo.h"
#include "shell/Const.h"
#include "shell/DeviceInfo.h"
#include "shell/Preloader.h"
#include "shell/Stage.h"
#include "ui/ArtPalette.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LoaderCircle.h"
#include "ui/TextBox.h"

#include <QDesktopServices>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QtTest>
#include <memory>

// Stands in for the system's browser.
class Browser : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened.append(url); }
};

class TestPreloader : public QObject {
    Q_OBJECT

    Browser _browser;
    std::unique_ptr<QGraphicsScene> _scene;
    std::unique_ptr<QGraphicsView> _view;
    Stage* _stage = nullptr;
    Preloader* _pre = nullptr;

    // The display area as the shell measures it; the scale factor only at the first call.
    void measure(const QSize& size, bool first) {
        DeviceInfo::screenWidth = size.width();
        DeviceInfo::screenHeight = size.height();
        DeviceInfo::aspectRatio = DeviceInfo::orientationFor(size.width(), size.height());
        if (first)
            DeviceInfo::scaleFactor = DeviceInfo::scaleFactorFor(size.width(), size.height());
        _scene->setSceneRect(0, 0, size.width(), size.height());
        _view->setFixedSize(size);
    }
    static QRectF sceneRect(QGraphicsItem* item) {
        const auto* part = qobject_cast<ArtPart*>(item->toGraphicsObject());
        return item->mapRectToScene(part ? part->contentRect() : item->boundingRect());
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &_browser, "open");
    }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }
    void init() {
        resetClientState();
        AppInfo::SHORT_ADDRESS = QStringLiteral("vopramo.test");
        AppInfo::SHORT_ADDRESS_URL = QStringLiteral("http://vopramo.test/start");
        _browser.opened.clear();
        _scene = std::make_unique<QGraphicsScene>();
        _view = std::make_unique<QGraphicsView>(_scene.get());
        _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _view->setFrameShape(QFrame::NoFrame);
        _view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        _stage = new Stage;
        _scene->addItem(_stage);
        AppInfo::setStage(_stage);
    }
    void cleanup() {
        AppInfo::setStage(nullptr);
        _view.reset();
        _scene.reset();
        _pre = nullptr;
    }

    void layout_data() {
        QTest::addColumn<QSize>("start");
        QTest::addColumn<QSize>("now"); // the display after a turn; the same when not turned
        QTest::newRow("portrait") << QSize(360, 640) << QSize(360, 640);
        QTest::newRow("landscape") << QSize(640, 360) << QSize(640, 360);
        QTest::newRow("turned to landscape") << QSize(360, 640) << QSize(640, 360);
        QTest::newRow("turned to portrait") << QSize(640, 360) << QSize(360, 640);
    }
    void layout() {
        QFETCH(QSize, start);
        QFETCH(QSize, now);
        measure(start, true);
        _pre = new Preloader;
        _pre->setParentItem(_stage);
        QCOMPARE(_pre->elementName(), Const::PAGE_PRELOADER);
        if (now != start) {
            measure(now, false);
            _stage->dispatchEvent(AppEvent(AppEvent::ROTATE, {{"rotateDevice", true}}));
        }
        const double w = now.width();
        const double h = now.height();
        const QRectF screen(0, 0, w, h);
        ArtPart* art = _pre->drawing();

        QCOMPARE(sceneRect(art->part("bg")), screen);

        const QRectF logo = sceneRect(art->part("logo"));
        QVERIFY2(qAbs(logo.top() - 0.07 * h) < 0.01, qPrintable(QString::number(logo.top())));
        QVERIFY(qAbs(logo.center().x() - w / 2) < 0.01);

        TextBox* address = _pre->addressText();
        QCOMPARE(address->toPlainText(), AppInfo::SHORT_ADDRESS);
        const QRectF text = sceneRect(address);
        QVERIFY(qAbs(text.width() - 0.9 * w) < 0.01);
        QVERIFY(qAbs(text.center().x() - w / 2) < 0.01);
        QVERIFY(screen.contains(text));
        QVERIFY2(text.top() > 0.75 * h, qPrintable(QString::number(text.top())));

        // The circle turns in the middle, clear of the logo, with its backdrop hidden.
        LoaderCircle* progress = _pre->progress();
        QVERIFY(progress->isVisible());
        QVERIFY(progress->isTurning());
        const QRectF circle = sceneRect(progress->drawing()->part("circle"));
        QVERIFY(qAbs(circle.center().y() - h / 2) < 3);
        QVERIFY(qAbs(circle.center().x() - w / 2) < 0.01);
        QVERIFY(logo.bottom() < circle.top());
        QVERIFY(!text.intersects(circle));
        ArtPart* backdrop = progress->drawing()->part("bg");
        QVERIFY(!backdrop->isVisible());
        // Brought back, the backdrop covers the whole screen.
        progress->showBg();
        QCOMPARE(sceneRect(backdrop), screen);
        progress->hideBg();

        // What a member sees: the blue ground reaches every corner, and the address is drawn.
        QImage shot(now, QImage::Format_RGB32);
        shot.fill(Qt::black);
        {
            QPainter painter(&shot);
            _scene->render(&painter, QRectF(screen), screen);
        }
        const QRgb band = ArtPalette::BAND;
        QCOMPARE(shot.pixel(0, 0) & 0xFFFFFF, band);
        QCOMPARE(shot.pixel(now.width() - 1, now.height() - 1) & 0xFFFFFF, band);
        bool white = false;
        for (int x = int(text.left()); x < int(text.right()) && !white; ++x)
            white = (shot.pixel(x, int(text.center().y())) & 0xFFFFFF) == 0xFFFFFF;
        QVERIFY(white);
        const QString dir = qEnvironmentVariable("VOPRAMO_SHOTS");
        if (!dir.isEmpty())
            shot.save(QStringLiteral("%1/preloader_%2.png").arg(dir, QTest::currentDataTag()));
    }

    // The address is a button: the finger that pressed it, lifted over it, opens it, however
    // long it was held; lifted off it, nothing.
    void tapOpensTheAddress_data() {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<QPoint>("slide");
        QTest::addColumn<bool>("opens");
        QTest::newRow("tap") << 50 << QPoint() << true;
        QTest::newRow("held 400 ms") << 400 << QPoint() << true;
        QTest::newRow("released off the text") << 50 << QPoint(0, -200) << false;
    }
    void tapOpensTheAddress() {
        QFETCH(int, holdMs);
        QFETCH(QPoint, slide);
        QFETCH(bool, opens);
        measure(QSize(360, 640), true);
        _pre = new Preloader;
        _pre->setParentItem(_stage);
        _view->show();
        const QPoint at = _view->mapFromScene(sceneRect(_pre->addressText()).center());
        QTest::mousePress(_view->viewport(), Qt::LeftButton, {}, at);
        Clock::advance(holdMs);
        if (!slide.isNull())
            QTest::mouseMove(_view->viewport(), at + slide);
        QTest::mouseRelease(_view->viewport(), Qt::LeftButton, {}, at + slide);
        QCOMPARE(_browser.opened,
                 opens ? QList<QUrl>{QUrl(AppInfo::SHORT_ADDRESS_URL)} : QList<QUrl>{});
    }
};

QTEST_MAIN(TestPreloader)
#include "tst_preloader.moc"
