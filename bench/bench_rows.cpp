// Feed rows as bitmap copies: how long a row takes to make its portrait and landscape
// copies, and how long a frame takes while a list of them scrolls at fling speed.
//
// The rows stand in for the feed's rows: a 100 x 100 avatar in a round frame, an HTML title
// of one to three lines, on two rows in three an answer of up to 26 words below a separator,
// and a footer line. Each is a BasicUIElement whose changeSize lays its drawing out for a
// width and renders it; the list is 720 x 1280 screen points at scale factor 1.
//
// A frame is timed from the position change to the viewport painted by QGraphicsView into
// the window's backing store (the offscreen platform's), driven by the event loop as on
// screen; the flush to a real display is not included.
//
// Usage: bench_rows [rows=200] [speed=4000 screen points/s] [fps=120]
// QT_SCALE_FACTOR=2 measures a HiDPI screen (copies at 2 pixels per point).
#include "BenchStats.h"
#include "TestEnv.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "shell/MainView.h"
#include "ui/BasicUIElement.h"
#include "ui/Fonts.h"
#include "ui/Stage.h"
#include "ui/TextBox.h"

#include <QApplication>
#include <QBrush>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

const QStringList kTitles = {
    QStringLiteral("Как выбрать <b>первый велосипед</b> для города?"),
    QStringLiteral("Why does my sourdough starter smell like <i>acetone</i> after a week in "
                   "the fridge?"),
    QStringLiteral("Стоит ли учить <b>два языка</b> одновременно, если на каждый остаётся "
                   "не больше часа в день и совсем нет разговорной практики?"),
    QStringLiteral("Where can I see the &laquo;northern lights&raquo; in March?"),
    QStringLiteral("Что почитать о <a href=\"#\">истории математики</a>: книги для тех, кто "
                   "давно окончил школу"),
    QStringLiteral("Is it safe to <u>repot</u> a cactus in winter?"),
};

const QString kWords = QStringLiteral(
    "Лучше всего начать с простого: возьмите то, что есть под рукой, попробуйте пару недель "
    "и only then decide whether it is worth spending more money on the better model, because "
    "most people give up long before the equipment becomes the limit of what they can do");

// A member's picture as the image loader would place it: a 200 x 200 photo fitted to
// 100 x 100 and centred on the frame's origin.
QPixmap avatarPicture(int seed) {
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, 200, 200);
    g.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 230));
    g.setColorAt(1, QColor::fromHsv((seed * 47 + 90) % 360, 160, 140));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    QFont f = Fonts::font(QStringLiteral("Myriad Pro"), 110);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, QString(QChar(u'А' + seed % 32)));
    p.end();
    return QPixmap::fromImage(img);
}

QString answerText(int words) {
    const QStringList all = kWords.split(QLatin1Char(' '));
    QStringList out;
    for (int i = 0; i < words; ++i)
        out << all.at(i % all.size());
    QString text = out.join(QLatin1Char(' '));
    if (words >= 26)
        text += QStringLiteral("...");
    return text;
}

// One feed row. Every third is a plain question row (avatar, title, footer no higher than
// 115); the others also show an answer of 6 to 26 words below a separator.
class FeedRow : public BasicUIElement {
public:
    FeedRow(int seed, std::vector<double>* copyTimes) : _seed(seed), _copyTimes(copyTimes) {
        unsubscribeRotate();
    }

    double firstCopiesMs() const { return _firstCopiesMs; }
    // Lays out for both orientations and renders both copies, then shows the current one,
    // as on the avatar's arrival or when a released row comes near the viewport again.
    void renderCopies() {
        bothSizeOfContent();
        showBitmap();
    }

protected:
    void init() override {
        BasicUIElement::init();
        _bg = new QGraphicsRectItem(this);
        _bg->setPen(Qt::NoPen);
        _bg->setBrush(QColor(0xF7F7F7));

        _ava = new QGraphicsEllipseItem(-50, -50, 100, 100, this);
        _ava->setPen(Qt::NoPen);
        _ava->setBrush(QColor(0xEEEEEE));
        _ava->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        auto* img = new QGraphicsPixmapItem(avatarPicture(_seed), _ava);
        img->setTransformationMode(Qt::SmoothTransformation);
        img->setScale(0.5);
        img->setOffset(-100, -100);

        _title = new TextBox(this);
        // Rows with an answer keep the title small, as the answer feeds do.
        _title->setFormat(QStringLiteral("Myriad Pro"), _seed % 3 ? 30 : 30 + _seed % 7,
                          QColor(0x333333));
        _title->setHtml(kTitles.at(_seed % kTitles.size()));

        if (_seed % 3 != 0) {
            _line = new QGraphicsRectItem(this);
            _line->setPen(Qt::NoPen);
            _line->setBrush(QColor(0xCCCCCC));
            _answer = new TextBox(this);
            _answer->setFormat(QStringLiteral("Myriad Pro"), 26, QColor(0x333333));
            _answer->setHtml(answerText(6 + (_seed * 7) % 21));
        }

        const QStringList footer = {
            QStringLiteral("12.03.2024 14:%1").arg(_seed % 60, 2, 10, QLatin1Char('0')),
            QStringLiteral("Мария Иванова"), QString::number(100 + _seed * 13),
            QString::number(_seed % 17)};
        for (const QString& t : footer) {
            auto* box = new TextBox(this);
            box->setFormat(QStringLiteral("Myriad Pro"), 22, QColor(0x999999));
            box->setText(t);
            _footer << box;
        }
        QElapsedTimer t;
        t.start();
        bothSizeOfContent();
        _firstCopiesMs = t.nsecsElapsed() / 1e6;
        showBitmap();
    }

