// The feed's own rows (QuestionItem, and QuestionItemWA for one row in three) kept by the
// client's own policy (RowKeeper), as a long list scrolls at fling speed: how long the list
// takes to build, what a row's copies cost, how long a frame takes and how much the list holds,
// for a short list and a long one, so that what a frame costs can be compared across lengths.
//
// The rows carry avatars of 20 authors served by a local fake site (each fetched once, shared
// by all the rows of its author), HTML titles of one to three lines and answers of 6 to 26
// words. The list is 720 x 1280 screen points at scale factor 1, the rows stacked as the feed
// stacks them; the content layer is moved by speed/fps each frame, down through the list and
// back, and the policy is told the window as the feed tells it.
//
// A frame is timed from the move to the viewport painted by QGraphicsView into the window's
// backing store (the offscreen platform's), driven by the event loop as on screen; the flush to
// a real display is not included. After every frame the bench checks that each row reaching
// into the window is on screen with its copy.
//
// Usage: bench_rows [short=200] [long=5000] [speed=4000 screen points/s] [fps=120]
// QT_SCALE_FACTOR=2 measures a HiDPI screen (copies at 2 pixels per point).
#include "BenchStats.h"
#include "FakeService.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "feed/FeedRow.h"
#include "feed/QuestionItem.h"
#include "feed/QuestionItemWA.h"
#include "shell/MainView.h"
#include "ui/Fonts.h"
#include "ui/Layer.h"
#include "ui/PictureCache.h"
#include "ui/RowKeeper.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QJsonObject>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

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

const QStringList kWords =
    QStringLiteral("Лучше всего начать с простого: возьмите то, что есть под рукой, попробуйте "
                   "пару недель и only then decide whether it is worth spending more money on "
                   "the better model, because most people give up long before the equipment "
                   "becomes the limit of what they can do")
        .split(QLatin1Char(' '));

QJsonObject record(int n) {
    QStringList answer;
    for (int w = 0; w < 6 + (n * 7) % 21; ++w)
        answer << kWords.at(w % kWords.size());
    return QJsonObject{
        {"id", n},
        {"user", 1 + n % 20},
        {"title", kTitles.at(n % kTitles.size())},
        {"name", n % 2 ? "Мария" : "John"},
        {"surname", "Иванова"},
        {"ava", QStringLiteral("ava/%1.png").arg(n % 20)},
        {"dt", QStringLiteral("12.03.2024 14:%1").arg(n % 60, 2, 10, QChar('0'))},
        {"sql_dt", "2024-03-12 14:00:00"},
        {"view", 100 + n * 13},
        {"cnt_answer", n % 17},
        {"answer", answer.join(QLatin1Char(' '))},
        {"aid", 5000 + n},
    };
}

QByteArray avatarPng(int seed) {
    QImage img(200, 200, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 200, 200);
    g.setColorAt(0, QColor::fromHsv((seed * 47) % 360, 120, 230));
    g.setColorAt(1, QColor::fromHsv((seed * 47 + 90) % 360, 160, 140));
    p.fillRect(img.rect(), g);
    p.end();
    return pngBytes(img);
}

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

double copyMegabytes(const QList<BasicUIElement*>& rows) {
    double bytes = 0;
    for (const BasicUIElement* row : rows) {
        for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
            const QPixmap& p = row->bitmap(o);
            bytes += double(p.width()) * p.height() * p.depth() / 8;
        }
    }
    return bytes / 1048576.0;
}

struct List {
    std::unique_ptr<Layer> content;
    std::unique_ptr<RowKeeper> keeper;
    QList<BasicUIElement*> rows;
    double height = 0;
    double buildMs = 0;

    ~List() {
        // The rows first: some are in the content layer, the others the keeper holds.
        if (keeper)
            keeper->deleteRows();
    }
};

// Makes `count` rows, measures them and stacks them as the feed does.
std::unique_ptr<List> makeList(Stage* stage, int count) {
    auto list = std::make_unique<List>();
    list->content = std::make_unique<Layer>();
    list->content->setParentItem(stage);
    list->keeper = std::make_unique<RowKeeper>(list->content.get());
    QElapsedTimer t;
    t.start();
    const double indent = FeedRow::INDENT();
    double y = 0;
    for (int i = 0; i < count; ++i) {
        FeedRow* row = i % 3 == 2 ? static_cast<FeedRow*>(new QuestionItemWA(record(i)))
                                  : new QuestionItem(record(i));
        list->keeper->adopt(row);
        row->rotateBlock();
        row->setPos(indent, y + AppInfo::SAFE_ZONE);
        y = row->y() + row->height();
        list->rows.append(row);
    }
    list->keeper->setRows(list->rows);
    list->height = y + AppInfo::SAFE_ZONE;
    list->buildMs = t.nsecsElapsed() / 1e6;
    return list;
}

struct FlingResult {
    std::vector<double> frameMs;
    int missedPaints = 0;
    int blankFrames = 0;
    int maxOnScreen = 0;
    double peakMegabytes = 0;
};

int blankRows(const List& list, double top, double height) {
    int blank = 0;
    for (BasicUIElement* row : list.rows) {
        if (row->y() >= top + height)
            break;
        if (row->y() + row->height() > top &&
            (!row->scene() || row->bitmap(DeviceInfo::aspectRatio).isNull()))
            ++blank;
    }
    return blank;
}

