// The feed page of the real client at 720 x 1280 screen points (scale factor 1), signed in
// against a scripted service on loopback that serves realistic question records (HTML titles
// of one to three lines, names, dates, counts) of 20 authors with 200 x 200 avatars: ten in
// the first page, then PAGE_ROWS a page, so that thousands of rows load in seconds (the page
// takes whatever a reply holds).
//
// Figures:
// - from the get_q reply leaving the service to the page of ten rows laid out (reply read,
//   rows made, their copies in the window rendered, stacked, scroll range set), median of
//   repeated openings of the feed;
// - with 500, 1,000 and 5,000 rows loaded (or the counts given): the memory the process holds
//   (VmRSS), and the frame times while the list scrolls through all of them at fling speed,
//   down and back up. A frame is the position change as the scroll controller reports it,
//   the page's handlers (thumb, pull check, row keeping) and the view painting into its
//   offscreen backing store. After every frame the bench checks that each row reaching into
//   the window is on screen with the copy of the current orientation, and counts the frames
//   where one is not (blank frames);
// - the growth per row, (VmRSS at the last count - VmRSS at the first) / the rows between,
//   the p50 at the last count over the p50 at the first, and the peak memory (VmHWM);
// - a glide as the scroll controller's physics run it on the real clock after a flick at
//   `speed`: its distance, its length, and the spacing of its frames;
// - resizing the window in the same orientation with all rows loaded (720x1280 to 540x960
//   and back): the resize until every row is laid out at the new width.
// The last line, "summary: ...", is for scripts (bench/browser/run.sh).
//
// Usage: bench_feed [openings=30] [speed=4000 screen points/s] [fps=120] [counts=500,1000,5000]
//        bench_feed --html DIR [rows=5000] [speed=4000] [fps=120]
// The second form writes the same rows as one static web page (DIR/index.html, with the
// avatars in DIR/ava/) whose script scrolls it through the rows and back at the same speed, a
// step a frame, and reports the time between its animation frames: for a browser beside us.
#include "BenchStats.h"
#include "EventLoop.h"
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestPictures.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "feed/FeedRow.h"
#include "feed/MainPage.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"
#include "ui/ScrollController.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QDir>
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

constexpr int PAGE_ROWS = 50;
constexpr double FRAME_BUDGET_MS = 8.3; // a frame at 120 frames a second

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

