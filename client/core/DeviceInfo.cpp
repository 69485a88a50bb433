#include "DeviceInfo.h"

#include "AppInfo.h"

double DeviceInfo::scaleFactorFor(double width, double height) {
    const double design =
        orientationFor(width, height) == Const::PORTRAIT ? AppInfo::APP_WIDTH : AppInfo::APP_HEIGHT;
    // A zero-width area (a window not yet laid out) would give a zero factor and divisions
    // by zero everywhere; keep the neutral factor then.
    return width > 0 ? width / design : 1.0;
}

void DeviceInfo::reset() {
    screenWidth = screenHeight = statusBarHeight = 0;
    aspectRatio = Const::PORTRAIT;
    scaleFactor = 1;
    imei.clear();
    email.clear();
}
