#include "images/Thumbnail.h"
#include "platform/RegularFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// A picture of w x h with a band of `edge` pixels in red at both ends of its longer side (top
// and bottom when it is taller than wide, left and right otherwise) and green between.
QImage banded(int w, int h, int edge) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter p(&image);
    if (h > w) {
        p.fillRect(0, 0, w, edge, Qt::red);
        p.fillRect(0, h - edge, w, edge, Qt::red);
    } else {
        p.fillRect(0, 0, edge, h, Qt::red);
        p.fillRect(w - edge, 0, edge, h, Qt::red);
    }
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool isGreen(QRgb c) {
    return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60;
}

bool isRed(QRgb c) {
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

// A well-formed PNG head that claims a vast picture over a few bytes of pixels.
QByteArray pngClaiming(quint32 width, quint32 height) {
    QImage small(4, 4, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QByteArray png = encoded(small, "png");
    // IHDR's width and height follow the signature (8), the chunk length (4) and type (4).
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = char((width >> (24 - 8 * i)) & 0xFF);
        png[20 + i] = char((height >> (24 - 8 * i)) & 0xFF);
    }
    return png;
}

} // namespace

Q_DECLARE_METATYPE(RegularFile::Result)

// The chooser's thumbnails: their square, the cache files and their paths, pictures that are
// no pictures, and files that must never be read.
class TestThumbnail : public QObject {
    Q_OBJECT

private slots:
    void geometry_data() {
        QTest::addColumn<QImage>("picture");
        // 400 x 800 is scaled to 200 x 400 and 100 rows go at the top and the bottom: exactly
        // the 200-row red bands of the picture.
        QTest::newRow("400 by 800") << banded(400, 800, 200);
        // 100 x 50 is enlarged to 400 x 200 and its middle 200 x 200 kept: the 25-pixel bands
        // are what goes.
        QTest::newRow("100 by 50") << banded(100, 50, 25);
        QTest::newRow("wide photo") << banded(4000, 3000, 500);
        QTest::newRow("already square") << banded(200, 200, 0);
        QTest::newRow("tiny") << banded(3, 3, 0);
    }
    void geometry() {
        QFETCH(QImage, picture);
        const QImage thumb = Thumbnail::fromPicture(picture);
        QCOMPARE(thumb.size(), QSize(200, 200));
        // Inside by two pixels, where smoothing cannot reach from the cut edge.
        for (const QPoint& p : {QPoint(2, 2), QPoint(197, 2), QPoint(2, 197), QPoint(197, 197),
                                QPoint(100, 100), QPoint(100, 2), QPoint(2, 100)})
            QVERIFY2(isGreen(thumb.pixel(p)), qPrintable(QStringLiteral("at %1,%2: %3")
                                                             .arg(p.x())
                                                             .arg(p.y())
                                                             .arg(thumb.pixel(p), 0, 16)));
    }

    void cachePath_data() {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("cache");
        const QString t = QStringLiteral("/home/anna/.vpm/.thumbnails/");
        QTest::newRow("below the user's directory") << "/home/anna/DCIM/Camera/a.png"
                                                    << "jpg" << t + "DCIM/Camera/a.jpg";
        QTest::newRow("a.jpg shares it") << "/home/anna/DCIM/Camera/a.jpg"
                                         << "jpg" << t + "DCIM/Camera/a.jpg";
        QTest::newRow("elsewhere keeps its whole path") << "/media/card/b.JPEG"
                                                        << "jpg" << t + "media/card/b.jpg";
        QTest::newRow("only a whole folder name is the user's") << "/home/anna2/c.gif"
                                                                << "jpg" << t + "home/anna2/c.jpg";
        QTest::newRow("the text after the last dot") << "/home/anna/x.y.z.png"
                                                     << "jpg" << t + "x.y.z.jpg";
        QTest::newRow("png cache") << "/home/anna/d.jpg"
                                   << "png" << t + "d.png";
    }
    void cachePath() {
        QFETCH(QString, picture);
        QFETCH(QString, ext);
        QFETCH(QString, cache);
        QCOMPARE(Thumbnail::cachePath(picture, QStringLiteral("/home/anna"), ext), cache);
        QCOMPARE(Thumbnail::cachePath(picture, QStringLiteral("/home/anna/"), ext), cache);
    }

    // Made once, from the first picture shown, kept as JPEG, and never made again.
    void cacheIsSharedAndKept() {
        QTemporaryDir home;
        QImage red(300, 300, QImage::Format_RGB32);
        red.fill(Qt::red);
        QImage green = red;
        green.fill(Qt::green);
        const QString png = home.filePath("DCIM/a.png");
        const QString jpg = home.filePath("DCIM/a.jpg");
        QVERIFY(writeFile(png, encoded(red, "png")));
        QVERIFY(writeFile(jpg, encoded(green, "jpeg")));
        const QString cache = home.filePath(".vpm/.thumbnails/DCIM/a.jpg");
        QVERIFY(!QFile::exists(cache));

        const QImage first = Thumbnail::load(png, home.path());
        QCOMPARE(first.size(), QSize(200, 200));
        QVERIFY(isRed(first.pixel(100, 100)));
        QFile file(cache);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(3).startsWith("\xFF\xD8\xFF"));
        file.close();
        const QDateTime written = QFileInfo(cache).lastModified();

