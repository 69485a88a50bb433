// The site's side of the big demo thread (1,000 answers and comments, chains 50 deep): the
// get_one_q reply over HTTP, its size, the question's web page, and the first seeding of a
// data folder with the whole demo community. Prints medians over repeated runs.
#include "../tests/site/SiteTestKit.h"
#include "BenchStats.h"

#include "Database.h"
#include "DemoThread.h"
#include "ServiceContext.h"
#include "SiteServer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace SiteTestKit;

// Takes an optional run count as its argument. A site that cannot start, or one status other than
// 200, ends the program with 1 before the medians are printed, so they never rest on a partial set
// of runs.
int main(int argc, char** argv) {
    // A platform chosen by the caller is kept; otherwise offscreen lets the application start on a
    // machine without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // atoi gives 0 for text that is no number, and qMax raises that and negative counts to 1, so
    // the samples are never empty.
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 30;

    QTemporaryDir dir;
    QElapsedTimer seeding;
    seeding.start();
    SiteServer server(dir.path());
    // Taken before listen(), so the figure holds the work of the constructor alone.
    const double seedMs = seeding.nsecsElapsed() / 1e6;
    if (!server.isReady() || !server.listen()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const qint64 q = server.context().database().meta(DemoThread::metaKey()).toLongLong();
    const QUrl base = server.baseUrl();
    const Params params =
        envelope("get_one_q", demoDevice, "1") + Params{{"id", QString::number(q)}};

    std::vector<double> reply;
    std::vector<double> page;
    qsizetype replyBytes = 0;
    qsizetype pageBytes = 0;
    // One pass more than asked for: 30 runs make 31 passes and leave 30 samples of each kind.
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer t;
        t.start();
        const HttpResult r = httpGet(serviceUrl(base, params));
        const double ms = t.nsecsElapsed() / 1e6;
        // Restarted so that the page's time does not include the reply before it.
        t.restart();
        const HttpResult html = httpGet(base.resolved(QUrl("q/" + QString::number(q))));
        const double pageMs = t.nsecsElapsed() / 1e6;
        if (r.status != 200 || html.status != 200) {
            std::fprintf(stderr, "run %d: status %d / %d\n", i, r.status, html.status);
            return 1;
        }
        // Overwritten on each pass, so the sizes printed are those of the last one.
        replyBytes = r.body.size();
        pageBytes = html.body.size();
        if (i > 0) { // the first run warms the caches
            reply.push_back(ms);
            page.push_back(pageMs);
        }
    }
    std::printf("seeding a new data folder (demo community, big thread included): %.0f ms\n",
                seedMs);
    std::printf("get_one_q of the big thread (%d rows): median %.1f ms, p90 %.1f ms, %lld KB\n",
                DemoThread::ROWS, percentile(reply, 0.5), percentile(reply, 0.9),
                qlonglong(replyBytes / 1024));
    std::printf("its web page: median %.1f ms, p90 %.1f ms, %lld KB (%d runs each)\n",
                percentile(page, 0.5), percentile(page, 0.9), qlonglong(pageBytes / 1024), runs);
    return 0;
}
