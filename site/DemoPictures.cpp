#include "DemoPictures.h"

#include "DemoRandom.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImageWriter>
#include <QLinearGradient>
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

namespace {

struct Scene {
    QColor skyTop, skyBottom, sun, far, near, ground;
    qreal sunX, sunY, sunRadius;
    bool stars, water, trees, snow;
};

// Dawn, noon lake, dusk, night, winter, desert, sea, forest.
const Scene scenes[DemoPictures::LANDSCAPES] = {
    {QColor(255, 183, 148), QColor(255, 236, 196), QColor(255, 246, 214), QColor(154, 128, 170),
     QColor(104, 88, 130), QColor(70, 92, 84), 0.72, 0.46, 0.07, false, false, true, false},
    {QColor(64, 148, 230), QColor(182, 222, 252), QColor(255, 255, 236), QColor(120, 160, 190),
     QColor(76, 128, 96), QColor(58, 110, 70), 0.2, 0.18, 0.06, false, true, true, false},
    {QColor(68, 40, 112), QColor(246, 128, 72), QColor(255, 210, 120), QColor(120, 60, 92),
     QColor(72, 36, 66), QColor(40, 24, 44), 0.5, 0.58, 0.1, false, false, false, false},
    {QColor(6, 10, 36), QColor(34, 50, 100), QColor(236, 236, 220), QColor(36, 44, 80),
     QColor(22, 28, 56), QColor(12, 16, 32), 0.78, 0.2, 0.05, true, true, false, false},
    {QColor(150, 186, 220), QColor(232, 240, 250), QColor(255, 252, 240), QColor(206, 220, 236),
     QColor(236, 242, 250), QColor(248, 250, 255), 0.3, 0.25, 0.05, false, false, true, true},
    {QColor(96, 170, 236), QColor(250, 226, 170), QColor(255, 250, 220), QColor(226, 170, 100),
     QColor(206, 140, 72), QColor(236, 192, 120), 0.8, 0.16, 0.08, false, false, false, false},
    {QColor(80, 160, 220), QColor(210, 236, 250), QColor(255, 252, 230), QColor(150, 180, 200),
     QColor(30, 100, 160), QColor(20, 80, 140), 0.25, 0.3, 0.06, false, true, false, false},
    {QColor(120, 180, 210), QColor(224, 240, 226), QColor(255, 250, 220), QColor(70, 120, 90),
     QColor(40, 90, 60), QColor(30, 70, 44), 0.65, 0.22, 0.05, false, false, true, false},
};

// A range of hills as a closed path along the bottom: base height, ragged by the dice.
QPainterPath ridge(DemoRandom& dice, qreal w, qreal h, qreal base, qreal roughness) {
    QPainterPath path(QPointF(0, h));
    const int steps = 9;
    path.lineTo(0, base);
    qreal y = base;
    for (int i = 1; i <= steps; ++i) {
        const qreal x = w * i / steps;
        const qreal next = base + (dice.unit() - 0.5) * roughness;
        path.quadTo(QPointF(x - w / steps / 2, (y + next) / 2 - dice.unit() * roughness / 2),
                    QPointF(x, next));
        y = next;
    }
    path.lineTo(w, h);
    path.closeSubpath();
    return path;
}

bool saveImage(const QImage& image, const QString& filePath, const char* format, int quality) {
    if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
        return false;
    // Written under a temporary name and renamed, so a half-written picture is never served.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, format);
    if (quality >= 0)
        writer.setQuality(quality);
    return writer.write(image) && file.commit();
}

} // namespace

