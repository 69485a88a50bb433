#include "ImgViewer.h"

#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/DeviceInfo.h"
#include "core/RootHandle.h"
#include "core/Timer.h"
#include "ui/ImgLoader.h"
#include "ui/Layer.h"
#include "ui/TapRule.h"
#include "ui/Tween.h"

#include <QGestureEvent>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QPinchGesture>
#include <QStyleHints>
#include <cmath>

namespace {

QPixmap bitmapOf(const QVariant& v) {
    if (v.userType() == QMetaType::QPixmap)
        return v.value<QPixmap>();
    if (v.userType() == QMetaType::QImage)
        return QPixmap::fromImage(v.value<QImage>());
    // A picture part as ImgLoader hands it out: the bitmap is its first child.
    if (auto* part = v.value<QGraphicsObject*>()) {
        const auto children = part->childItems();
        for (QGraphicsItem* child : children) {
            if (auto* pixmap = dynamic_cast<QGraphicsPixmapItem*>(child))
                return pixmap->pixmap();
        }
    }
    return {};
}

} // namespace

QList<ImgViewer::Photo> ImgViewer::photosFrom(const QVariant& mas) {
    QList<Photo> photos;
    const QVariantList list = mas.toList();
    for (const QVariant& entry : list) {
        Photo photo;
        if (entry.userType() == QMetaType::QVariantMap) {
            const QVariantMap record = entry.toMap();
            photo.bitmap = bitmapOf(record.value(QStringLiteral("bitmap")));
            photo.address = record.value(QStringLiteral("address")).toString();
        } else {
            photo.bitmap = bitmapOf(entry);
        }
        if (!photo.bitmap.isNull() || !photo.address.isEmpty())
            photos << photo;
    }
    return photos;
}

ImgViewer::ImgViewer(const QList<Photo>& mas, int id, QGraphicsItem* parent)
    : BasicUIElement(parent), _backdrop(DeviceInfo::screenWidth, DeviceInfo::screenHeight) {
    setAcceptedMouseButtons(Qt::LeftButton);
    _cont = new Layer(this);
    const double W = qMax(1.0, DeviceInfo::screenWidth);
    for (const Photo& photo : mas) {
        Holder h;
        h.item = new Layer(_cont);
        h.pixmap = new QGraphicsPixmapItem(h.item);
        h.pixmap->setTransformationMode(Qt::SmoothTransformation);
        h.pixmap->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
        h.address = photo.address;
        QPixmap bitmap = photo.bitmap;
        if (bitmap.isNull()) {
            // Nothing loaded yet: a dark placeholder of the usual proportions until the
            // picture comes.
            bitmap = QPixmap(4, 3);
            bitmap.fill(QColor(0x33, 0x33, 0x33));
        }
        h.logicalWidth = qMax(1.0, bitmap.deviceIndependentSize().width());
        setBitmap(h, bitmap);
        h.item->setTransform(QTransform::fromScale(W / h.logicalWidth, W / h.logicalWidth));
        h.item->setVisible(false);
        _mas.push_back(h);
    }
    _id = _mas.empty() ? 0 : qBound(0, id, int(_mas.size()) - 1);

    _wheelSettle = new Timer(this);
    _wheelSettle->setSingleShot(true);
    _wheelSettle->setInterval(WHEEL_SETTLE_MS);
    connect(_wheelSettle, &Timer::timeout, this, &ImgViewer::settle);

    if (RootHandle* root = AppInfo::main()) {
        root->hideHeader();
        // The backdrop takes every touch, the screen's left edge included.
        root->setMenuDragEnabled(false);
        _headerHidden = true;
    }
}

ImgViewer::~ImgViewer() {
    giveHeaderBack();
    for (Holder& h : _mas) {
        delete h.loader;
        delete h.part;
    }
}

QGraphicsObject* ImgViewer::holder(int i) const {
    return i >= 0 && i < count() ? _mas[size_t(i)].item : nullptr;
}

QRectF ImgViewer::photoRect(int i) const {
    const QGraphicsObject* item = holder(i);
    return item ? item->mapRectToParent(item->childrenBoundingRect()) : QRectF();
}

