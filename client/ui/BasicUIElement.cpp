#include "BasicUIElement.h"

#include "ItemRenderer.h"
#include "shell/AppInfo.h"
#include "shell/DeviceInfo.h"
#include "shell/Stage.h"

#include <QGraphicsScene>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {
double devicePixelRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? qMax(1.0, screen->devicePixelRatio()) : 1.0;
}
} // namespace

BasicUIElement::BasicUIElement(QGraphicsItem* parent) : QGraphicsObject(parent) {
    if (Stage* stage = AppInfo::stage()) {
        _rotateListener = stage->addEventListener(AppEvent::ROTATE, this,
                                                  [this](const AppEvent& e) { rotate(e); });
    }
}

BasicUIElement::~BasicUIElement() {
    if (Stage* stage = AppInfo::stage(); stage && _rotateListener)
        stage->removeEventListener(_rotateListener);
}

void BasicUIElement::unsubscribeRotate() {
    if (Stage* stage = AppInfo::stage(); stage && _rotateListener)
        stage->removeEventListener(_rotateListener);
    _rotateListener = 0;
}

QVariant BasicUIElement::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged) {
        if (value.value<QGraphicsScene*>()) {
            if (!_inited && !_destroyed) {
                _inited = true;
                init();
            }
        } else if (_inited && !_destroyed) {
            desctructor();
        }
    }
    return QGraphicsObject::itemChange(change, value);
}

void BasicUIElement::init() { rotate(); }

void BasicUIElement::rotate(const AppEvent&) {}

void BasicUIElement::desctructor() {
    _destroyed = true;
    unsubscribeRotate();
    const auto children = childItems();
    for (QGraphicsItem* child : children)
        delete child;
    prepareGeometryChange();
    _bmpPortrait = QPixmap();
    _bmpLandscape = QPixmap();
    _showingBitmap = false;
}

double BasicUIElement::height() const {
    if (!_bmpPortrait.isNull() || !_bmpLandscape.isNull()) {
        const QPixmap& bmp = bitmap(DeviceInfo::aspectRatio);
        if (!bmp.isNull())
            return bmp.height() / bmp.devicePixelRatio();
    }
    return mapRectToParent(boundingRect() | childrenBoundingRect()).height();
}

const QPixmap& BasicUIElement::bitmap(const QString& orientation) const {
    return orientation == Const::PORTRAIT ? _bmpPortrait : _bmpLandscape;
}

void BasicUIElement::makeBitmap(QGraphicsItem* part, const QString& orientation) {
    if (!part)
        return;
    const double scale = DeviceInfo::scaleFactor;
    const QRectF bounds = part->boundingRect() | part->childrenBoundingRect();
    const QSizeF size((bounds.right()) * scale, (bounds.bottom()) * scale);
    const QImage image =
        ItemRenderer::render(part, size, scale, devicePixelRatio(), QColor(Qt::white));
    QPixmap pixmap = QPixmap::fromImage(image);
    if (orientation == Const::PORTRAIT)
        _bmpPortrait = pixmap;
    else
        _bmpLandscape = pixmap;
    if (_showingBitmap) {
        prepareGeometryChange();
        update();
    }
}

void BasicUIElement::showBitmap() {
    if (!hasBitmaps())
        return;
    const auto children = childItems();
    for (QGraphicsItem* child : children)
        delete child;
    prepareGeometryChange();
    _showingBitmap = true;
    update();
}

void BasicUIElement::bothSizeOfContent() {
    const bool portrait = DeviceInfo::isPortrait();
    const double other = DeviceInfo::screenHeight + DeviceInfo::statusBarHeight;
    changeSize(portrait ? DeviceInfo::screenWidth : other, Const::PORTRAIT);
    changeSize(portrait ? other : DeviceInfo::screenWidth, Const::LANDSCAPE);
}

void BasicUIElement::changeSize(double, const QString&) {}

QPointF BasicUIElement::converToVectorClick(const QPointF& p) {
    return p / DeviceInfo::scaleFactor;
}

QPointF BasicUIElement::converToRastrClick(const QPointF& p) {
    return p * DeviceInfo::scaleFactor;
}

QRectF BasicUIElement::boundingRect() const {
    if (!_showingBitmap)
        return {};
    const QPixmap& bmp = bitmap(DeviceInfo::aspectRatio);
    return QRectF(QPointF(0, 0), bmp.size() / bmp.devicePixelRatio());
}

void BasicUIElement::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!_showingBitmap)
        return;
    const QPixmap& bmp = bitmap(DeviceInfo::aspectRatio);
    if (!bmp.isNull())
        painter->drawPixmap(QPointF(0, 0), bmp);
}