        // The other picture of the name shows the thumbnail the first one made.
        QVERIFY(isRed(Thumbnail::load(jpg, home.path()).pixel(100, 100)));
        // An edited picture still shows its old thumbnail.
        QVERIFY(writeFile(png, encoded(green, "png")));
        QVERIFY(isRed(Thumbnail::load(png, home.path()).pixel(100, 100)));
        QCOMPARE(QFileInfo(cache).lastModified(), written);
    }

    // Files that are no picture we take, or that must not be read at all: nothing comes of
    // them, nothing hangs, and no cache file is left behind.
    void badPictures_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text named .jpg") << "text";
        QTest::newRow("svg named .png") << "svg";
        QTest::newRow("html named .gif") << "html";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("jpeg head, no picture") << "jpeghead";
        QTest::newRow("claims 100000 by 100000") << "vast";
        QTest::newRow("larger than the cap") << "huge";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to a picture") << "link";
    }
    void badPictures() {
        QFETCH(QString, kind);
        QTemporaryDir home;
        const QString path = home.filePath(QStringLiteral("bad.jpg"));
        QImage good(50, 50, QImage::Format_RGB32);
        good.fill(Qt::blue);
        if (kind == "text")
            QVERIFY(writeFile(path, "just some words"));
        else if (kind == "svg")
            QVERIFY(writeFile(path, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                                    "height=\"10\"><image href=\"file:///etc/passwd\"/></svg>"));
        else if (kind == "html")
            QVERIFY(writeFile(path, "<html><body>GIF89a</body></html>"));
        else if (kind == "empty")
            QVERIFY(writeFile(path, {}));
        else if (kind == "jpeghead")
            QVERIFY(writeFile(path, QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(300, '\0')));
        else if (kind == "vast")
            QVERIFY(writeFile(path, pngClaiming(100000, 100000)));
        else if (kind == "huge") {
            QVERIFY(writeFile(path, encoded(good, "png")));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite) && f.resize(Thumbnail::MAX_FILE_BYTES + 1));
        } else if (kind == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        else if (kind == "link") {
            QVERIFY(writeFile(home.filePath("real.png"), encoded(good, "png")));
            QVERIFY(QFile::link(home.filePath("real.png"), path));
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY(Thumbnail::load(path, home.path()).isNull());
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(!QFile::exists(home.filePath(".vpm/.thumbnails/bad.jpg")));
    }

    // A truncated photo is decoded as far as it goes or not at all; either way it does not
    // take the process down and gives a square or nothing.
    void truncatedPicture() {
        QTemporaryDir home;
        QImage photo(640, 480, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        const QByteArray bytes = encoded(photo, "jpeg");
        const QString path = home.filePath("cut.jpg");
        QVERIFY(writeFile(path, bytes.left(bytes.size() / 3)));
        const QImage thumb = Thumbnail::load(path, home.path());
        QVERIFY(thumb.isNull() || thumb.size() == QSize(200, 200));
    }

    void regularFileOnly_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<RegularFile::Result>("result");
        QTest::newRow("regular file") << "file" << RegularFile::Result::Ok;
        QTest::newRow("at the cap") << "cap" << RegularFile::Result::Ok;
        QTest::newRow("one byte over the cap") << "over" << RegularFile::Result::TooLarge;
        QTest::newRow("symbolic link") << "link" << RegularFile::Result::NotRegular;
        QTest::newRow("link in the folder path") << "dirlink" << RegularFile::Result::Ok;
        QTest::newRow("FIFO") << "fifo" << RegularFile::Result::NotRegular;
        QTest::newRow("folder") << "dir" << RegularFile::Result::NotRegular;
        QTest::newRow("device") << "/dev/zero" << RegularFile::Result::NotRegular;
        QTest::newRow("missing") << "missing" << RegularFile::Result::Missing;
    }
    void regularFileOnly() {
        QFETCH(QString, kind);
        QFETCH(RegularFile::Result, result);
        QTemporaryDir dir;
        const QByteArray content(100, 'p');
        QVERIFY(writeFile(dir.filePath("real.jpg"), content));
        QString path = dir.filePath("x.jpg");
        qint64 cap = 1000;
        if (kind == "file")
            QVERIFY(writeFile(path, content));
        else if (kind == "cap" || kind == "over") {
            cap = content.size() - (kind == "over" ? 1 : 0);
            QVERIFY(writeFile(path, content));
        } else if (kind == "link")
            QVERIFY(QFile::link(dir.filePath("real.jpg"), path));
        else if (kind == "dirlink") {
            // Only the file itself is held to it; a linked folder (/sdcard is one) is fine.
            QVERIFY(QFile::link(dir.path(), dir.filePath("via")));
            path = dir.filePath("via/real.jpg");
        } else if (kind == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        else if (kind == "dir")
            QVERIFY(QDir().mkpath(path));
        else if (kind.startsWith('/'))
            path = kind;
        QByteArray bytes("left over");
        QCOMPARE(RegularFile::read(path, cap, &bytes), result);
        QCOMPARE(bytes, result == RegularFile::Result::Ok ? content : QByteArray());
    }
};

QTEST_MAIN(TestThumbnail)
#include "tst_thumbnail.moc"
