#include "DemoPictures.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>

namespace {

// The faces are designed on a 48 by 48 grid and scaled to the requested size.
constexpr qreal GRID = 48;
const QColor ink(60, 36, 8);

void eyes(QPainter& p, qreal height = 4.5) {
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(17, 19), 2.8, height);
    p.drawEllipse(QPointF(31, 19), 2.8, height);
}

void curve(QPainter& p, QPointF from, QPointF control, QPointF to, qreal width = 2.6) {
    QPainterPath path(from);
    path.quadTo(control, to);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ink, width, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
}

} // namespace

QImage DemoPictures::avatar(const QString& initials, const QColor& colour, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, 0, size, size));

    QFont font(QStringLiteral("Open Sans"));
    font.setPixelSize(qMax(1, size * 2 / 5));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, initials);
    p.end();
    return image;
}

QImage DemoPictures::smile(Face face, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / GRID, size / GRID);

    const bool angry = face == Face::Angry;
    QRadialGradient skin(QPointF(19, 17), 26);
    skin.setColorAt(0, angry ? QColor(255, 170, 120) : QColor(255, 236, 130));
    skin.setColorAt(1, angry ? QColor(226, 72, 44) : QColor(245, 184, 0));
    p.setBrush(skin);
    p.setPen(QPen(QColor(138, 90, 0), 1.5));
    p.drawEllipse(QRectF(4, 4, 40, 40));

    switch (face) {
    case Face::Smile:
        eyes(p);
        curve(p, {14, 28}, {24, 40}, {34, 28});
        break;
    case Face::Sad:
        eyes(p);
        curve(p, {15, 36}, {24, 27}, {33, 36});
        break;
    case Face::Grin: {
        eyes(p);
        QPainterPath mouth(QPointF(13, 27));
        mouth.lineTo(35, 27);
        mouth.quadTo(24, 46, 13, 27);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPath(mouth);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(15, 27, 18, 3.5));
        break;
    }
    case Face::Wink:
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QPointF(17, 19), 2.8, 4.5);
        curve(p, {27, 20}, {31, 16}, {35, 20});
        curve(p, {14, 29}, {24, 39}, {34, 29});
        break;
    case Face::Tongue:
        eyes(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(236, 86, 120));
        p.drawEllipse(QRectF(21, 30, 9, 10));
        curve(p, {14, 30}, {24, 34}, {34, 30});
        break;
    case Face::Surprised:
        eyes(p, 5.5);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QRectF(19.5, 28, 9, 11));
        break;
    case Face::Neutral:
        eyes(p);
        curve(p, {15, 33}, {24, 33}, {33, 33});
        break;
    case Face::Cool:
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(QPointF(6, 18), QPointF(42, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(9, 15, 13, 9), 3, 3);
        p.drawRoundedRect(QRectF(26, 15, 13, 9), 3, 3);
        curve(p, {15, 30}, {24, 38}, {33, 30});
        break;
    case Face::Kiss:
        eyes(p, 3.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(214, 32, 62));
        p.drawEllipse(QRectF(19, 29, 10, 7));
        p.setBrush(QColor(255, 80, 110));
        p.drawEllipse(QPointF(36, 31), 2.5, 2.5);
        p.drawEllipse(QPointF(39.5, 31), 2.5, 2.5);
        {
            QPainterPath tip(QPointF(33.8, 32));
            tip.lineTo(41.7, 32);
            tip.lineTo(37.75, 36.5);
            tip.closeSubpath();
            p.drawPath(tip);
        }
        break;
    case Face::Cry:
        eyes(p);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 160, 240));
        {
            QPainterPath tear(QPointF(15, 24));
            tear.quadTo(11, 31, 15, 32);
            tear.quadTo(19, 31, 15, 24);
            p.drawPath(tear);
        }
        curve(p, {16, 37}, {24, 29}, {32, 37});
        break;
    case Face::Angry:
        eyes(p, 3.5);
        curve(p, {11, 12}, {15, 13}, {21, 16});
        curve(p, {27, 16}, {33, 13}, {37, 12});
        curve(p, {15, 36}, {24, 30}, {33, 36});
        break;
    case Face::Angel:
        eyes(p);
        curve(p, {14, 28}, {24, 39}, {34, 28});
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(120, 190, 255), 2.2));
        p.drawEllipse(QRectF(13, 0.5, 22, 6));
        break;
    case Face::Laugh:
        curve(p, {13, 15}, {20, 19}, {13, 23});
        curve(p, {35, 15}, {28, 19}, {35, 23});
        {
            QPainterPath mouth(QPointF(12, 27));
            mouth.lineTo(36, 27);
            mouth.quadTo(24, 48, 12, 27);
            p.setPen(Qt::NoPen);
            p.setBrush(ink);
            p.drawPath(mouth);
            p.setBrush(QColor(236, 86, 120));
            p.drawEllipse(QRectF(19, 33, 10, 5));
        }
        break;
    }
    p.end();
    return image;
}

bool DemoPictures::savePng(const QImage& image, const QString& filePath) {
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        return false;
    // Written under a temporary name and renamed, so a half-written picture is never served.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, "png");
    return writer.write(image) && file.commit();
}
