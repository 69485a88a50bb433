/*
 * Registers the bundled fonts once per process and builds fonts sized in whole pixels.
 */
#include "Fonts.h"

#include <QFontDatabase>

void Fonts::install() {
    static bool done = false;
    if (done)
        return;
    done = true;
    // Resources linked from a static library need this before their paths resolve.
    Q_INIT_RESOURCE(art);
    QFontDatabase::addApplicationFont(QStringLiteral(":/art/fonts/OpenSans-Regular.ttf"));
    QFontDatabase::addApplicationFont(QStringLiteral(":/art/fonts/OpenSans-Light.ttf"));
    QFont::insertSubstitution(QStringLiteral("Myriad Pro"), QStringLiteral("Open Sans"));
    QFont::insertSubstitution(QStringLiteral("Myriad Pro Light"),
                              QStringLiteral("Open Sans Light"));
}

QFont Fonts::font(const QString& family, double pixelSize) {
    QFont f(family);
    // Qt rejects pixel sizes of 0 or less: 0.3 rounds to 0 and becomes 1.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    return f;
}
