#include "VectorPage.h"

#include "LoaderCircle.h"
#include "shell/AppInfo.h"
#include "shell/DeviceInfo.h"

#include <QGraphicsRectItem>

void VectorPage::init() {
    SimplePage::init();
    // A design-size page puts its content where its drawing needs it.
    _cont->setParentItem(nullptr);
    _mask->setParentItem(nullptr);
    setScale(DeviceInfo::scaleFactor);
    _progress->setScale(1);
    placeProgress();
}

void VectorPage::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    setScale(DeviceInfo::scaleFactor);
    if (_bg)
        _bg->setRect(0, 0, DeviceInfo::screenWidthVector(),
                     (DeviceInfo::screenHeight - AppInfo::hdrHeight()) / DeviceInfo::scaleFactor);
    placeProgress();
}

void VectorPage::placeProgress() {
    if (!_progress)
        return;
    const double raise = AppInfo::hdrShow() ? AppInfo::hdrHeight() / DeviceInfo::scaleFactor : 0;
    _progress->setPos(DeviceInfo::screenWidthVector() / 2,
                      DeviceInfo::screenHeightVector() / 2 - raise);
}
