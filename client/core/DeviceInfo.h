#pragma once

#include "Const.h"

#include <QString>

// Screen size, orientation, scale factor and device id. Only the shell writes these.
// Screen points are the real screen's pixels (device-independent pixels here); design
// points are screen points divided by the scale factor.
class DeviceInfo {
public:
    static inline double screenWidth = 0;
    static inline double screenHeight = 0;
    static inline double statusBarHeight = 0;
    static inline QString aspectRatio = Const::PORTRAIT;
    static inline double scaleFactor = 1;
    static inline QString imei;
    static inline QString email;

    static double screenWidthVector() { return screenWidth / scaleFactor; }
    static double screenHeightVector() { return screenHeight / scaleFactor; }
    static bool isPortrait() { return aspectRatio == Const::PORTRAIT; }

    // Orientation of a display area: portrait only while strictly narrower than tall.
    static QString orientationFor(double width, double height) {
        return width < height ? Const::PORTRAIT : Const::LANDSCAPE;
    }
    // Screen points per design point for a first measurement of the display area.
    static double scaleFactorFor(double width, double height);

    static void reset();
};