    void changeSize(double width, const QString& orientation) override {
        const double s = DeviceInfo::scaleFactor;
        const double indent = std::floor(30 * s);
        const double w = width / s - 2 * indent / s;
        _ava->setPos(SAFE + 50, SAFE + 50);
        _title->setPos(SAFE + 100 + SAFE, SAFE);
        _title->setWrapWidth(w - 100 - 3 * SAFE);
        const double titleBottom = SAFE + _title->boundingRect().height();
        double footerY = std::max(115.0, titleBottom + SAFE);
        if (_answer) {
            const double top = std::max(SAFE + 100, titleBottom);
            _line->setRect(0, 0, w - 2 * SAFE, 2);
            _line->setPos(SAFE, top + SAFE);
            _answer->setPos(SAFE, top + 2 * SAFE + 2);
            _answer->setWrapWidth(w - 2 * SAFE);
            footerY = _answer->y() + _answer->boundingRect().height() + 2 * SAFE;
        }
        double x = SAFE;
        for (int i = 1; i < _footer.size(); ++i) {
            _footer[i]->setPos(x, footerY);
            x += _footer[i]->boundingRect().width() + 3 * SAFE;
        }
        _footer[0]->setPos(w - SAFE - _footer[0]->boundingRect().width(), footerY);
        _bg->setRect(0, 0, w, footerY + _footer[0]->boundingRect().height() + SAFE);

        QElapsedTimer t;
        t.start();
        makeBitmap(this, orientation);
        if (_copyTimes)
            _copyTimes->push_back(t.nsecsElapsed() / 1e6);
    }

private:
    int _seed;
    std::vector<double>* _copyTimes;
    double _firstCopiesMs = 0;
    QGraphicsRectItem* _bg = nullptr;
    QGraphicsEllipseItem* _ava = nullptr;
    TextBox* _title = nullptr;
    QGraphicsRectItem* _line = nullptr;
    TextBox* _answer = nullptr;
    QList<TextBox*> _footer;
};

class ContentLayer : public QGraphicsObject {
public:
    ContentLayer() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// Counts the viewport's paints, to be sure every frame really painted once.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double copyMegabytes(const std::vector<FeedRow*>& rows) {
    double bytes = 0;
    for (const FeedRow* row : rows) {
        for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
            const QPixmap& p = row->bitmap(o);
            bytes += double(p.width()) * p.height() * p.depth() / 8;
        }
    }
    return bytes / 1048576.0;
}

struct FlingResult {
    std::vector<double> frameMs;
    int missedPaints = 0;
    int rerendered = 0;
    double peakMegabytes = 0;
};

// Moves the content layer by speed/fps each frame, down through the whole list and back
// up, as the scroll controller would. A frame is the position change, the row cache policy
// when asked for, and the event loop's turn that processes the scene's dirty items and
// paints the viewport into the window's backing store, as on screen.
//
// With `releaseFar` (in viewport heights), rows farther than that from the visible window
// give their copies' pixels back; released rows within half that distance render again, one
// copy a frame, the nearest row first and the current orientation's copy before the other.
FlingResult fling(MainView& view, QGraphicsObject* content, const std::vector<FeedRow*>& rows,
                  double contentHeight, double speed, double fps, double releaseFar) {
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    const double viewportH = view.viewport()->height();
    const double maxScroll = std::max(0.0, contentHeight - viewportH);
    const double step = speed / fps;
    const QString now = DeviceInfo::aspectRatio;
    const QString other = now == Const::PORTRAIT ? Const::LANDSCAPE : Const::PORTRAIT;
    FlingResult out;
    auto applyPolicy = [&](double pos) {
        if (releaseFar <= 0)
            return;
        const double top = pos, bottom = pos + viewportH;
        FeedRow* nearest = nullptr;
        double nearestGap = 1e18;
        for (FeedRow* row : rows) {
            const double y = row->y(), h = row->height();
            const double gap = std::max({0.0, top - (y + h), y - bottom});
            if (gap > releaseFar * viewportH) {
                row->releaseBitmaps();
            } else if (!row->hasBitmaps() && gap <= releaseFar * viewportH / 2 &&
                       gap < nearestGap) {
                nearest = row;
                nearestGap = gap;
            }
        }
        if (nearest) {
            nearest->sizeOfContent(nearest->bitmap(now).isNull() ? now : other);
            ++out.rerendered;
        }
    };
    content->setPos(0, 0);
    applyPolicy(0);
    QCoreApplication::processEvents();
    for (int pass = 0; pass < 2; ++pass) {
        double pos = pass == 0 ? 0 : maxScroll;
        while (pass == 0 ? pos < maxScroll : pos > 0) {
            pos = pass == 0 ? std::min(maxScroll, pos + step) : std::max(0.0, pos - step);
            const int before = counter.paints;
            QElapsedTimer t;
            t.start();
            content->setPos(0, -pos);
            applyPolicy(pos);
            QCoreApplication::processEvents();
            out.frameMs.push_back(t.nsecsElapsed() / 1e6);
            if (counter.paints != before + 1)
                ++out.missedPaints;
            out.peakMegabytes = std::max(out.peakMegabytes, copyMegabytes(rows));
        }
    }
    view.viewport()->removeEventFilter(&counter);
    return out;
}

