#include "SimplePage.h"

#include "LoaderCircle.h"
#include "shell/AppInfo.h"
#include "shell/DeviceInfo.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

namespace {
class Layer : public QGraphicsObject {
public:
    Layer() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};
} // namespace

SimplePage::SimplePage(QGraphicsItem* parent) : BasicUIElement(parent) {
    _cont = new Layer;
    _mask = new QGraphicsRectItem(0, 0, 10, 10);
    _mask->setPen(Qt::NoPen);
    _mask->setBrush(Qt::NoBrush);
    _progress = new LoaderCircle;
}

void SimplePage::init() {
    BasicUIElement::init();
    _cont->setParentItem(this);
    _mask->setParentItem(this);
    _progress->setParentItem(this);
    _progress->setScale(DeviceInfo::scaleFactor);
    rotate();
    _progress->show();
}

void SimplePage::rotate(const AppEvent& event) {
    BasicUIElement::rotate(event);
    const double hdr = AppInfo::hdrHeight();
    if (_bg)
        _bg->setRect(0, 0, DeviceInfo::screenWidth, DeviceInfo::screenHeight - hdr);
    _cont->setPos(0, 0);
    _mask->setPos(0, 0);
    _mask->setRect(0, 0, DeviceInfo::screenWidth, DeviceInfo::screenHeight - hdr);
    if (_progress)
        _progress->setPos(DeviceInfo::screenWidth / 2,
                          DeviceInfo::screenHeight / 2 - (AppInfo::hdrShow() ? hdr : 0));
}

void SimplePage::hideProgress() {
    if (_progress)
        _progress->hide();
}

void SimplePage::makeClick(const QPointF&) {}
