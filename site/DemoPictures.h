#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// The pictures of the demo community, drawn with QPainter so the site needs no art files.
// Text is drawn too, so a QGuiApplication must exist (offscreen is enough).
class DemoPictures {
public:
    enum class Face {
        Smile,
        Sad,
        Grin,
        Wink,
        Tongue,
        Surprised,
        Neutral,
        Cool,
        Kiss,
        Cry,
        Angry,
        Angel,
        Laugh,
    };

    // A filled circle of the colour with the initials in white, on a transparent square.
    static QImage avatar(const QString& initials, const QColor& colour, int size = 200);
    // A round yellow face with the expression, on a transparent square.
    static QImage smile(Face face, int size = 48);

    // Number of different landscapes landscape() draws.
    static constexpr int LANDSCAPES = 8;
    // A landscape for the photos of questions and answers: sky, sun or moon, hills or sea,
    // drawn with gradients and shapes. variant picks one of LANDSCAPES scenes (taken modulo);
    // the same variant and size always give the same picture. Opaque.
    static QImage landscape(int variant, const QSize& size = QSize(800, 600));

    // Writes the image as PNG, creating the folder; false when it cannot.
    static bool savePng(const QImage& image, const QString& filePath);
    // Writes the image as JPEG of the given quality, creating the folder.
    static bool saveJpeg(const QImage& image, const QString& filePath, int quality = 80);
};
