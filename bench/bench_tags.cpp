// The tag browser of the real client at 720 x 1280 screen points (scale factor 1), signed in
// against a scripted service on loopback that answers `tag` with N tag records at once (no
// letter mode): texts of one to three words in Latin and Cyrillic letters, so that one letter
// holds thousands of them; and a second community whose N tags each begin with a character of
// their own (CJK), so that strip 1 holds N letters.
//
// Figures, for each N:
// - from the reply leaving the service to the page laid out (records read, indexes built,
//   strip 1 made, the prompt shown), median of repeated openings;
// - a tap on the largest letter through the window to the page laid out with its rows;
// - frame times while that letter's list scrolls through at fling speed and back: the
//   position change, the rows handed over to the records coming into view, and the view
//   painting into its offscreen backing store;
// - rows and letter buttons that exist at the end, and the memory the process holds (VmRSS);
// - in the CJK community: the same opening, and frame times while strip 1 scrolls through
//   all N letters.
//
// Usage: bench_tags [openings=10] [speed=4000 screen points/s] [fps=120]
#include "BenchStats.h"
#include "EventLoop.h"
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "tags/LetterStrip.h"
#include "tags/Tag.h"
#include "tags/TagRow.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/ScrollController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QStringList kWords = {
    QStringLiteral("kitchen"),  QStringLiteral("кухня"),    QStringLiteral("keyboard"),
    QStringLiteral("картошка"), QStringLiteral("kayak"),    QStringLiteral("книги"),
    QStringLiteral("kettle"),   QStringLiteral("котики"),   QStringLiteral("knitting"),
    QStringLiteral("garden"),   QStringLiteral("история"),  QStringLiteral("travel"),
    QStringLiteral("music"),    QStringLiteral("погода"),   QStringLiteral("science"),
    QStringLiteral("Berlin"),   QStringLiteral("здоровье"), QStringLiteral("tea"),
};

// The n-th tag of a community of mostly Latin and Cyrillic words; about a third begin with k
// or к.
QJsonObject record(int n) {
    const QString first = kWords.at(n % kWords.size());
    QString text = first;
    if (n % 3)
        text += u' ' + kWords.at((n / 7) % kWords.size());
    text += u' ' + QString::number(n);
    return QJsonObject{{"id", n + 1}, {"text", text}, {"cnt", n % 97}, {"sub", n % 11 == 0}};
}

// The n-th tag of a community whose tags each begin with a character of their own.
QJsonObject cjkRecord(int n) {
    const QChar first(char16_t(0x4E00 + n));
    return QJsonObject{{"id", n + 1},
                       {"text", QString(first) + QStringLiteral("学习 %1").arg(n)},
                       {"cnt", n % 31},
                       {"sub", 0}};
}

