#include "BasicUIElement.h"

#include "ItemRenderer.h"
#include "core/AppInfo.h"
#include "core/DeviceInfo.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QPainter>
#include <cmath>

BasicUIElement::BasicUIElement(QGraphicsItem* parent) : QGraphicsObject(parent) {
    if (EventDispatcher* stage = AppInfo::stage()) {
        _rotateStage = stage->ref();
        _rotateListener =
            stage->addEventListener(AppEvent::ROTATE, this, [this](const AppEvent& e) {
                if (!_destroyed)
                    rotate(e);
            });
    }
    // Entering the scene through the constructor's parent reached only QGraphicsItem's
    // itemChange; catch up once the whole object exists.
    if (scene()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (scene())
                    enterScreen();
            },
            Qt::QueuedConnection);
    }
}

BasicUIElement::~BasicUIElement() {
    unsubscribeRotate();
}

void BasicUIElement::unsubscribeRotate() {
    if (EventDispatcher* stage = _rotateStage.get(); stage && _rotateListener)
        stage->removeEventListener(_rotateListener);
    _rotateStage = {};
    _rotateListener = 0;
}

QVariant BasicUIElement::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemSceneHasChanged) {
        if (value.value<QGraphicsScene*>())
            enterScreen();
        else if (_inited && !_destroyed && !_kept)
            desctructor();
    }
    return QGraphicsObject::itemChange(change, value);
}

void BasicUIElement::enterScreen() {
    if (_inited || _destroyed)
        return;
    _inited = true;
    init();
}

void BasicUIElement::init() {
    rotate();
}

void BasicUIElement::rotate(const AppEvent&) {}

void BasicUIElement::desctructor() {
    _destroyed = true;
    unsubscribeRotate();
    const auto children = childItems();
    for (QGraphicsItem* child : children)
        delete child;
    _offScreen.reset();
    prepareGeometryChange();
    _shownOrientation.clear();
    _bmpPortrait = QPixmap();
    _bmpLandscape = QPixmap();
    _sizePortrait = _sizeLandscape = QSizeF();
    _released = false;
}

void BasicUIElement::releaseBitmaps() {
    if (_bmpPortrait.isNull() && _bmpLandscape.isNull())
        return;
    _bmpPortrait = QPixmap();
    _bmpLandscape = QPixmap();
    _released = true;
    if (isShowingBitmap())
        update();
}

void BasicUIElement::releaseBitmap(const QString& orientation) {
    QPixmap& bmp = orientation == Const::PORTRAIT ? _bmpPortrait : _bmpLandscape;
    if (bmp.isNull())
        return;
    bmp = QPixmap();
    _released = true;
    if (orientation == _shownOrientation)
        update();
}

void BasicUIElement::releaseContent() {
    releaseBitmaps();
    // The holder of the drawing while a copy shows: nothing to hold any more.
    if (_offScreen && _offScreen->childItems().isEmpty())
        _offScreen.reset();
}

double BasicUIElement::height() const {
    const QSizeF copy = copySize(DeviceInfo::aspectRatio);
    if (!copy.isEmpty())
        return copy.height();
    return mapRectToParent(ItemRenderer::visibleBounds(this)).height();
}

QSizeF BasicUIElement::copySize(const QString& orientation) const {
    return orientation == Const::PORTRAIT ? _sizePortrait : _sizeLandscape;
}

const QPixmap& BasicUIElement::bitmap(const QString& orientation) const {
    return orientation == Const::PORTRAIT ? _bmpPortrait : _bmpLandscape;
}

const QPixmap& BasicUIElement::shownBitmap() const {
    return bitmap(_shownOrientation);
}

double BasicUIElement::bitmapPixelRatio() const {
    if (const QGraphicsScene* s = scene()) {
        const QList<QGraphicsView*> views = s->views();
        if (!views.isEmpty())
            return qMax(1.0, views.first()->devicePixelRatioF());
    }
    return qGuiApp ? qMax(1.0, qGuiApp->devicePixelRatio()) : 1.0;
}