QImage DemoPictures::landscape(int variant, const QSize& size) {
    const int index = ((variant % LANDSCAPES) + LANDSCAPES) % LANDSCAPES;
    const Scene& scene = scenes[index];
    DemoRandom dice(0x5EED0000u + quint64(index));
    const qreal w = qMax(1, size.width());
    const qreal h = qMax(1, size.height());

    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, h * 0.7);
    sky.setColorAt(0, scene.skyTop);
    sky.setColorAt(1, scene.skyBottom);
    p.fillRect(QRectF(0, 0, w, h), sky);

    if (scene.stars) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 120; ++i) {
            p.setBrush(QColor(255, 255, 255, int(dice.between(90, 255))));
            p.drawEllipse(QPointF(dice.unit() * w, dice.unit() * h * 0.55), 1.2, 1.2);
        }
    }

    // The sun (or moon) with a soft glow around it.
    const QPointF sunAt(scene.sunX * w, scene.sunY * h);
    const qreal radius = scene.sunRadius * w;
    QRadialGradient glow(sunAt, radius * 3);
    QColor halo = scene.sun;
    halo.setAlpha(110);
    glow.setColorAt(0, halo);
    glow.setColorAt(1, QColor(halo.red(), halo.green(), halo.blue(), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(sunAt, radius * 3, radius * 3);
    p.setBrush(scene.sun);
    p.drawEllipse(sunAt, radius, radius);

    // A few clouds by day.
    if (!scene.stars) {
        p.setBrush(QColor(255, 255, 255, 170));
        for (int i = 0; i < 3; ++i) {
            const QPointF c(dice.unit() * w, h * (0.1 + dice.unit() * 0.2));
            for (int k = 0; k < 4; ++k)
                p.drawEllipse(c + QPointF(k * w * 0.035, (k % 2) * h * 0.01), w * 0.05, h * 0.035);
        }
    }

    // Far and near hills, each darker towards its foot.
    const qreal horizon = h * 0.62;
    QLinearGradient farShade(0, h * 0.4, 0, h);
    farShade.setColorAt(0, scene.far);
    farShade.setColorAt(1, scene.far.darker(130));
    p.setBrush(farShade);
    p.drawPath(ridge(dice, w, h, h * 0.5, h * 0.22));
    if (scene.snow) {
        p.setBrush(QColor(255, 255, 255, 200));
        QPainterPath peaks;
        peaks.addRect(QRectF(0, 0, w, h * 0.52));
        p.drawPath(ridge(dice, w, h, h * 0.47, h * 0.08).intersected(peaks));
    }
    QLinearGradient nearShade(0, h * 0.5, 0, h);
    nearShade.setColorAt(0, scene.near);
    nearShade.setColorAt(1, scene.near.darker(140));
    p.setBrush(nearShade);
    p.drawPath(ridge(dice, w, h, horizon, h * 0.12));

    if (scene.water) {
        QLinearGradient water(0, h * 0.72, 0, h);
        water.setColorAt(0, scene.skyBottom.darker(115));
        water.setColorAt(1, scene.skyTop.darker(150));
        p.setBrush(water);
        p.drawRect(QRectF(0, h * 0.72, w, h * 0.28));
        // The sun's path on the water.
        p.setBrush(QColor(scene.sun.red(), scene.sun.green(), scene.sun.blue(), 120));
        for (int i = 0; i < 8; ++i) {
            const qreal y = h * 0.74 + i * h * 0.03;
            const qreal half = radius * (1.2 - i * 0.1);
            p.drawRoundedRect(QRectF(sunAt.x() - half, y, half * 2, h * 0.008), 3, 3);
        }
    } else {
        QLinearGradient ground(0, h * 0.75, 0, h);
        ground.setColorAt(0, scene.ground);
        ground.setColorAt(1, scene.ground.darker(150));
        p.setBrush(ground);
        p.drawPath(ridge(dice, w, h, h * 0.8, h * 0.05));
    }

    if (scene.trees) {
        const QColor trunk(70, 48, 30);
        const QColor crown = scene.snow ? QColor(60, 100, 80) : scene.near.darker(170);
        for (int i = 0; i < 14; ++i) {
            const qreal x = dice.unit() * w;
            // On the shore when there is water, else anywhere in the foreground.
            const qreal foot =
                scene.water ? h * (0.64 + dice.unit() * 0.07) : h * (0.8 + dice.unit() * 0.15);
            const qreal tall = h * (0.1 + dice.unit() * 0.1);
            p.setBrush(trunk);
            p.drawRect(QRectF(x - tall * 0.04, foot - tall * 0.2, tall * 0.08, tall * 0.2));
            QPainterPath fir(QPointF(x, foot - tall));
            fir.lineTo(x + tall * 0.28, foot - tall * 0.15);
            fir.lineTo(x - tall * 0.28, foot - tall * 0.15);
            fir.closeSubpath();
            p.setBrush(crown);
            p.drawPath(fir);
        }
    }
    p.end();
    return image;
}

bool DemoPictures::savePng(const QImage& image, const QString& filePath) {
    return saveImage(image, filePath, "png", -1);
}

bool DemoPictures::saveJpeg(const QImage& image, const QString& filePath, int quality) {
    return saveImage(image, filePath, "jpeg", quality);
}