QByteArray reply(int n, bool cjk) {
    QJsonArray list;
    for (int i = 0; i < n; ++i)
        list.append(cjk ? cjkRecord(i) : record(i));
    return QJsonDocument(QJsonObject{{"method", "tag"}, {"tag", list}})
        .toJson(QJsonDocument::Compact);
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

struct Bench {
    SignedInClient client;
    Main* main = nullptr;
    QElapsedTimer clock;
    qint64 replyLeft = 0;
    QByteArray body;

    Tag* page() const { return qobject_cast<Tag*>(main->pages()->currentPage()); }

    // Opens the browser and returns the milliseconds from the reply to the first layout.
    double open() {
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_TAG}}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Tag* tags = page();
        qint64 laidOut = 0;
        QObject::connect(tags, &Tag::laidOut, tags, [&] {
            if (!laidOut && tags->isLoaded())
                laidOut = clock.nsecsElapsed();
        });
        if (!waitFor([&] { return laidOut != 0; }))
            return -1;
        return (laidOut - replyLeft) / 1e6;
    }
    // Frame times of moving `c` from its start to its end along one axis and back.
    std::vector<double> fling(ScrollController* c, bool vertical, double speed, double fps) {
        std::vector<double> frames;
        const QRectF range = c->contentRect();
        const QSizeF vp = c->viewportSize();
        const double start = vertical ? range.top() : range.left();
        const double end = vertical ? range.bottom() - vp.height() : range.right() - vp.width();
        const double step = speed / fps;
        auto at = [&](double p) { return vertical ? QPointF(0, p) : QPointF(p, 0); };
        c->scrollTo(at(start));
        idle(50);
        for (int pass = 0; pass < 2; ++pass) {
            double pos = pass == 0 ? start : end;
            while (pass == 0 ? pos < end : pos > start) {
                pos = pass == 0 ? std::min(end, pos + step) : std::max(start, pos - step);
                QElapsedTimer t;
                t.start();
                c->scrollTo(at(pos));
                emit c->positionChanged(c->position());
                QCoreApplication::processEvents();
                frames.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        return frames;
    }
    int items(const char* className) const {
        int n = 0;
        for (QGraphicsItem* item : main->scene()->items()) {
            if (QGraphicsObject* o = item->toGraphicsObject())
                n += o->inherits(className) ? 1 : 0;
        }
        return n;
    }
    int letterButtons() const {
        int n = 0;
        for (QGraphicsItem* item : main->scene()->items()) {
            auto* part = qobject_cast<ArtPart*>(item->toGraphicsObject());
            n += part && part->drawingName() == QLatin1String("letterBtn") &&
                         !part->parentItem()->toGraphicsObject()->inherits("ArtPart")
                     ? 1
                     : 0;
        }
        return n;
    }
};

void printFrames(const char* what, const std::vector<double>& frames) {
    std::printf("  %s: %zu frames, median %.2f ms, p99 %.2f ms, max %.2f ms\n", what, frames.size(),
                percentile(frames, 0.5), percentile(frames, 0.99), percentile(frames, 1.0));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int openings = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const double speed = argc > 2 ? std::max(1.0, atof(argv[2])) : 4000;
    const double fps = argc > 3 ? std::max(1.0, atof(argv[3])) : 120;

    Fonts::install();
    Bench b;
    b.clock.start();
    b.client.setScript([&](const FakeService::Request& r) {
        if (r.method() == QLatin1String("tag")) {
            b.replyLeft = b.clock.nsecsElapsed();
            return FakeService::json(b.body);
        }
        return FakeService::json(FakeService::echo(r));
    });
    if (!b.client.start(QSize(720, 1280),
                        SignedInClient::withWordIds(SignedInClient::linkedFirst()))) {
        std::fprintf(stderr, "the client did not start\n");
        return 1;
    }
    b.main = b.client.main();
    idle(300);

    for (const int n : {1000, 5000, 20000}) {
        b.body = reply(n, false);
        std::vector<double> opened;
        for (int i = 0; i <= openings; ++i) {
            const double ms = b.open();
            if (ms < 0) {
                std::fprintf(stderr, "%d tags: no layout\n", n);
                return 1;
            }
            if (i > 0)
                opened.push_back(ms);
            idle(50);
        }
        Tag* tags = b.page();
        std::printf("%d tags (%.1f MB of reply), %d letters:\n", n, b.body.size() / 1048576.0,
                    int(tags->strip1()->keys().size()));
        std::printf("  tag reply to laid-out page: median %.1f ms (p90 %.1f, min %.1f, %d "
                    "openings)\n",
                    percentile(opened, 0.5), percentile(opened, 0.9), percentile(opened, 0),
                    int(opened.size()));

        // The letter with the most tags, tapped through the window.
        LetterStrip* strip = tags->strip1();
        int best = 0;
        for (int i = 0; i < strip->keys().size(); ++i) {
            if (tags->index().letters1().value(strip->keys().at(i)).size() >
                tags->index().letters1().value(strip->keys().at(best)).size())
                best = i;
        }
        strip->scrollTo(0);
        idle(500); // the first layout's slide
        strip->scrollTo(best * (strip->buttonSize().width() + LetterStrip::GAP));
        ArtPart* button = strip->buttonOf(best);
        if (!button) {
            std::fprintf(stderr, "no button for the letter\n");
            return 1;
        }
        qint64 laidOut = 0;
        QObject::connect(tags, &Tag::laidOut, tags, [&] {
            if (!laidOut)
                laidOut = b.clock.nsecsElapsed();
        });
        const qint64 tapped = b.clock.nsecsElapsed();
        viewTap(b.main->view(), button->mapToScene(button->contentRect().center()));
        if (!waitFor([&] { return laidOut != 0; })) {
            std::fprintf(stderr, "the letter did not lay out\n");
            return 1;
        }
        QObject::disconnect(tags, &Tag::laidOut, tags, nullptr);
        std::printf("  tap on %s (%d tags) to laid-out list: %.1f ms\n",
                    qPrintable(strip->keys().at(best)), int(tags->shown().size()),
                    (laidOut - tapped) / 1e6);
        idle(100);
        printFrames("fling through the letter's list and back",
                    b.fling(tags->scrollController(), true, speed, fps));
        std::printf("  rows in the scene: %d, letter buttons: %d; VmRSS %.0f MB\n",
                    b.items("TagRow"), b.letterButtons(), rssMegabytes());
    }

    for (const int n : {1000, 5000}) {
        b.body = reply(n, true);
        std::vector<double> opened;
        for (int i = 0; i <= openings; ++i) {
            const double ms = b.open();
            if (ms < 0) {
                std::fprintf(stderr, "%d letters: no layout\n", n);
                return 1;
            }
            if (i > 0)
                opened.push_back(ms);
            idle(50);
        }
        Tag* tags = b.page();
        idle(500);
        std::printf("%d tags of %d letters:\n", n, int(tags->strip1()->keys().size()));
        std::printf("  tag reply to laid-out page: median %.1f ms (p90 %.1f, min %.1f)\n",
                    percentile(opened, 0.5), percentile(opened, 0.9), percentile(opened, 0));
        printFrames("fling along strip 1 and back",
                    b.fling(tags->strip1()->scroll(), false, speed, fps));
        std::printf("  letter buttons in the scene: %d; VmRSS %.0f MB\n", b.letterButtons(),
                    rssMegabytes());
    }
    return 0;
}
