// The question page of the real client at 720 x 1280 screen points (scale factor 1) over the
// demo site's long thread (1,000 answers and comments, a third of them nested, chains 50
// levels deep, photos and smiles in many). The thread's get_one_q reply is fetched once from
// a fresh demo site, then served by a scripted service on loopback together with the
// thread's avatars and photos (fetched from the site beforehand), so that the figures are the
// client's alone.
//
// Figures (medians of repeated openings, p90 and max beside them):
// - from the reply leaving the service to the first screen shown: the reply read, the rows
//   made and measured, the question block and the rows in the window rendered and stacked;
// - the longest stall of the interface thread from then until every row near the window
//   has its copies (the keeper's work one copy a turn), measured as the longest gap between
//   two turns of the event loop;
// - the memory the process holds (VmRSS) with the thread open;
// - the frame times while the list scrolls through the whole thread and back at fling speed,
//   as bench_feed measures them.
// Then it runs bench_feed (if built beside it) with 1,000 rows and prints its summary line
// below, for the figures side by side.
//
// Usage: bench_question [openings=10] [speed=4000 screen points/s] [fps=120]
#include "BenchStats.h"
#include "EventLoop.h"
#include "FakeService.h"
#include "SignedInClient.h"
#include "SiteProcess.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "question/QuestionPage.h"
#include "question/ThreadBlock.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUrlQuery>
#include <cstdio>
#include <functional>

namespace {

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

// The thread's reply as the site gives it to the demo member's device.
QByteArray fetchThread(const SiteProcess& site, qint64& id) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench"));
    db.setDatabaseName(site.dataDir() + QStringLiteral("/site.sqlite"));
    if (!db.open())
        return {};
    {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT value FROM site_meta WHERE key = 'demo.thread'")) &&
            q.next())
            id = q.value(0).toLongLong();
    }
    db.close();
    QUrl url(site.baseUrl() + QStringLiteral("mobile/api_") + AppInfo::VERSION +
             QStringLiteral(".php"));
    QUrlQuery query;
    for (const auto& [k, v] : QList<QPair<QString, QString>>{{"method", "get_one_q"},
                                                             {"id", QString::number(id)},
                                                             {"my_id", "0"},
                                                             {"lang", "ru"},
                                                             {"imei", "bench-device"},
                                                             {"mobile", "1"}})
        query.addQueryItem(k, v);
    url.setQuery(query);
    QNetworkAccessManager net;
    QNetworkReply* reply = net.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// Every picture the thread names (avatars, photos), as paths on the site.
QStringList picturePaths(const QByteArray& thread) {
    QStringList out;
    std::vector<QJsonValue> todo{QJsonDocument::fromJson(thread).object()};
    while (!todo.empty()) {
        const QJsonValue v = todo.back();
        todo.pop_back();
        if (v.isArray()) {
            for (const QJsonValue& e : v.toArray())
                todo.push_back(e);
        } else if (v.isObject()) {
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it) {
                if ((it.key() == QLatin1String("ava") && it.value().isString()) ||
                    (it.key() == QLatin1String("photo") && it.value().isArray())) {
                    const QJsonArray list =
                        it.value().isArray() ? it.value().toArray() : QJsonArray{it.value()};
                    for (const QJsonValue& p : list) {
                        QString path = p.toString();
                        if (path.isEmpty() || path.startsWith(QLatin1String("http")))
                            continue;
                        if (!path.startsWith(QLatin1Char('/')))
                            path.prepend(QLatin1Char('/'));
                        if (!out.contains(path))
                            out << path;
                    }
                } else {
                    todo.push_back(it.value());
                }
            }
        }
    }
    return out;
}

QHash<QString, QByteArray> fetchPictures(const SiteProcess& site, const QStringList& paths) {
    QHash<QString, QByteArray> out;
    QNetworkAccessManager net;
    for (const QString& path : paths) {
        QNetworkReply* reply = net.get(QNetworkRequest(QUrl(site.baseUrl() + path.mid(1))));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        out.insert(path, reply->readAll());
        reply->deleteLater();
    }
    return out;
}

struct Opening {
    double firstScreenMs = 0;
    double longestStallMs = 0;
    double settleMs = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int openings = argc > 1 ? qMax(1, atoi(argv[1])) : 10;
    const double speed = argc > 2 ? atof(argv[2]) : 4000;
    const double fps = argc > 3 ? atof(argv[3]) : 120;
    if (qEnvironmentVariableIsEmpty("VOPRAMO_SITE_BIN"))
        qputenv("VOPRAMO_SITE_BIN", VOPRAMO_SITE_BIN_PATH);
    Fonts::install();

    qint64 id = 0;
    QByteArray thread;
    QHash<QString, QByteArray> pictures;
    {
        SiteProcess site;
        if (!site.start()) {
            std::fprintf(stderr, "site: %s\n", qPrintable(site.error()));
            return 1;
        }
        thread = fetchThread(site, id);
        pictures = fetchPictures(site, picturePaths(thread));
    }
    if (thread.isEmpty() || id <= 0) {
        std::fprintf(stderr, "no thread from the site\n");
        return 1;
    }

    SignedInClient client;
    QElapsedTimer clock;
    clock.start();
    qint64 replyLeft = 0;
    client.setScript([&](const FakeService::Request& r) {
        if (r.method() == QLatin1String("get_one_q")) {
            replyLeft = clock.nsecsElapsed();
            return FakeService::json(thread);
        }
        if (pictures.contains(r.path))
            return FakeService::Reaction(FakeService::Action::Respond, pictures.value(r.path),
                                         "image/png");
        return FakeService::json(FakeService::echo(r));
    });
    if (!client.start(QSize(720, 1280))) {
        std::fprintf(stderr, "the client did not start\n");
        return 1;
    }
    Main* main = client.main();
    auto page = [main] { return qobject_cast<QuestionPage*>(main->pages()->currentPage()); };
    const double rssBefore = statusMegabytes("VmRSS:");

