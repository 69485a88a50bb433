#pragma once

#include <QColor>
#include <QImage>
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

    // Writes the image as PNG, creating the folder; false when it cannot.
    static bool savePng(const QImage& image, const QString& filePath);
};