// Moves the content layer by speed/fps each frame, down through the whole list and back up,
// as the scroll controller would, telling the keeper the window each time.
FlingResult fling(MainView& view, List& list, double speed, double fps) {
    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    const double window = view.viewport()->height();
    const double maxScroll = std::max(0.0, list.height - window);
    const double step = speed / fps;
    FlingResult out;
    auto frame = [&](double pos) {
        list.content->setPos(0, -pos);
        list.keeper->setWindow(pos, window);
    };
    frame(0);
    for (int i = 0; i < 50 && !list.keeper->isSettled(); ++i)
        QCoreApplication::processEvents();
    for (int pass = 0; pass < 2; ++pass) {
        double pos = pass == 0 ? 0 : maxScroll;
        while (pass == 0 ? pos < maxScroll : pos > 0) {
            pos = pass == 0 ? std::min(maxScroll, pos + step) : std::max(0.0, pos - step);
            const int before = counter.paints;
            QElapsedTimer t;
            t.start();
            frame(pos);
            QCoreApplication::processEvents();
            out.frameMs.push_back(t.nsecsElapsed() / 1e6);
            if (counter.paints != before + 1)
                ++out.missedPaints;
            out.blankFrames += blankRows(list, pos, window) > 0 ? 1 : 0;
            out.maxOnScreen = std::max(out.maxOnScreen, list.keeper->onScreenCount());
        }
        out.peakMegabytes = std::max(out.peakMegabytes, copyMegabytes(list.rows));
    }
    view.viewport()->removeEventFilter(&counter);
    return out;
}

void printFling(int rows, const FlingResult& r) {
    std::printf("  %d rows: %zu frames, frame median %.2f ms, p99 %.2f ms, max %.2f ms; at most %d "
                "rows on screen, copies %.1f MB at the end of a pass, %d blank frames",
                rows, r.frameMs.size(), percentile(r.frameMs, 0.5), percentile(r.frameMs, 0.99),
                percentile(r.frameMs, 1.0), r.maxOnScreen, r.peakMegabytes, r.blankFrames);
    if (r.missedPaints)
        std::printf(" (%d frames without exactly one paint)", r.missedPaints);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Figures as they come, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int shortRows = argc > 1 ? std::max(10, atoi(argv[1])) : 200;
    const int longRows = argc > 2 ? std::max(10, atoi(argv[2])) : 5000;
    const double speed = argc > 3 ? std::max(1.0, atof(argv[3])) : 4000;
    const double fps = argc > 4 ? std::max(1.0, atof(argv[4])) : 120;

    resetClientState();
    Fonts::install();
    DeviceInfo::screenWidth = 720;
    DeviceInfo::screenHeight = 1280;
    DeviceInfo::scaleFactor = 1;
    DeviceInfo::aspectRatio = Const::PORTRAIT;

    FakeService site;
    if (!site.listen())
        return 1;
    std::vector<QByteArray> avatars;
    for (int i = 0; i < 20; ++i)
        avatars.push_back(avatarPng(i));
    site.setScript([&avatars](const FakeService::Request& r) {
        const int n = r.path.section('/', -1).section('.', 0, 0).toInt();
        return FakeService::Reaction{FakeService::Action::Respond,
                                     avatars[size_t(qBound(0, n, 19))], "image/png"};
    });
    AppInfo::SITE_URL = site.baseUrl();

    QGraphicsScene scene;
    MainView view(&scene);
    auto* stage = new Stage;
    scene.addItem(stage);
    AppInfo::setStage(stage);
    view.resize(720, 1280);
    view.show();
    QCoreApplication::processEvents();

    // The avatars in the cache and the glyph caches warm, so that neither counts below.
    {
        std::unique_ptr<List> warm = makeList(stage, 40);
        warm->keeper->setWindow(0, 1280 * 10);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && PictureCache::instance()->fetchesStarted() > 0 &&
               site.requests().size() < 20)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    std::printf("the feed's rows (QuestionItem, QuestionItemWA one in three) kept by RowKeeper, "
                "720x1280 points, device pixel ratio %.1f, fling at %.0f points/s and %.0f "
                "frames/s, each frame painted by the view into its offscreen backing store:\n",
                qApp->devicePixelRatio(), speed, fps);
    for (int count : {shortRows, longRows}) {
        std::unique_ptr<List> list = makeList(stage, count);
        std::printf("  %d rows made and measured in %.1f ms (%.3f ms a row), list %.0f points\n",
                    count, list->buildMs, list->buildMs / count, list->height);
        // A row's copies, first made and made again.
        std::vector<double> first, again;
        for (int i = 0; i < std::min(60, count); ++i) {
            BasicUIElement* row = list->rows.at(i);
            QElapsedTimer t;
            t.start();
            row->bothSizeOfContent();
            first.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            row->bothSizeOfContent();
            again.push_back(t.nsecsElapsed() / 1e6);
            row->releaseContent();
        }
        std::printf("  one row's two copies (drawing made, laid out, rendered): median %.2f ms, "
                    "p90 %.2f ms; again from its drawing: median %.2f ms, p90 %.2f ms\n",
                    percentile(first, 0.5), percentile(first, 0.9), percentile(again, 0.5),
                    percentile(again, 0.9));
        printFling(count, fling(view, *list, speed, fps));
    }
    std::printf("pictures: %d fetched, %d decoded, %.1f MB held\n",
                PictureCache::instance()->fetchesStarted(), PictureCache::instance()->decodes(),
                PictureCache::instance()->bytesHeld() / 1048576.0);
    AppInfo::setStage(nullptr);
    return 0;
}