QPixmap ImgViewer::shownBitmap(int i) const {
    return holder(i) ? _mas[size_t(i)].pixmap->pixmap() : QPixmap();
}

bool ImgViewer::isFullSize(int i) const {
    return holder(i) && _mas[size_t(i)].full;
}

int ImgViewer::fullSizeCap() {
    const double dpr = qGuiApp ? qMax(1.0, qGuiApp->devicePixelRatio()) : 1.0;
    const double longSide = qMax(DeviceInfo::screenWidth, DeviceInfo::screenHeight) * dpr;
    // Sharp up to twice the screen, and never a picture that would fill the memory.
    return qBound(FULL_SIZE_MIN_PIXELS, int(2 * longSide), FULL_SIZE_MAX_PIXELS);
}

QRectF ImgViewer::boundingRect() const {
    return QRectF(QPointF(0, 0), _backdrop);
}

void ImgViewer::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->fillRect(boundingRect(), QColor(0, 0, 0, qRound(255 * BACKDROP_OPACITY)));
}

void ImgViewer::init() {
    BasicUIElement::init();
    // Pinches come as gestures: the scene grabs them on its views for us.
    grabGesture(Qt::PinchGesture);
}

void ImgViewer::rotate(const AppEvent& event) {
    BasicUIElement::rotate(event);
    // The backdrop follows the screen. Its size is kept here, not read from the screen in
    // boundingRect: the scene's index must be told before the bounds change, or it keeps the
    // viewer filed under the old ones and finds it there after it has gone.
    const QSizeF screen(DeviceInfo::screenWidth, DeviceInfo::screenHeight);
    if (screen != _backdrop) {
        prepareGeometryChange();
        _backdrop = screen;
    }
    update();
    if (QGraphicsObject* item = current()) {
        item->setVisible(true);
        fitOnScreen(item);
        loadFullSize(_id);
    }
}

void ImgViewer::desctructor() {
    _wheelSettle->stop();
    _dragging = _pressed = false;
    for (Holder& h : _mas) {
        delete h.loader;
        delete h.part;
    }
    _mas.clear();
    _cont = nullptr;
    BasicUIElement::desctructor();
    giveHeaderBack();
}

void ImgViewer::giveHeaderBack() {
    // Also when the viewer goes with its page, unclosed: the header must not stay hidden
    // over the page that comes next.
    if (!_headerHidden)
        return;
    _headerHidden = false;
    if (RootHandle* root = AppInfo::main()) {
        root->showHeader();
        root->setMenuDragEnabled(true);
    }
}

void ImgViewer::close() {
    if (_closed)
        return;
    _closed = true;
    giveHeaderBack();
    setParentItem(nullptr);
    if (QGraphicsScene* s = scene())
        s->removeItem(this);
    emit closed();
    deleteLater();
}

QSizeF ImgViewer::sizeOf(const QGraphicsObject* item) const {
    return item ? item->mapRectToParent(item->childrenBoundingRect()).size() : QSizeF();
}

void ImgViewer::fitToWidth(QGraphicsObject* item) {
    const QSizeF now = sizeOf(item);
    if (now.isEmpty())
        return;
    const double W = DeviceInfo::screenWidth;
    const double H = DeviceInfo::screenHeight;
    Tween::to(item, FIT_TIME,
              {{QStringLiteral("x"), W / 2},
               {QStringLiteral("y"), H / 2},
               {QStringLiteral("width"), W},
               {QStringLiteral("height"), W / now.width() * now.height()}});
}

void ImgViewer::fitToHeight(QGraphicsObject* item) {
    const QSizeF now = sizeOf(item);
    if (now.isEmpty())
        return;
    const double W = DeviceInfo::screenWidth;
    const double H = DeviceInfo::screenHeight;
    Tween::to(item, FIT_TIME,
              {{QStringLiteral("x"), W / 2},
               {QStringLiteral("y"), H / 2},
               {QStringLiteral("width"), H / now.height() * now.width()},
               {QStringLiteral("height"), H}});
}

