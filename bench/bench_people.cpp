// The people and news pages of the real client at 720 x 1280 screen points (scale factor 1),
// signed in against a scripted service on loopback, in real time.
//
// Figures:
// - news: for a first reply of N records (HTML lines, two in three with an avatar), the time
//   from the reply leaving the service to the page laid out with its first rows, median of
//   repeated openings; the time from a pull past the end to the next batch laid out, its
//   half-second wait included (a coarse timer: it may come a few per cent early);
//   frame times while 200 rows scroll through at fling speed and back (position change, rows
//   handed over to the window, the view painting); rows on screen and memory at the end;
// - member lists: a page of ten members from reply to layout as the list grows to 300 rows,
//   frame times through those rows, a tap on a follow toggle to its row drawn again;
// - the profile: from the reply to the page laid out.
//
// Usage: bench_people [openings=10] [speed=4000 screen points/s] [fps=120]
#include "BenchStats.h"
#include "EventLoop.h"
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestInput.h"
#include "TestPictures.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "people/NewsPage.h"
#include "people/UserItem.h"
#include "people/UserListPage.h"
#include "people/UserPage.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QJsonObject newsLine(int n) {
    const bool tag = n % 3 == 2;
    return QJsonObject{
        {"txt", tag ? QStringLiteral("New question in the tag <b>garden %1</b>: <b>Which roses "
                                     "bloom twice a year in a northern garden?</b>")
                          .arg(n % 40)
                    : QStringLiteral("<b>Member %1</b> answers the question <b>How do I keep "
                                     "basil alive through the winter on a window sill?</b>")
                          .arg(n)},
        {"dt", QStringLiteral("01.02.2024 10:%1").arg(n % 60, 2, 10, QChar('0'))},
        {"sql_dt", QStringLiteral("2024-02-01 10:%1:00").arg(n % 60, 2, 10, QChar('0'))},
        {"ava",
         tag ? QJsonValue(QJsonValue::Null) : QJsonValue(QStringLiteral("ava/%1.png").arg(n % 50))},
        {"link1", n},
        {"link1_type", tag ? "t" : "u"},
        {"link2", 1000 + n},
        {"link2_type", "q"},
        {"l2_text", tag ? QStringLiteral("garden %1").arg(n % 40) : QString()}};
}

// Records are numbered 0 to n - 1 in array order, and n = 0 gives an empty "news" array. The
// compact form keeps indentation out of the reply size that is printed.
QByteArray newsReply(int n) {
    QJsonArray a;
    for (int i = 0; i < n; ++i)
        a.append(newsLine(i));
    return QJsonDocument(QJsonObject{{"method", "news"}, {"news", a}})
        .toJson(QJsonDocument::Compact);
}

// The row number from + i drives every varying field, so consecutive pages join without gaps or
// repeats: from = 290 with count = 10 gives ids 390 to 399, names Member290 to Member299, and sub
// alternating 0 and 1.
QByteArray usersReply(int from, int count) {
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(QJsonObject{{"id", 100 + from + i},
                             {"name", QStringLiteral("Member%1").arg(from + i)},
                             {"surname", "Surname"},
                             {"ava", QStringLiteral("ava/%1.png").arg((from + i) % 50)},
                             {"sub", (from + i) % 2}});
    return QJsonDocument(QJsonObject{{"method", "users_list"}, {"users", a}})
        .toJson(QJsonDocument::Compact);
}

// Resident memory of the whole process, the scripted service included. Returns 0 where /proc
// cannot be opened or has no VmRSS line.
double rssMegabytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        // The kernel writes this line as a number of kB after padding: "VmRSS:   204800 kB" is
        // trimmed to "204800 kB", its first word is taken, and 204800 / 1024 gives 200 MB.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// State shared by the service script and the measurements. The script stamps replyLeft from clock
// and the layout listeners read the same clock, so the two can be subtracted; clock has to be
// started before the first request.
struct Bench {
    SignedInClient client;
    // Borrowed from client and null until the client has started; page(), go() and fling() all
    // dereference it.
    Main* main = nullptr;
    QElapsedTimer clock;
    qint64 replyLeft = 0;
    QByteArray newsBody;
    int usersServed = 0;

