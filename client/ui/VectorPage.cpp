#include "VectorPage.h"

#include "LoaderCircle.h"
#include "core/AppInfo.h"
#include "core/DeviceInfo.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>

void VectorPage::init() {
    SimplePage::init();
    // A design-size page puts its content where its drawing needs it. Off the scene too:
    // a parentless item would stay in it as a top-level item, and the touch layer would then
    // catch every press over the whole screen.
    for (QGraphicsItem* layer :
         {static_cast<QGraphicsItem*>(_cont), static_cast<QGraphicsItem*>(_mask)}) {
        layer->setParentItem(nullptr);
        if (layer->scene())
            layer->scene()->removeItem(layer);
    }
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
