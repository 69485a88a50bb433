// The feed page of the real client at 720 x 1280 screen points (scale factor 1), signed in
// against a scripted service on loopback that serves realistic question records (HTML titles
// of one to three lines, names, dates, counts) and 100 x 100 avatars, ten a page.
//
// Figures:
// - from the get_q reply leaving the service to the page of ten rows laid out (reply read,
//   rows made, both copies of each rendered, stacked, scroll range set), median of repeated
//   openings of the feed;
// - frame times while the list of 500 loaded rows scrolls through at fling speed, down and
//   back up: a frame is the position change as the scroll controller reports it, the page's
//   handlers (thumb, pull check, copy keeping) and the view painting into its offscreen
//   backing store;
// - the memory the process holds (VmRSS) with 500 and with 1000 rows loaded;
// - a glide as the scroll controller's physics run it on the real clock after a flick at
//   `speed`: its distance, its length, and the spacing of its frames;
// - resizing the window in the same orientation with 1000 rows loaded (720x1280 to 540x960
//   and back): the resize until every row is laid out at the new width.
//
// Usage: bench_feed [openings=30] [speed=4000 screen points/s] [fps=120]
#include "BenchStats.h"
#include "FakeService.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "api/Api.h"
#include "feed/FeedRow.h"
#include "feed/MainPage.h"
#include "shell/AppEvent.h"
#include "shell/AppInfo.h"
#include "shell/Const.h"
#include "shell/DeviceInfo.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "shell/Stage.h"
#include "ui/Fonts.h"
#include "ui/ScrollController.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <algorithm>
#include <cstdio>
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
const QStringList kNames = {QStringLiteral("Мария"), QStringLiteral("John"),
                            QStringLiteral("Алексей"), QStringLiteral("Ingrid")};