    // Gives null when the current page is of another class, so call it only after go() has opened
    // a page of the type asked for.
    template <class Page> Page* page() const {
        return qobject_cast<Page*>(main->pages()->currentPage());
    }
    void go(const QVariantMap& data) {
        // Opening pages in turn would stack them all in the history.
        main->pages()->clearHistoryOfPages();
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, data));
        // Deferred deletions are requested by type so that objects released by the change of page
        // are destroyed here, not during a later timed stretch.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Milliseconds from the reply leaving the service to the page's next layout.
    template <class Page> double untilLaidOut(Page* p, const std::function<void()>& act) {
        qint64 laidOut = 0;
        auto c = QObject::connect(p, &Page::laidOut, p, [&] {
            // Zero means "not yet"; only the first layout is kept, so later ones cannot lengthen
            // the figure.
            if (!laidOut)
                laidOut = clock.nsecsElapsed();
        });
        act();
        const bool ok = waitFor([&] { return laidOut != 0; });
        // The listener holds a reference to the local laidOut, so it must be gone before this
        // function returns.
        QObject::disconnect(c);
        return ok ? (laidOut - replyLeft) / 1e6 : -1;
    }
    // Goes down to the end and back up, one step per frame. At 4000 points/s and 120 fps a step is
    // 33.3 points, so a scroll distance of 18720 takes 562 frames each way. Frames run back to
    // back without pacing: fps sets the distance per frame, not the rate. The range is read once,
    // so the content should not grow meanwhile; content no taller than the viewport gives no
    // frames.
    std::vector<double> fling(ScrollController* c, double speed, double fps) {
        std::vector<double> frames;
        const QRectF range = c->contentRect();
        const double start = range.top();
        const double end = range.bottom() - c->viewportSize().height();
        const double step = speed / fps;
        c->scrollTo(QPointF(0, start));
        idle(50);
        for (int pass = 0; pass < 2; ++pass) {
            double pos = pass == 0 ? start : end;
            while (pass == 0 ? pos < end : pos > start) {
                // Clamping makes the last step of each pass land exactly on the end or the start,
                // which also ends the loop.
                pos = pass == 0 ? std::min(end, pos + step) : std::max(start, pos - step);
                QElapsedTimer t;
                t.start();
                c->scrollTo(QPointF(0, pos));
                // The signal is emitted by hand so that its listeners run within the timed frame.
                // processEvents() then handles what they queued, and repaint() paints at once,
                // where update() would leave the painting until after the timer is read.
                emit c->positionChanged(c->position());
                QCoreApplication::processEvents();
                main->view()->viewport()->repaint();
                frames.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        return frames;
    }
    // A pull past the end, as the controller reports a finger's.
    void pullPastEnd(ScrollController* c) {
        const QRectF range = c->contentRect();
        // The last resting position plus the pull distance in screen points, with 50 more to be
        // clearly beyond the threshold.
        c->scrollTo(QPointF(0, range.bottom() - c->viewportSize().height() +
                                   ScrollController::PULL_DISTANCE * DeviceInfo::scaleFactor + 50));
        emit c->positionChanged(c->position());
    }
};

void printFrames(const char* what, const std::vector<double>& frames) {
    std::printf("  %s: %zu frames, median %.2f ms, p99 %.2f ms, max %.2f ms\n", what, frames.size(),
                percentile(frames, 0.5), percentile(frames, 0.99), percentile(frames, 1.0));
}

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the default must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, as are zero and negative values.
    // This guarantees at least one sample, a scroll step above zero and no division by zero in
    // fling().
    const int openings = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const double speed = argc > 2 ? std::max(1.0, atof(argv[2])) : 4000;
    const double fps = argc > 3 ? std::max(1.0, atof(argv[3])) : 120;

    Fonts::install();
    Bench b;
    b.clock.start();
    const QByteArray avatar = pngBytes(200, 200, QColor(0x3D, 0xAA, 0x5C));
    b.client.setScript([&](const FakeService::Request& r) {
        // Every avatar path gets the same ready-made bytes, so encoding costs nothing during a
        // measurement. Pictures leave replyLeft alone; stamping them would shift the start of the
        // figures.
        if (r.path.contains(QLatin1String("/ava/")))
            return FakeService::Reaction{FakeService::Action::Respond, avatar, "image/png"};
        if (r.method() == QLatin1String("news")) {
            b.replyLeft = b.clock.nsecsElapsed();
            return FakeService::json(
                r.has(QStringLiteral("dt")) ? QByteArray("{\"method\":\"news\"}") : b.newsBody);
        }
        if (r.method() == QLatin1String("users_list")) {
            b.replyLeft = b.clock.nsecsElapsed();
            // Offsets 0 to 290 each get ten members, and from 300 on the reply has no "users",
            // which limits the list to 300 rows.
            const int from = r.value(QStringLiteral("from")).toInt();
            return FakeService::json(from >= 300 ? QByteArray("{\"method\":\"users_list\"}")
                                                 : usersReply(from, 10));
        }
        if (r.method() == QLatin1String("user_info")) {
            b.replyLeft = b.clock.nsecsElapsed();
            const QJsonObject user{{"id", 7},
                                   {"name", "Anna"},
                                   {"surname", "Smirnova"},
                                   {"ava", "ava/7.png"},
                                   {"online", 1},
                                   {"sub", 0},
                                   {"status", "Out fishing, back on Monday"},
                                   {"sex", 2},
                                   {"bd", "1990-05-17"},
                                   {"country", "Spain"},
                                   {"city", "Vigo"},
                                   {"rating", 42}};
            return FakeService::json(
                QJsonDocument(QJsonObject{{"method", "user_info"}, {"user", user}})
                    .toJson(QJsonDocument::Compact));
        }
        return FakeService::json(FakeService::echo(r));
    });
    if (!b.client.start(QSize(720, 1280),
                        SignedInClient::withWordIds(SignedInClient::linkedFirst()))) {
        std::fprintf(stderr, "the client did not start\n");
        return 1;
    }
    // Must follow a successful start, and everything below relies on it.
    b.main = b.client.main();
    idle(300);

    for (const int n : {100, 1000, 10000}) {
        // The script reads newsBody at each request, so replacing it here is enough to switch the
        // size of the reply.
        b.newsBody = newsReply(n);
        std::vector<double> opened;
        // One opening more than asked for: the first warms up caches and is not recorded. Going to
        // the main page in between makes each round open the news page from elsewhere.
        for (int i = 0; i <= openings; ++i) {
            b.go({{QStringLiteral("page"), Const::PAGE_MAIN}});
            idle(30);
            qint64 laidOut = 0;
            b.go({{QStringLiteral("page"), Const::PAGE_NEWS}});
            NewsPage* news = b.page<NewsPage>();
            QObject::connect(news, &NewsPage::laidOut, news, [&] {
                if (!laidOut)
                    laidOut = b.clock.nsecsElapsed();
            });
            if (!waitFor([&] { return laidOut != 0; })) {
                std::fprintf(stderr, "%d news: no layout\n", n);
                return 1;
            }
            if (i > 0)
                opened.push_back((laidOut - b.replyLeft) / 1e6);
            idle(30);
        }
        std::printf("news, %d records (%.2f MB of reply, %d kept):\n", n,
                    b.newsBody.size() / 1048576.0, int(b.page<NewsPage>()->allNews().size()));
        std::printf("  news reply to laid-out page: median %.1f ms (p90 %.1f, min %.1f, %d "
                    "openings)\n",
                    percentile(opened, 0.5), percentile(opened, 0.9), percentile(opened, 0),
                    int(opened.size()));
        NewsPage* news = b.page<NewsPage>();
        std::vector<double> batches;
        // The page from the last opening is still current and is grown here. With 100 records the
        // target is 100, since waiting for 200 rows would never end well.
        const int target = std::min(n, 200);
        while (news->rows().size() < target) {
            qint64 laidOut = 0;
            auto c = QObject::connect(news, &NewsPage::laidOut, news, [&] {
                if (!laidOut)
                    laidOut = b.clock.nsecsElapsed();
            });
            b.pullPastEnd(news->scrollController());
            // Batches are timed from the pull, not from replyLeft, because the wait before the
            // batch is part of the figure. The clock is read once pullPastEnd() has returned, so
            // work done inside the signal itself is not counted.
            const qint64 pulled = b.clock.nsecsElapsed();
            if (!waitFor([&] { return laidOut != 0; })) {
                std::fprintf(stderr, "no batch\n");
                return 1;
            }
            QObject::disconnect(c);
            batches.push_back((laidOut - pulled) / 1e6);
        }
        // If the first layout already reached the target, no pull was made and there is nothing to
        // summarise.
        if (!batches.empty())
            std::printf("  a pull past the end to a batch of %d rows shown (the %d ms wait "
                        "included): median %.1f ms, max %.1f ms (%d batches)\n",
                        NewsPage::BATCH, NewsPage::BATCH_DELAY_MS, percentile(batches, 0.5),
                        percentile(batches, 1.0), int(batches.size()));
        // Leaves time for pending timers and pictures, so that their work does not land in the
        // first frames.
        idle(500);
        printFrames(qPrintable(QStringLiteral("fling through %1 rows").arg(news->rows().size())),
                    b.fling(news->scrollController(), speed, fps));
        std::printf("  rows on screen at the end: %d of %d; memory %.0f MB\n",
                    news->keeper()->onScreenCount(), int(news->rows().size()), rssMegabytes());
    }

    // Member lists, grown page by page to 300 rows.
    b.go({{QStringLiteral("page"), Const::PAGE_USERS_LIST},
          {QStringLiteral("id"), 7},
          {QStringLiteral("type"), UserListPage::SUB_ON_ME},
          {QStringLiteral("name"), QStringLiteral("Anna")}});
    UserListPage* list = b.page<UserListPage>();
    std::vector<double> pages;
    // The first page only prepares the list and is not timed. Pulling while it is still loading
    // would mix its layout with that of the next page.
    if (!waitFor([&] { return !list->rows().isEmpty() && !list->isLoading(); })) {
        std::fprintf(stderr, "no member list\n");
        return 1;
    }
    while (list->canLoadMore()) {
        const int before = int(list->rows().size());
        const double ms = b.untilLaidOut(list, [&] { b.pullPastEnd(list->scrollController()); });
        // The row count is compared before the time is looked at, so a pull that added no rows
        // ends the growth and its time is not recorded. Starting from ten rows, 29 replies of ten
        // reach 300.
        if (int(list->rows().size()) == before)
            break;
        if (ms < 0) {
            std::fprintf(stderr, "no page of members\n");
            return 1;
        }
        pages.push_back(ms);
        idle(20);
    }
    std::printf("member list, %d rows:\n", int(list->rows().size()));
    std::printf("  users_list reply to laid-out list: median %.1f ms, max %.1f ms (%d pages)\n",
                percentile(pages, 0.5), percentile(pages, 1.0), int(pages.size()));
    idle(300);
    printFrames("fling through the list", b.fling(list->scrollController(), speed, fps));
    // The first row has to be in view for the taps below.
    list->scrollController()->scrollTo(QPointF(0, 0));
    idle(300);
    std::vector<double> toggles;
    UserItem* row = list->rows().first();
    // The area is in unscaled units local to the row, so its centre is multiplied by the scale
    // factor before being mapped to the scene. It is worked out once, and all twenty taps hit the
    // same spot.
    const QRectF area = row->area(UserItem::AREA_SUB, DeviceInfo::aspectRatio);
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer t;
        t.start();
        viewTap(b.main->view(), row->mapToScene(area.center() * DeviceInfo::scaleFactor));
        toggles.push_back(t.nsecsElapsed() / 1e6);
        // Events that follow the tap are handled here, outside the timer, so they do not count
        // towards this tap or the next.
        idle(20);
    }
    std::printf("  a toggle tap to its row drawn again: median %.2f ms, max %.2f ms\n",
                percentile(toggles, 0.5), percentile(toggles, 1.0));
    std::printf("  rows on screen: %d of %d; memory %.0f MB\n", list->keeper()->onScreenCount(),
                int(list->rows().size()), rssMegabytes());

    // The profile.
    std::vector<double> profiles;
    for (int i = 0; i <= openings; ++i) {
        b.go({{QStringLiteral("page"), Const::PAGE_MAIN}});
        idle(30);
        qint64 laidOut = 0;
        b.go({{QStringLiteral("page"), Const::PAGE_USER}, {QStringLiteral("id"), 7}});
        UserPage* profile = b.page<UserPage>();
        QObject::connect(profile, &UserPage::laidOut, profile, [&] {
            // Layouts made before the reply has arrived are ignored; counting one would give a
            // time that starts after it ends.
            if (!laidOut && profile->hasReply())
                laidOut = b.clock.nsecsElapsed();
        });
        if (!waitFor([&] { return laidOut != 0; })) {
            std::fprintf(stderr, "no profile\n");
            return 1;
        }
        // As with the news, round 0 is a warm-up, so the median rests on exactly the requested
        // number of openings.
        if (i > 0)
            profiles.push_back((laidOut - b.replyLeft) / 1e6);
    }
    std::printf("profile: user_info reply to laid-out page: median %.1f ms (p90 %.1f, %d "
                "openings)\n",
                percentile(profiles, 0.5), percentile(profiles, 0.9), int(profiles.size()));
    return 0;
}