void ImgViewer::fitOnScreen(QGraphicsObject* item) {
    const QSizeF now = sizeOf(item);
    if (now.isEmpty() || DeviceInfo::screenHeight <= 0)
        return;
    // A photo wider than high meets the screen's sides, any other its top and bottom, in
    // either orientation. So a portrait photo on a portrait phone fills the screen's height
    // and stands out at the sides (a 3 by 4 photo on 720 by 1280 is 960 wide): the member
    // pans along it instead of paging away from it.
    if (now.width() > now.height())
        fitToWidth(item);
    else
        fitToHeight(item);
}

void ImgViewer::endDrag() {
    _dragging = false;
    _touchPont = QPointF();
}

void ImgViewer::zoomBy(double factor) {
    QGraphicsObject* item = current();
    if (!item || !std::isfinite(factor) || factor <= 0)
        return;
    endDrag();
    // The finger has the photo now: a fitting still under way would undo the step.
    Tween::killTweensOf(item, {QStringLiteral("width"), QStringLiteral("height")});
    const QTransform t = item->transform();
    item->setTransform(QTransform::fromScale(t.m11() * factor, t.m22() * factor));
}

void ImgViewer::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    _pressed = true;
    _wheelSettle->stop();
    _pressTime = Clock::now();
    _pressAt = event->pos();
    QGraphicsObject* item = current();
    if (!item)
        return;
    Tween::killTweensOf(item, {QStringLiteral("x"), QStringLiteral("y")});
    _touchPont = event->pos();
    _mcPos = item->pos();
    _dragging = true;
}

void ImgViewer::mouseMoveEvent(QGraphicsSceneMouseEvent* event) {
    QGraphicsObject* item = current();
    if (!_dragging || !item)
        return;
    item->setPos(_mcPos + (event->pos() - _touchPont));
}

void ImgViewer::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_pressed)
        return;
    _pressed = false;
    const qint64 now = Clock::now();
    const bool tap = TapRule::isTap(_pressTime, _pressAt, now, event->pos());
    settle();
    if (!tap)
        return;
    const int interval = qGuiApp ? qGuiApp->styleHints()->mouseDoubleClickInterval() : 400;
    if (_lastTapTime >= 0 && _pressTime - _lastTapTime <= interval &&
        QLineF(_pressAt, _lastTapAt).length() <= DOUBLE_TAP_DISTANCE) {
        _lastTapTime = -1;
        if (QGraphicsObject* item = current())
            fitOnScreen(item);
        return;
    }
    _lastTapTime = now;
    _lastTapAt = _pressAt;
}

void ImgViewer::settle() {
    endDrag();
    QGraphicsObject* item = current();
    if (!item)
        return;
    const double W = DeviceInfo::screenWidth;
    const double H = DeviceInfo::screenHeight;
    const QSizeF size = sizeOf(item);
    const double w = size.width();
    const double h = size.height();
    if (w - W < ZOOMED_BY) {
        const int n = count();
        if (item->x() < 0 && _id < n - 1) {
            item->setVisible(false);
            ++_id;
            item = current();
            item->setPos(W + sizeOf(item).width() / 2, H / 2);
            item->setVisible(true);
            loadFullSize(_id);
        } else if (item->x() > W && _id > 0 && n > 1) {
            item->setVisible(false);
            --_id;
            item = current();
            item->setPos(-sizeOf(item).width() / 2, H / 2);
            item->setVisible(true);
            loadFullSize(_id);
        }
        // A new photo slides in from the side; one not dragged far enough springs back.
        fitOnScreen(item);
        return;
    }
    // Zoomed in: no gap at the edges. Each correction is a tween of its own; a later one on
    // the same property replaces an earlier one.
    const double x = item->x();
    const double y = item->y();
    auto move = [item](const char* property, double to) {
        Tween::to(item, FIT_TIME, {{QString::fromLatin1(property), to}});
    };
    if (x - w / 2 > 0)
        move("x", w / 2);
    if (x + w / 2 < W)
        move("x", W - w / 2);
    if (h >= H) {
        if (y - h / 2 > 0)
            move("y", h / 2);
        if (y + h / 2 < H)
            move("y", H - h / 2);
    }
    if (h <= H) {
        if (y - h / 2 < 0)
            move("y", h / 2);
        if (y + h / 2 > H)
            move("y", H - h / 2);
    }
    // In landscape a zoom stays only once the photo is at least as high as the screen.
    if (!DeviceInfo::isPortrait() && h < H)
        fitToWidth(item);
}

