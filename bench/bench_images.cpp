// Device images: how long the chooser's scan takes over a storage of 20,000 files (the
// product's ImgScan, as the chooser runs it on its worker), and how many thumbnails a second
// the chooser makes (Thumbnail::load: read, decode at the needed size, cut the square, write
// the cache file, read it back) against libvips's vipsthumbnail on the same pictures, side by
// side in one run; then how many a second it shows from its cache.
//
// Usage: bench_images [vipsthumbnail=/usr/bin/vipsthumbnail] [pictures=500] [width=2000]
//                     [height=1500] [files=20000]
// bench/bench_images.sh installs vipsthumbnail (Debian's libvips-tools) and runs this.
#include "BenchStats.h"
#include "images/ImgScan.h"
#include "images/Thumbnail.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

// A photo-like picture: gradients, shapes and noise, so the encoder cannot make it trivial.
QImage photo(int w, int h, int seedBase) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor::fromHsv((seedBase * 37) % 360, 180, 200));
    g.setColorAt(1, QColor::fromHsv((seedBase * 37 + 120) % 360, 160, 230));
    p.fillRect(image.rect(), g);
    p.setBrush(QColor::fromHsv((seedBase * 71) % 360, 220, 160));
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    p.end();
    quint32 seed = quint32(seedBase) * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int n = int(seed >> 28) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255),
                           qBound(0, qBlue(c) + n, 255));
        }
    }
    return image;
}

// A storage of `files` entries as a phone has it: camera folders of pictures, a few other
// files, a hidden cache folder and an Android folder the scan must skip.
void makeTree(const QString& root, int files) {
    int made = 0;
    for (int folder = 0; made < files; ++folder) {
        QString dir = root + QStringLiteral("/DCIM/Camera%1").arg(folder);
        if (folder % 10 == 7)
            dir = root + QStringLiteral("/Android/data/app%1").arg(folder);
        else if (folder % 10 == 9)
            dir = root + QStringLiteral("/.thumbnails/%1").arg(folder);
        QDir().mkpath(dir);
        for (int i = 0; i < 100 && made < files; ++i, ++made) {
            const char* ext = i % 10 == 3 ? "txt" : (i % 10 == 5 ? "png" : "jpg");
            QFile f(QStringLiteral("%1/IMG_%2.%3").arg(dir).arg(i, 4, 10, QChar('0')).arg(ext));
            f.open(QIODevice::WriteOnly);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString vips = args.value(1, QStringLiteral("/usr/bin/vipsthumbnail"));
    const int pictures = args.value(2, QStringLiteral("500")).toInt();
    const int width = args.value(3, QStringLiteral("2000")).toInt();
    const int height = args.value(4, QStringLiteral("1500")).toInt();
    const int files = args.value(5, QStringLiteral("20000")).toInt();

    // The scan.
    {
        QTemporaryDir storage;
        makeTree(storage.path(), files);
        std::vector<double> ms;
        qsizetype listed = 0;
        for (int run = 0; run < 7; ++run) {
            QElapsedTimer t;
            t.start();
            listed = ImgScan::scan({storage.path()}).size();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("scan of %d files (%lld pictures listed): median %.1f ms, worst %.1f ms "
                    "(7 runs, on the chooser's worker; target 500 ms)\n",
                    files, (long long)listed, percentile(ms, 0.5), percentile(ms, 1.0));
    }

    // The pictures, written once for both.
    QTemporaryDir work;
    const QString in = work.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    QStringList paths;
    std::fprintf(stderr, "writing %d pictures of %d x %d...\n", pictures, width, height);
    for (int i = 0; i < pictures; ++i) {
        const QString path = QStringLiteral("%1/p%2.jpg").arg(in).arg(i, 4, 10, QChar('0'));
        // Every picture differs, but drawing 500 is slow: 8 distinct ones, re-encoded each.
        static QList<QImage> base;
        if (base.size() < 8)
            base << photo(width, height, int(base.size()));
        QImageWriter writer(path, "jpeg");
        writer.setQuality(85 + i % 8);
        writer.write(base.at(i % 8));
        paths << path;
    }

    // The product, one picture after another as the chooser loads them.
    const QString home = work.filePath(QStringLiteral("home"));
    QElapsedTimer t;
    t.start();
    int made = 0;
    for (const QString& p : qAsConst(paths))
        made += Thumbnail::load(p, home).isNull() ? 0 : 1;
    const double oursS = t.nsecsElapsed() / 1e9;
    t.restart();
    int fromCache = 0;
    for (const QString& p : qAsConst(paths))
        fromCache += Thumbnail::load(p, home).size() == QSize(200, 200) ? 1 : 0;
    const double cachedS = t.nsecsElapsed() / 1e9;

    // vipsthumbnail on the same pictures: 200 x 200, the centre cut, JPEG at quality 80.
    auto runVips = [&](const QString& out, bool oneThread) -> double {
        QDir().mkpath(out);
        QProcess vipsProc;
        if (oneThread) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
            vipsProc.setProcessEnvironment(env);
        }
        QStringList vargs = paths;
        vargs << QStringLiteral("--size") << QStringLiteral("200x200")
              << QStringLiteral("--smartcrop") << QStringLiteral("centre") << QStringLiteral("-o")
              << out + QStringLiteral("/%s.jpg[Q=80]");
        QElapsedTimer vt;
        vt.start();
        vipsProc.start(vips, vargs);
        if (!vipsProc.waitForFinished(600000) || vipsProc.exitCode() != 0) {
            std::fprintf(stderr, "vipsthumbnail failed: %s\n%s\n",
                         qPrintable(vipsProc.errorString()),
                         vipsProc.readAllStandardError().constData());
            return -1;
        }
        const double s = vt.nsecsElapsed() / 1e9;
        const int written = int(QDir(out).entryList(QDir::Files).size());
        if (written != pictures)
            std::fprintf(stderr, "vipsthumbnail wrote %d of %d\n", written, pictures);
        return s;
    };
    const double vipsS = QFileInfo::exists(vips) ? runVips(work.filePath("vips"), false) : -1;
    const double vips1S = QFileInfo::exists(vips) ? runVips(work.filePath("vips1"), true) : -1;

    const double ours = made / oursS;
    std::printf("thumbnails of %d JPEG pictures %d x %d (made %d):\n", pictures, width, height,
                made);
    std::printf("  Thumbnail::load, first showing (decode, cut, write cache): %.1f per s\n", ours);
    std::printf("  Thumbnail::load, from the cache (%d read):                %.1f per s\n",
                fromCache, fromCache / cachedS);
    if (vipsS > 0) {
        std::printf("  vipsthumbnail (its default threads):                       %.1f per s\n",
                    pictures / vipsS);
        std::printf("  vipsthumbnail (VIPS_CONCURRENCY=1):                        %.1f per s\n",
                    pictures / vips1S);
        std::printf("  ratio ours / vipsthumbnail: %.2f (default threads), %.2f (one thread); "
                    "target >= 1.0\n",
                    ours / (pictures / vipsS), ours / (pictures / vips1S));
    } else {
        std::printf("  vipsthumbnail not found at %s: run bench/bench_images.sh\n",
                    qPrintable(vips));
    }
    return 0;
}
