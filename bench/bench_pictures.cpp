// Remote pictures and the tint: how long RasterDecoder takes for a large photo decoded whole
// and decoded at an avatar's size (what ImgLoader asks for a 100 by 100 slot), with the memory
// each result holds; and how long one frame of a field with the red pulse takes to render.
//
// Usage: bench_pictures [runs=20] [width=3000] [height=2000]
#include "BenchStats.h"
#include "ui/Effects.h"
#include "ui/RasterDecoder.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QGraphicsObject>
#include <QGraphicsScene>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <cstdio>
#include <vector>

namespace {

// A photo-like picture: gradients and noise, so encoders cannot make it trivially small.
QImage photo(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0x1893BF));
    g.setColorAt(0.5, QColor(0xF5A623));
    g.setColorAt(1, QColor(0x3DAA5C));
    p.fillRect(image.rect(), g);
    p.end();
    quint32 seed = 12345;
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

QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 80);
    return bytes;
}

class Field : public QGraphicsObject {
public:
    QRectF boundingRect() const override { return {0, 0, 257, 117}; }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        p->fillRect(boundingRect(), Qt::white);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 20;
    const int w = argc > 2 ? atoi(argv[2]) : 3000;
    const int h = argc > 3 ? atoi(argv[3]) : 2000;
    const QImage source = photo(w, h);
    std::printf("picture %d x %d, %d runs each, median ms\n", w, h, runs);
    // A 100 by 100 slot: the longer side gets 100 device pixels.
    const double avatar = 100.0 / qMax(w, h);
    for (const char* format : {"JPEG", "PNG"}) {
        const QByteArray bytes = encode(source, format);
        for (const double pixels : {1.0, avatar}) {
            std::vector<double> ms;
            QImage out;
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer t;
                t.start();
                out = RasterDecoder::decode(bytes, [pixels](const QSize&) { return pixels; });
                ms.push_back(t.nsecsElapsed() / 1e6);
            }
            std::printf("%-4s %7.1f KB  %-8s -> %4d x %-4d %8.1f KB decoded  %7.2f ms\n", format,
                        bytes.size() / 1024.0, pixels < 1 ? "avatar" : "whole", out.width(),
                        out.height(), out.sizeInBytes() / 1024.0, percentile(ms, 0.5));
        }
    }

    // One frame of the pulse: the tint is redrawn on every step of its fade.
    QGraphicsScene scene;
    auto* field = new Field;
    scene.addItem(field);
    QImage frame(257, 117, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> plain, pulsing;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            Effects::pulseRed(field);
        for (int i = 0; i < runs * 10; ++i) {
            frame.fill(Qt::transparent);
            QElapsedTimer t;
            t.start();
            QPainter p(&frame);
            scene.render(&p, frame.rect(), field->boundingRect());
            p.end();
            (pass ? pulsing : plain).push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::printf("257 x 117 field, one frame: plain %.3f ms, with the red pulse %.3f ms\n",
                percentile(plain, 0.5), percentile(pulsing, 0.5));
    return 0;
}
