#pragma once

#include <QFont>
#include <QString>

// The fonts of the drawings, "Myriad Pro" and "Myriad Pro Light", are not ours to ship.
// Open Sans and Open Sans Light from the resources stand in for them, so code and drawings
// keep naming the original families.
class Fonts {
public:
    static void install();
    // A font of `family` at `pixelSize` screen/design points.
    static QFont font(const QString& family, double pixelSize);
};