// A line of /proc/self/status in MB: VmRSS (resident now) or VmHWM (the peak).
double statusMegabytes(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

QString htmlEscaped(const QString& text) {
    return text.toHtmlEscaped();
}

// The rows as the feed shows them, laid out by the browser: the same avatar column, title type,
// footer and margins, on the same ground.
bool writePage(const QString& dir, int rows, double speed, double fps) {
    if (!QDir().mkpath(dir + QStringLiteral("/ava")))
        return false;
    for (int i = 0; i < 20; ++i) {
        QFile f(QStringLiteral("%1/ava/%2.png").arg(dir).arg(i));
        if (!f.open(QIODevice::WriteOnly) || f.write(avatarPng(i)) < 0)
            return false;
    }
    QString html = QStringLiteral(
        "<!doctype html><html><head><meta charset=\"utf-8\"><title>rows</title><style>"
        "body{margin:0;background:#EEEEEE;font-family:'Open Sans',sans-serif;width:720px}"
        ".row{position:relative;margin:10px 30px 0;background:#fff;width:660px;min-height:159px}"
        ".ava{position:absolute;left:15px;top:15px;width:100px;height:100px;border-radius:50%;"
        "overflow:hidden;background:#EEF2F5}.ava img{width:100px;height:100px;display:block}"
        ".title{margin-left:130px;padding:10px 10px 0 0;font-size:35px;line-height:48px;"
        "color:#333}.title a{color:#333}"
        ".foot{display:flex;gap:20px;padding:10px;font-size:25px;color:#7A858E;white-space:"
        "nowrap}.foot .name{flex:1;overflow:hidden;text-overflow:ellipsis}"
        "</style></head><body>\n");
    for (int n = 1; n <= rows; ++n) {
        const QJsonObject r = record(n);
        html +=
            QStringLiteral("<div class=\"row\"><div class=\"ava\"><img src=\"%1\"></div>"
                           "<div class=\"title\">%2</div><div class=\"foot\"><span>&#9737; "
                           "%3</span><span>&#9993; %4</span><span class=\"name\">%5</span>"
                           "<span>%6</span></div></div>\n")
                .arg(r["ava"].toString(), r["title"].toString(), QString::number(r["view"].toInt()),
                     QString::number(r["cnt_answer"].toInt()),
                     htmlEscaped(r["name"].toString() + QLatin1Char(' ') + r["surname"].toString()),
                     htmlEscaped(r["dt"].toString()));
    }
    // Down through the rows and back, a step a frame as the client's bench moves, timing the
    // gaps between frames; the result goes to whoever served the page.
    html += QStringLiteral(
                "<script>\nconst step = %1;\nconst gaps = [];\nlet last = 0, down = true;\n"
                "function frame() {\n  const now = performance.now();\n"
                "  if (last) gaps.push(now - last);\n  last = now;\n"
                "  const end = document.documentElement.scrollHeight - innerHeight;\n"
                "  let y = scrollY + (down ? step : -step);\n"
                "  if (down && y >= end) { y = end; down = false; }\n"
                "  else if (!down && y <= 0) {\n"
                "    fetch('/result', {method: 'POST', body: JSON.stringify({gaps})});\n"
                "    return;\n  }\n  scrollTo(0, y);\n  requestAnimationFrame(frame);\n}\n"
                "addEventListener('load', () => setTimeout(() => requestAnimationFrame(frame), "
                "1000));\n</script></body></html>\n")
                .arg(speed / fps, 0, 'f', 4);
    QFile f(dir + QStringLiteral("/index.html"));
    return f.open(QIODevice::WriteOnly) && f.write(html.toUtf8()) > 0;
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

struct Fling {
    std::vector<double> frames;
    int missedPaints = 0;
    int blankFrames = 0;
    int overBudget = 0;
};

struct Bench {
    SignedInClient client;
    Main* main = nullptr;
    QElapsedTimer clock;
    qint64 replyLeft = 0;

    MainPage* feed() const { return qobject_cast<MainPage*>(main->pages()->currentPage()); }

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
        // One small move lets the page settle what it keeps around the window.
        ScrollController* c = feed()->scrollController();
        c->scrollTo(c->position() - QPointF(0, 1));
        idle(50);
        return true;
    }

    // Rows that reach into the window [top, top + height) and show nothing there: off the
    // screen, hidden, or without the copy of the current orientation.
    int blankRows(double top, double height) const {
        const QList<BasicUIElement*>& entries = feed()->entries();
        auto it = std::partition_point(entries.begin(), entries.end(), [top](BasicUIElement* e) {
            return e->y() + e->height() <= top;
        });
        int blank = 0;
        for (; it != entries.end() && (*it)->y() < top + height; ++it) {
            const auto* row = qobject_cast<const FeedRow*>(*it);
            if (row && (!row->scene() || !row->isVisible() ||
                        row->bitmap(DeviceInfo::aspectRatio).isNull()))
                ++blank;
        }
        return blank;
    }

    // Through the whole list and back at `speed`, one position change a frame.
    Fling fling(double speed, double fps) {
        MainPage* page = feed();
        ScrollController* c = page->scrollController();
        MainView* view = main->view();
        PaintCounter counter;
        view->viewport()->installEventFilter(&counter);
        const QRectF range = c->contentRect();
        const double top = range.top();
        const double bottom = range.bottom() - c->viewportSize().height();
        const double window = c->viewportSize().height();
        const double step = speed / fps;
        Fling out;
        c->scrollTo(QPointF(0, top));
        idle(100);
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
                const double ms = t.nsecsElapsed() / 1e6;
                out.frames.push_back(ms);
                out.overBudget += ms > FRAME_BUDGET_MS ? 1 : 0;
                if (counter.paints != before + 1)
                    ++out.missedPaints;
                if (blankRows(c->position().y(), window) > 0)
                    ++out.blankFrames;
            }
        }
        view->viewport()->removeEventFilter(&counter);
        return out;
    }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Figures as they come, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 2 && qstrcmp(argv[1], "--html") == 0) {
        const int rows = argc > 3 ? std::max(1, atoi(argv[3])) : 5000;
        const double speed = argc > 4 ? std::max(1.0, atof(argv[4])) : 4000;
        const double fps = argc > 5 ? std::max(1.0, atof(argv[5])) : 120;
        if (!writePage(QString::fromLocal8Bit(argv[2]), rows, speed, fps)) {
            std::fprintf(stderr, "cannot write the page into %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    const int openings = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const double speed = argc > 2 ? std::max(1.0, atof(argv[2])) : 4000;
    const double fps = argc > 3 ? std::max(1.0, atof(argv[3])) : 120;
    std::vector<int> counts;
    for (const QString& n : QString::fromLocal8Bit(argc > 4 ? argv[4] : "500,1000,5000")
                                .split(QLatin1Char(','), Qt::SkipEmptyParts))
        counts.push_back(std::max(10, n.toInt()));
    std::sort(counts.begin(), counts.end());

    Fonts::install();
    Bench b;
    b.clock.start();
    std::vector<QByteArray> avatars;
    for (int i = 0; i < 20; ++i)
        avatars.push_back(avatarPng(i));
    int avatarRequests = 0;
    b.client.setScript([&](const FakeService::Request& r) {
        if (r.path.contains(QStringLiteral("/ava/"))) {
            ++avatarRequests;
            const int n = r.path.section('/', -1).section('.', 0, 0).toInt();
            return FakeService::Reaction{FakeService::Action::Respond,
                                         avatars[size_t(qBound(0, n, 19))], "image/png"};
        }
        if (r.method() == QLatin1String("get_q")) {
            const int from = r.value(QStringLiteral("from")).toInt();
            QJsonArray list;
            for (int i = 0; i < (from == 0 ? MainPage::Q_ON_PAGE : PAGE_ROWS); ++i)
                list.append(record(from + i + 1));
            b.replyLeft = b.clock.nsecsElapsed();
            return FakeService::json(
                QJsonDocument(QJsonObject{{"method", "get_q"}, {"questions", list}})
                    .toJson(QJsonDocument::Compact));
        }
        return FakeService::json(FakeService::echo(r));
    });

    if (!b.client.open(QSize(720, 1280),
                       SignedInClient::withWordIds(SignedInClient::linkedFirst()))) {
        std::fprintf(stderr, "no loopback port\n");
        return 1;
    }
    b.main = b.client.main();
    if (!waitFor([&] { return b.feed() && !b.feed()->isLoading(); })) {
        std::fprintf(stderr, "the feed did not load\n");
        return 1;
    }
    idle(300);

    // Openings of the feed: reply to laid-out page. The first one warms the caches.
    std::vector<double> toLayout;
    for (int i = 0; i <= openings; ++i) {
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_MAIN}}));
        // The page it replaced goes as the event loop would let it go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        MainPage* page = b.feed();
        qint64 laidOut = 0;
        // The page stays after this loop (the last one is the feed measured below), the
        // variables this refers to do not.
        const QMetaObject::Connection watch = QObject::connect(page, &MainPage::laidOut, page, [&] {
            if (!laidOut && page->entries().size() == MainPage::Q_ON_PAGE)
                laidOut = b.clock.nsecsElapsed();
        });
        const bool done = waitFor([&] { return laidOut != 0; });
        QObject::disconnect(watch);
        if (!done) {
            std::fprintf(stderr, "opening %d: no layout\n", i);
            return 1;
        }
        if (i > 0)
            toLayout.push_back((laidOut - b.replyLeft) / 1e6);
        idle(150);
    }
    std::printf("get_q reply to laid-out page of ten rows: median %.1f ms (p90 %.1f, min %.1f, "
                "%d openings)\n",
                percentile(toLayout, 0.5), percentile(toLayout, 0.9), percentile(toLayout, 0),
                int(toLayout.size()));

    const double rssBase = statusMegabytes("VmRSS:");
    std::printf("memory (VmRSS) with the first page: %.0f MB\n", rssBase);
    std::vector<double> rss;
    std::vector<Fling> flings;
    for (int count : counts) {
        if (!b.loadRows(count)) {
            std::fprintf(stderr, "paging stopped at %d rows\n", int(b.feed()->entries().size()));
            return 1;
        }
        rss.push_back(statusMegabytes("VmRSS:"));
        int withCopies = 0;
        for (BasicUIElement* e : b.feed()->entries())
            withCopies += e->hasBitmaps() ? 1 : 0;
        flings.push_back(b.fling(speed, fps));
        const Fling& f = flings.back();
        std::printf("%d rows: VmRSS %.0f MB (%d rows hold both copies); fling at %.0f points/s, "
                    "%.0f frames/s, 720x1280: %zu frames, median %.2f ms, p99 %.2f ms, max %.2f "
                    "ms, %d over %.1f ms, %d blank frames",
                    int(b.feed()->entries().size()), rss.back(), withCopies, speed, fps,
                    f.frames.size(), percentile(f.frames, 0.5), percentile(f.frames, 0.99),
                    percentile(f.frames, 1.0), f.overBudget, FRAME_BUDGET_MS, f.blankFrames);
        if (f.missedPaints)
            std::printf(" (%d frames without exactly one paint)", f.missedPaints);
        std::printf("\n");
    }
    const double peak = statusMegabytes("VmHWM:");
    if (counts.size() > 1) {
        const double rows = counts.back() - counts.front();
        std::printf("growth per row from %d to %d rows: %.1f KB; frame p50 at %d rows over p50 at "
                    "%d rows: %.2f; peak memory (VmHWM) %.0f MB; %d avatar requests\n",
                    counts.front(), counts.back(), (rss.back() - rss.front()) * 1024 / rows,
                    counts.back(), counts.front(),
                    percentile(flings.back().frames, 0.5) /
                        std::max(1e-9, percentile(flings.front().frames, 0.5)),
                    peak, avatarRequests);
    }

    // A flick from the top of the list, the glide on the real clock.
    {
        ScrollController* c = b.feed()->scrollController();
        c->scrollToTop();
        idle(100);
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
        if (!waitFor([&] { return DeviceInfo::screenWidth == size.width(); })) {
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
        idle(100);
    }
    const Fling& last = flings.back();
    std::printf("summary: rows=%d frames=%zu p50_ms=%.3f p99_ms=%.3f blank_frames=%d "
                "rss_mb=%.1f peak_mb=%.1f\n",
                counts.back(), last.frames.size(), percentile(last.frames, 0.5),
                percentile(last.frames, 0.99), last.blankFrames, rss.back(), peak);
    b.client.stop();
    return 0;
}