void ImgViewer::wheelEvent(QGraphicsSceneWheelEvent* event) {
    // The desktop's pinch; a plain wheel has nothing to scroll here.
    event->accept();
    if (!(event->modifiers() & Qt::ControlModifier) || event->delta() == 0)
        return;
    zoomBy(std::pow(WHEEL_ZOOM, event->delta() / 120.0));
    if (!_pressed)
        _wheelSettle->start();
}

bool ImgViewer::sceneEvent(QEvent* event) {
    if (event->type() == QEvent::Gesture) {
        pinch(static_cast<QGestureEvent*>(event));
        return true;
    }
    return BasicUIElement::sceneEvent(event);
}

void ImgViewer::pinch(QGestureEvent* event) {
    auto* gesture = static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture));
    if (!gesture)
        return;
    event->accept(gesture);
    switch (gesture->state()) {
    case Qt::GestureStarted:
        endDrag();
        break;
    case Qt::GestureUpdated:
        // Each step carries its change since the last one; the finished step repeats it.
        if (gesture->changeFlags() & QPinchGesture::ScaleFactorChanged)
            zoomBy(gesture->scaleFactor());
        else
            endDrag();
        break;
    case Qt::GestureFinished:
    case Qt::GestureCanceled:
        // The fingers' release normally settles the photo; without a finger down (the
        // touch ended without one) it settles here.
        if (!_pressed)
            settle();
        break;
    default:
        break;
    }
}

void ImgViewer::loadFullSize(int i) {
    if (!holder(i))
        return;
    Holder& h = _mas[size_t(i)];
    if (h.full || h.loader || h.address.isEmpty())
        return;
    // ImgLoader decodes a picture at the size asked for (times the scale factor and the
    // pixel ratio) when it is larger than that, and never larger than it is: asking for the
    // cap on both sides gives the picture itself, or the cap on its long side.
    const double ratio =
        DeviceInfo::scaleFactor * (qGuiApp ? qMax(1.0, qGuiApp->devicePixelRatio()) : 1.0);
    const double side = fullSizeCap() / (ratio > 0 ? ratio : 1);
    h.loader = new ImgLoader(this);
    h.part = h.loader->load(h.address, ImgLoader::ALIGN_TOP_LEFT, side, side);
    h.loader->onLoad([this, i](QGraphicsObject* part) { fullSizeArrived(i, part); });
}

void ImgViewer::fullSizeArrived(int i, QGraphicsObject* part) {
    if (!holder(i))
        return;
    Holder& h = _mas[size_t(i)];
    const QPixmap bitmap = bitmapOf(QVariant::fromValue(part));
    const QSizeF before = sizeOf(h.item);
    if (!bitmap.isNull()) {
        setBitmap(h, bitmap);
        h.full = true;
    }
    h.part = nullptr;
    delete part;
    h.loader->deleteLater();
    h.loader = nullptr;
    // A placeholder, or a strip bitmap cut to other proportions, gives way to the photo's
    // own: fit it again unless the finger has it.
    const QSizeF after = sizeOf(h.item);
    if (i == _id && !_pressed && std::abs(after.height() - before.height()) > 0.5)
        fitOnScreen(h.item);
}

void ImgViewer::setBitmap(Holder& h, const QPixmap& bitmap) {
    h.pixmap->setPixmap(bitmap);
    const QSizeF own = bitmap.deviceIndependentSize();
    const double s = own.width() > 0 ? h.logicalWidth / own.width() : 1;
    h.pixmap->setScale(s);
    h.pixmap->setPos(-own.width() * s / 2, -own.height() * s / 2);
}
