// Start-up time against the local site with its demo community: from starting the client
// process to its handled `first` reply, and to the laid-out first feed. Prints the medians
// of repeated runs in ms.
#include "SiteProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>

// Keeps one site process up while it launches a fresh client process for each run and watches its
// standard output for a marker text. The lambda `measure` runs one such series; both series share
// the site, the environment and the base arguments, and differ in the flag and marker. A failed
// series ends the program with code 1, so the second starts only if the first succeeded.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-empty value from the caller's environment wins over the built-in path.
    if (qEnvironmentVariableIsEmpty("VOPRAMO_SITE_BIN"))
        qputenv("VOPRAMO_SITE_BIN", VOPRAMO_SITE_BIN_PATH);
    // Text that is not a number gives 0 from `atoi`, which is raised to 1, so `times` is never
    // empty below.
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 15;

    SiteProcess site;
    if (!site.start()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(site.error()));
        return 1;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QStringList base = {QStringLiteral("--site"),      site.baseUrl(),
                              QStringLiteral("--device-id"), QStringLiteral("vopramo-demo-device"),
                              QStringLiteral("--size"),      QStringLiteral("720x1280")};
    auto measure = [&](const QString& flag, const QByteArray& marker, const char* what) {
        const QStringList args = base + QStringList{flag};
        QList<double> times;
        // Makes runs + 1 launches, 16 by default, as run 0 is not counted.
        for (int i = 0; i <= runs; ++i) {
            QProcess client;
            client.setProcessEnvironment(env);
            QElapsedTimer t;
            t.start();
            client.start(QStringLiteral(VOPRAMO_CLIENT_BIN_PATH), args);
            QByteArray out;
            bool done = false;
            // Output accumulates because a marker may arrive split over two reads. The 30 s limit
            // applies to each wait, not to the whole run.
            while (!done && client.waitForReadyRead(30000)) {
                out += client.readAllStandardOutput();
                done = out.contains(marker);
            }
            // Read before waiting for the exit, so shutdown time is left out.
            const double ms = t.nsecsElapsed() / 1e6;
            client.waitForFinished(10000);
            if (!done) {
                std::fprintf(stderr, "run %d: no \"%s\"\n%s\n", i, marker.constData(),
                             client.readAllStandardError().constData());
                return false;
            }
            if (i > 0) // the first run warms the caches
                times << ms;
        }
        std::sort(times.begin(), times.end());
        // With 15 times this is index 7, the middle one; an even count takes the upper of the
        // middle two.
        const double median = times.at(times.size() / 2);
        std::printf("startup to %s: median %.1f ms (min %.1f, max %.1f, %d runs)\n", what, median,
                    times.first(), times.last(), int(times.size()));
        return true;
    };
    if (!measure(QStringLiteral("--exit-after-first"), "first handled", "handled first reply"))
        return 1;
    if (!measure(QStringLiteral("--exit-after-feed"), "feed laid out", "laid-out first feed"))
        return 1;
    return 0;
}