void printFling(const char* label, const FlingResult& r) {
    std::printf("%s: %zu frames, frame median %.2f ms, p99 %.2f ms, max %.2f ms; copies "
                "peak %.1f MB, %d copies rendered again",
                label, r.frameMs.size(), percentile(r.frameMs, 0.5), percentile(r.frameMs, 0.99),
                percentile(r.frameMs, 1.0), r.peakMegabytes, r.rerendered);
    if (r.missedPaints)
        std::printf(" (%d frames without exactly one paint)", r.missedPaints);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const double speed = argc > 2 ? std::max(1.0, atof(argv[2])) : 4000;
    const double fps = argc > 3 ? std::max(1.0, atof(argv[3])) : 120;

    resetClientState();
    Fonts::install();
    DeviceInfo::screenWidth = 720;
    DeviceInfo::screenHeight = 1280;
    DeviceInfo::scaleFactor = 1;
    DeviceInfo::aspectRatio = Const::PORTRAIT;

    QGraphicsScene scene;
    MainView view(&scene);
    auto* stage = new Stage;
    scene.addItem(stage);
    AppInfo::setStage(stage);
    view.resize(720, 1280);
    view.show();
    QCoreApplication::processEvents();

    auto* content = new ContentLayer;
    content->setParentItem(stage);

    // A few rows first, so that font loading and glyph caches do not count.
    for (int i = 0; i < 5; ++i) {
        auto* warm = new FeedRow(1000 + i, nullptr);
        warm->setParentItem(content);
        delete warm;
    }

    std::vector<double> makeBitmapMs;
    std::vector<double> firstMs;
    std::vector<double> againMs;
    std::vector<FeedRow*> rows;
    double y = 0;
    double minH = 1e9, maxH = 0;
    QElapsedTimer buildTimer;
    buildTimer.start();
    for (int i = 0; i < rowCount; ++i) {
        auto* row = new FeedRow(i, &makeBitmapMs);
        row->setParentItem(content);
        row->setPos(30, y);
        const double h = row->height();
        minH = std::min(minH, h);
        maxH = std::max(maxH, h);
        y += h + AppInfo::SAFE_ZONE;
        firstMs.push_back(row->firstCopiesMs());
        rows.push_back(row);
    }
    const double buildMs = buildTimer.nsecsElapsed() / 1e6;
    const double contentHeight = y;
    makeBitmapMs.clear();
    for (FeedRow* row : rows) {
        QElapsedTimer t;
        t.start();
        row->renderCopies();
        againMs.push_back(t.nsecsElapsed() / 1e6);
    }

    std::printf("rows: %d, portrait heights %.0f..%.0f screen points, content %.0f points, "
                "device pixel ratio %.1f, all copies %.1f MB\n",
                rowCount, minH, maxH, contentHeight, rows.front()->bitmapPixelRatio(),
                copyMegabytes(rows));
    std::printf("building the list (rows made, laid out, both copies, shown): %.1f ms\n", buildMs);
    std::printf("one row's two copies, first time (layout + render): median %.2f ms, p90 "
                "%.2f ms\n",
                percentile(firstMs, 0.5), percentile(firstMs, 0.9));
    std::printf("one row's two copies, again (layout + render + show): median %.2f ms, p90 "
                "%.2f ms\n",
                percentile(againMs, 0.5), percentile(againMs, 0.9));
    std::printf("one copy, makeBitmap alone: median %.2f ms, p90 %.2f ms\n",
                percentile(makeBitmapMs, 0.5), percentile(makeBitmapMs, 0.9));

    // BENCH_ROWS_SNAPSHOT=file.png keeps a picture of the list's top, to see what is measured.
    if (const QString snap = qEnvironmentVariable("BENCH_ROWS_SNAPSHOT"); !snap.isEmpty())
        view.viewport()->grab().save(snap);

    std::printf("fling at %.0f points/s, %.0f frames/s, viewport %dx%d points, each frame "
                "painted by the view into its offscreen backing store:\n",
                speed, fps, view.viewport()->width(), view.viewport()->height());
    printFling("  all copies kept", fling(view, content, rows, contentHeight, speed, fps, 0));
    printFling("  copies released beyond 2 viewports",
               fling(view, content, rows, contentHeight, speed, fps, 2));

    for (FeedRow* row : rows)
        delete row;
    AppInfo::setStage(nullptr);
    return 0;
}