QJsonObject record(int n) {
    return QJsonObject{
        {"id", n},
        {"user", 1 + n % 37},
        {"title", kTitles.at(n % kTitles.size())},
        {"name", kNames.at(n % kNames.size())},
        {"surname", QStringLiteral("Иванова")},
        {"ava", QStringLiteral("ava/%1.png").arg(n % 20)},
        {"dt", QStringLiteral("12.03.2024 14:%1").arg(n % 60, 2, 10, QChar('0'))},
        {"sql_dt", QStringLiteral("2024-03-12 14:%1:00").arg(59 - n % 60, 2, 10, QChar('0'))},
        {"view", 100 + n * 13},
        {"cnt_answer", n % 17},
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

double rssMegabytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct Bench {
    FakeService service;
    std::unique_ptr<Main> main;
    QElapsedTimer clock;
    qint64 replyLeft = 0;

    MainPage* feed() const { return qobject_cast<MainPage*>(main->pages()->currentPage()); }

    bool waitFor(const std::function<bool()>& done, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    // Lets the avatars of the rows just made arrive and their copies render again.
    void idle(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // Pulls past the end and waits for the next page to be laid out.
    bool loadNextPage() {
        MainPage* page = feed();
        ScrollController* c = page->scrollController();
        const int before = int(page->entries().size());
        const double y = c->contentBounds().height() - c->viewportSize().height() +
                         ScrollController::PULL_DISTANCE * DeviceInfo::scaleFactor + 10;
        c->scrollTo(QPointF(0, y));
        emit c->positionChanged(c->position());
        return waitFor([&] { return !page->isLoading() && page->entries().size() > before; });
    }
    bool loadRows(int rows) {
        while (feed()->entries().size() < rows) {
            if (!loadNextPage())
                return false;
        }
        idle(300);
        // One small move lets the page give back the copies of rows that re-rendered for
        // their avatars far from the window.
        ScrollController* c = feed()->scrollController();
        c->scrollTo(c->position() - QPointF(0, 1));
        idle(50);
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int openings = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const double speed = argc > 2 ? std::max(1.0, atof(argv[2])) : 4000;
    const double fps = argc > 3 ? std::max(1.0, atof(argv[3])) : 120;

    resetClientState();
    Fonts::install();
    Bench b;
    b.clock.start();
    if (!b.service.listen()) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }
    AppInfo::SITE_URL = b.service.baseUrl();
    QJsonObject trans;
    for (int id : Main::firstWordIds())
        trans.insert(QString::number(id), QJsonObject{{"en", QStringLiteral("w%1").arg(id)}});
    const QByteArray first = QJsonDocument(QJsonObject{
                                               {"method", "first"},
                                               {"user", QJsonObject{{"id", 1},
                                                                    {"email", "a@b"},
                                                                    {"sex", 1},
                                                                    {"bd", "1990-01-01"},
                                                                    {"lang", "en"}}},
                                               {"trans", trans},
                                           })
                                 .toJson(QJsonDocument::Compact);
    std::vector<QByteArray> avatars;
    for (int i = 0; i < 20; ++i)
        avatars.push_back(avatarPng(i));
    b.service.setScript([&](const FakeService::Request& r) {
        if (r.path.contains(QStringLiteral("/ava/"))) {
            const int n = r.path.section('/', -1).section('.', 0, 0).toInt();
            return FakeService::Reaction{FakeService::Action::Respond,
                                         avatars[size_t(qBound(0, n, 19))], "image/png"};
        }
        if (r.method() == QLatin1String("first"))
            return FakeService::json(first);
        if (r.method() == QLatin1String("get_q")) {
            const int from = r.value(QStringLiteral("from")).toInt();
            QJsonArray list;
            for (int i = 0; i < MainPage::Q_ON_PAGE; ++i)
                list.append(record(from + i + 1));
            b.replyLeft = b.clock.nsecsElapsed();
            return FakeService::json(
                QJsonDocument(QJsonObject{{"method", "get_q"}, {"questions", list}})
                    .toJson(QJsonDocument::Compact));
        }
        return FakeService::json(FakeService::echo(r));
    });

    b.main = std::make_unique<Main>(QSize(720, 1280));
    if (!b.waitFor([&] { return b.feed() && !b.feed()->isLoading(); })) {
        std::fprintf(stderr, "the feed did not load\n");
        return 1;
    }
    b.idle(300);

    // Openings of the feed: reply to laid-out page. The first one warms the caches.
    std::vector<double> toLayout;
    for (int i = 0; i <= openings; ++i) {
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_MAIN}}));
        // The page it replaced goes as the event loop would let it go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainPage* page = b.feed();
        qint64 laidOut = 0;
        QObject::connect(page, &MainPage::laidOut, page, [&] {
            if (!laidOut && page->entries().size() == MainPage::Q_ON_PAGE)
                laidOut = b.clock.nsecsElapsed();
        });
        if (!b.waitFor([&] { return laidOut != 0; })) {
            std::fprintf(stderr, "opening %d: no layout\n", i);
            return 1;
        }
        if (i > 0)
            toLayout.push_back((laidOut - b.replyLeft) / 1e6);
        b.idle(150);
    }
    std::printf("get_q reply to laid-out page of ten rows: median %.1f ms (p90 %.1f, min %.1f, "
                "%d openings)\n",
                percentile(toLayout, 0.5), percentile(toLayout, 0.9), percentile(toLayout, 0),
                int(toLayout.size()));

    const double rssBase = rssMegabytes();
    if (!b.loadRows(500)) {
        std::fprintf(stderr, "paging stopped at %d rows\n", int(b.feed()->entries().size()));
        return 1;
    }
    const double rss500 = rssMegabytes();

    // Through the 500 rows and back at fling speed, one position change a frame.
    MainPage* page = b.feed();
    ScrollController* c = page->scrollController();
    MainView* view = b.main->view();
    PaintCounter counter;
    view->viewport()->installEventFilter(&counter);
    const QRectF range = c->contentRect();
    const double top = range.top();
    const double bottom = range.bottom() - c->viewportSize().height();
    const double step = speed / fps;
    std::vector<double> frames;
    int missed = 0;
    c->scrollTo(QPointF(0, top));
    b.idle(100);
    for (int pass = 0; pass < 2; ++pass) {
        double pos = pass == 0 ? top : bottom;
        while (pass == 0 ? pos < bottom : pos > top) {
            pos = pass == 0 ? std::min(bottom, pos + step) : std::max(top, pos - step);
            const int before = counter.paints;
            QElapsedTimer t;
            t.start();
            c->scrollTo(QPointF(0, pos));
            emit c->positionChanged(c->position());
            QCoreApplication::processEvents();
            frames.push_back(t.nsecsElapsed() / 1e6);
            if (counter.paints != before + 1)
                ++missed;
        }
    }
    view->viewport()->removeEventFilter(&counter);
    std::printf("fling through %d rows at %.0f points/s, %.0f frames/s, 720x1280: %zu frames, "
                "median %.2f ms, p99 %.2f ms, max %.2f ms",
                int(page->entries().size()), speed, fps, frames.size(), percentile(frames, 0.5),
                percentile(frames, 0.99), percentile(frames, 1.0));
    if (missed)
        std::printf(" (%d frames without exactly one paint)", missed);
    std::printf("\n");

    if (!b.loadRows(1000)) {
        std::fprintf(stderr, "paging stopped at %d rows\n", int(b.feed()->entries().size()));
        return 1;
    }
    const double rss1000 = rssMegabytes();
    int withCopies = 0;
    for (BasicUIElement* e : b.feed()->entries())
        withCopies += e->hasBitmaps() ? 1 : 0;
    std::printf("memory (VmRSS): %.0f MB with the first page, %.0f MB with 500 rows (%.2f MB a "
                "row), %.0f MB with 1000 rows (%.2f MB a row); %d of 1000 rows hold both copies\n",
                rssBase, rss500, rss500 / 500, rss1000, rss1000 / 1000, withCopies);

    // A flick from the top of the list, the glide on the real clock.
    {
        ScrollController* c = b.feed()->scrollController();
        c->scrollToTop();
        b.idle(100);
        std::vector<double> gaps;
        QElapsedTimer t;
        qint64 lastFrame = -1;
        QObject::connect(c, &ScrollController::positionChanged, c, [&] {
            const qint64 now = t.nsecsElapsed();
            if (lastFrame >= 0)
                gaps.push_back((now - lastFrame) / 1e6);
            lastFrame = now;
        });
        const double from = c->position().y();
        t.start();
        c->fling(QPointF(0, speed));
        while (c->isMoving() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double took = t.nsecsElapsed() / 1e9;
        QObject::disconnect(c, &ScrollController::positionChanged, c, nullptr);
        const double screen = c->viewportSize().height();
        std::printf("glide after a flick at %.0f points/s: %.0f points (%.2f viewports of %.0f), "
                    "%.2f s, %zu frames %.1f ms apart (median; p99 %.1f, max %.1f)\n",
                    speed, c->position().y() - from, (c->position().y() - from) / screen, screen,
                    took, gaps.size() + 1, percentile(gaps, 0.5), percentile(gaps, 0.99),
                    percentile(gaps, 1.0));
    }

    // Resizes of the window in the same orientation.
    for (const QSize& size : {QSize(540, 960), QSize(720, 1280)}) {
        QElapsedTimer t;
        t.start();
        b.main->view()->resize(size);
        if (!b.waitFor([&] { return DeviceInfo::screenWidth == size.width(); })) {
            std::fprintf(stderr, "the window did not resize\n");
            return 1;
        }
        const double ms = t.nsecsElapsed() / 1e6;
        int rendered = 0;
        for (BasicUIElement* e : b.feed()->entries())
            rendered += e->hasBitmaps() ? 1 : 0;
        std::printf("window resized to %dx%d with %d rows: %.1f ms to every row laid out at the "
                    "new width (%d rendered, the rest measured)\n",
                    size.width(), size.height(), int(b.feed()->entries().size()), ms, rendered);
        b.idle(100);
    }
    b.main.reset();
    return 0;
}