void BasicUIElement::makeBitmap(QGraphicsItem* part, const QString& orientation) {
    if (!part || _destroyed)
        return;
    const bool self = part == this;
    // The element's own painting is the copy itself; its drawing is its children, on
    // screen or set aside by showBitmap (those first: anything added since lies above).
    QRectF bounds;
    if (self) {
        bounds = ItemRenderer::visibleBounds(this, false);
        if (_offScreen)
            bounds |= ItemRenderer::visibleBounds(_offScreen.get(), false);
    } else {
        bounds = ItemRenderer::visibleBounds(part);
    }
    // The copy starts at the part's origin, because tap areas are measured from there.
    const double scale = DeviceInfo::scaleFactor;
    const QSizeF extent(qMax(0.0, bounds.right()) * scale, qMax(0.0, bounds.bottom()) * scale);
    const bool portrait = orientation == Const::PORTRAIT;
    if (_measureOnly) {
        // The size the copy will have, in whole pixels rounded as ItemRenderer::makeImage
        // rounds them, without the pixels themselves: a released copy.
        const double dpr = bitmapPixelRatio();
        auto points = [dpr](double p) { return qMax(1, int(std::ceil(p * dpr - 1e-6))) / dpr; };
        const QSizeF newSize(points(extent.width()), points(extent.height()));
        const bool onScreen = (portrait ? Const::PORTRAIT : Const::LANDSCAPE) == _shownOrientation;
        QSizeF& size = portrait ? _sizePortrait : _sizeLandscape;
        if (onScreen && newSize != size)
            prepareGeometryChange();
        size = newSize;
        (portrait ? _bmpPortrait : _bmpLandscape) = QPixmap();
        _released = true;
        if (onScreen)
            update();
        return;
    }
    QImage image = ItemRenderer::makeImage(extent, bitmapPixelRatio(), Qt::white);
    {
        QPainter painter(&image);
        ItemRenderer::setRenderHints(&painter);
        painter.scale(scale, scale);
        if (self) {
            if (_offScreen)
                ItemRenderer::paint(&painter, _offScreen.get(), QTransform(), false);
            ItemRenderer::paint(&painter, this, QTransform(), false);
        } else {
            ItemRenderer::paint(&painter, part);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);

    const bool onScreen = (portrait ? Const::PORTRAIT : Const::LANDSCAPE) == _shownOrientation;
    QSizeF& size = portrait ? _sizePortrait : _sizeLandscape;
    const QSizeF newSize = pixmap.deviceIndependentSize();
    if (onScreen && newSize != size)
        prepareGeometryChange();
    size = newSize;
    (portrait ? _bmpPortrait : _bmpLandscape) = std::move(pixmap);
    if (hasBitmaps())
        _released = false;
    if (onScreen)
        update();
}

void BasicUIElement::showBitmap() {
    // A row whose pixels were released (or only measured) still switches orientation on a
    // turn, so that it takes the new copy's room at once; it paints when it renders again.
    const bool released = _released && !_sizePortrait.isEmpty() && !_sizeLandscape.isEmpty();
    if ((!hasBitmaps() && !released) || _destroyed)
        return;
    const auto children = childItems();
    if (!children.isEmpty()) {
        if (!_offScreen) {
            _offScreen = std::make_unique<QGraphicsRectItem>();
            _offScreen->setFlag(ItemHasNoContents);
        }
        // In stacking order, so that they keep it under their new parent.
        for (QGraphicsItem* child : children)
            child->setParentItem(_offScreen.get());
    }
    const QString now = DeviceInfo::isPortrait() ? Const::PORTRAIT : Const::LANDSCAPE;
    if (now == _shownOrientation)
        return;
    if (!isShowingBitmap() || copySize(now) != copySize(_shownOrientation))
        prepareGeometryChange();
    _shownOrientation = now;
    update();
}

void BasicUIElement::bothSizeOfContent() {
    sizeOfContent(Const::PORTRAIT);
    sizeOfContent(Const::LANDSCAPE);
}

void BasicUIElement::sizeOfContent(const QString& orientation) {
    // Once emptied, the subclass's parts are gone: a late call (an avatar arriving after
    // the page closed) must not lay them out.
    if (_destroyed)
        return;
    const bool portrait = orientation == Const::PORTRAIT;
    const double width = widthFor(orientation);
    (portrait ? _widthPortrait : _widthLandscape) = width;
    changeSize(width, portrait ? Const::PORTRAIT : Const::LANDSCAPE);
}

void BasicUIElement::measureContent(const QString& orientation) {
    _measureOnly = true;
    sizeOfContent(orientation);
    _measureOnly = false;
}

double BasicUIElement::widthFor(const QString& orientation) {
    const bool portrait = orientation == Const::PORTRAIT;
    return portrait == DeviceInfo::isPortrait()
               ? DeviceInfo::screenWidth
               : DeviceInfo::screenHeight + DeviceInfo::statusBarHeight;
}

bool BasicUIElement::isCopyStale(const QString& orientation) const {
    if (copySize(orientation).isEmpty())
        return false;
    const double made = orientation == Const::PORTRAIT ? _widthPortrait : _widthLandscape;
    return std::abs(made - widthFor(orientation)) > 0.5;
}

void BasicUIElement::changeSize(double, const QString&) {}

QPointF BasicUIElement::converToVectorClick(const QPointF& p) {
    return p / DeviceInfo::scaleFactor;
}

QPointF BasicUIElement::converToRastrClick(const QPointF& p) {
    return p * DeviceInfo::scaleFactor;
}

QRectF BasicUIElement::boundingRect() const {
    if (!isShowingBitmap())
        return {};
    return QRectF(QPointF(0, 0), copySize(_shownOrientation));
}

void BasicUIElement::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (!isShowingBitmap())
        return;
    const QPixmap& bmp = shownBitmap();
    if (bmp.isNull())
        return;
    const QTransform world = painter->worldTransform();
    if (world.type() > QTransform::TxTranslate) {
        painter->drawPixmap(QPointF(0, 0), bmp);
        return;
    }
    // Scrolling leaves rows at fractional offsets. Placed on a whole device pixel the copy
    // is a plain copy of its pixels, as sharp as rendered and far cheaper than a filtered
    // draw between pixels.
    const double dpr = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->save();
    painter->setWorldTransform(QTransform::fromTranslate(std::round(world.dx() * dpr) / dpr,
                                                         std::round(world.dy() * dpr) / dpr));
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawPixmap(QPointF(0, 0), bmp);
    painter->restore();
}