    std::vector<double> first, stall, settle;
    int rows = 0;
    for (int i = 0; i < openings; ++i) {
        replyLeft = 0;
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE,
                     {{QStringLiteral("page"), Const::PAGE_QUESTION}, {QStringLiteral("id"), id}}));
        // The page this one replaced goes now, as the application's own event loop would
        // delete it (processEvents alone leaves deferred deletions for an outer loop).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qint64 shownAt = 0;
        QuestionPage* p = page();
        QObject::connect(p, &QuestionPage::laidOut, p, [&] {
            if (!shownAt)
                shownAt = clock.nsecsElapsed();
        });
        if (!waitFor([&] { return shownAt != 0; }, 30000) || replyLeft == 0) {
            std::fprintf(stderr, "opening %d: no first screen\n", i);
            return 1;
        }
        // The turns of the event loop until the keeper has made every copy near the window.
        double longest = 0;
        qint64 last = clock.nsecsElapsed();
        const qint64 from = last;
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, (now - last) / 1e6);
            last = now;
        });
        beat.start();
        waitFor([&] { return p->keeper()->isSettled(); }, 30000);
        const double settledMs = (clock.nsecsElapsed() - from) / 1e6;
        idle(200);
        beat.stop();
        first.push_back((shownAt - replyLeft) / 1e6);
        stall.push_back(longest);
        settle.push_back(settledMs);
        rows = int(p->rows().size());
    }
    // The pictures of the first screen come in.
    idle(1500);
    std::printf("thread of %d rows at 720x1280 with %d distinct pictures, %d openings\n", rows,
                int(pictures.size()), openings);
    std::printf("get_one_q reply to first screen: median %.1f ms (p90 %.1f, max %.1f)\n",
                percentile(first, 0.5), percentile(first, 0.9), percentile(first, 1.0));
    std::printf("longest stall while the rest is built: median %.1f ms (p90 %.1f, max %.1f); "
                "near rows settled after %.1f ms (median)\n",
                percentile(stall, 0.5), percentile(stall, 0.9), percentile(stall, 1.0),
                percentile(settle, 0.5));
    std::printf("memory (VmRSS) with the thread open: %.0f MB (%.0f MB before the first "
                "opening; peak VmHWM %.0f MB)\n",
                statusMegabytes("VmRSS:"), rssBefore, statusMegabytes("VmHWM:"));

    // A fling through the thread and back.
    QuestionPage* p = page();
    ScrollController* c = p->scrollController();
    const QRectF range = c->contentRect();
    const double top = range.top();
    const double bottom = range.bottom() - c->viewportSize().height();
    const double step = speed / fps;
    std::vector<double> frames;
    int blank = 0;
    c->scrollTo(QPointF(0, top));
    idle(100);
    for (int pass = 0; pass < 2; ++pass) {
        double pos = pass == 0 ? top : bottom;
        while (pass == 0 ? pos < bottom : pos > top) {
            pos = pass == 0 ? std::min(bottom, pos + step) : std::max(top, pos - step);
            QElapsedTimer t;
            t.start();
            c->scrollTo(QPointF(0, pos));
            emit c->positionChanged(c->position());
            QCoreApplication::processEvents();
            frames.push_back(t.nsecsElapsed() / 1e6);
            // A frame where a row reaching into the window is not there with its copy.
            const double top = p->content()->mapFromItem(p, QPointF(0, 0)).y();
            const auto [first, last] = p->keeper()->rowsIn(top, top + c->viewportSize().height());
            for (int i = first; i < last; ++i) {
                const BasicUIElement* row = p->keeper()->rows().at(i);
                if (!p->keeper()->isOnScreen(row) ||
                    row->bitmap(DeviceInfo::aspectRatio).isNull()) {
                    ++blank;
                    break;
                }
            }
        }
    }
    std::printf("fling at %.0f points/s, %.0f frames/s through %.0f points and back: %zu frames, "
                "median %.2f ms, p99 %.2f ms, max %.2f ms, %d with a blank row; VmRSS after %.0f "
                "MB\n",
                speed, fps, bottom - top, frames.size(), percentile(frames, 0.5),
                percentile(frames, 0.99), percentile(frames, 1.0), blank,
                statusMegabytes("VmRSS:"));
    std::printf("summary: rows=%d first_screen_ms=%.1f stall_ms=%.1f rss_mb=%.0f p50_ms=%.3f "
                "p99_ms=%.3f blank_frames=%d\n",
                rows, percentile(first, 0.5), percentile(stall, 0.5), statusMegabytes("VmRSS:"),
                percentile(frames, 0.5), percentile(frames, 0.99), blank);
    std::fflush(stdout);
    client.stop();

    // The feed's figures beside them.
    const QString feedBench =
        QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_feed"))
            .absoluteFilePath();
    if (QFileInfo::exists(feedBench)) {
        QProcess feed;
        feed.start(feedBench, {QStringLiteral("5"), QString::number(speed), QString::number(fps),
                               QStringLiteral("1000")});
        feed.waitForFinished(300000);
        for (const QByteArray& line : feed.readAllStandardOutput().split('\n')) {
            if (line.startsWith("get_q reply") || line.startsWith("1000 rows") ||
                line.startsWith("summary"))
                std::printf("feed: %s\n", line.constData());
        }
    }
    return 0;
}
