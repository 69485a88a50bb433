#include "ItemRenderer.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace {

// One walk over the subtree. `toDevice` maps the item's coordinates onto the painter's
// world; `opacity` is the item's effective opacity, computed the way the scene does it.
void paintItem(QPainter* painter, QGraphicsItem* item, const QTransform& toDevice, double opacity,
               bool withContent, QStyleOptionGraphicsItem& option) {
    const QGraphicsItem::GraphicsItemFlags flags = item->flags();
    // Opacity handed down to the children: a parent may keep its own to itself.
    const double down =
        (flags & QGraphicsItem::ItemDoesntPropagateOpacityToChildren) ? 1.0 : opacity;
    const QList<QGraphicsItem*> children = item->childItems();
    const bool clipsChildren =
        (flags & QGraphicsItem::ItemClipsChildrenToShape) && !children.isEmpty();
    if (clipsChildren) {
        painter->save();
        painter->setWorldTransform(toDevice);
        painter->setClipPath(item->shape(), Qt::IntersectClip);
    }

    auto paintChild = [&](QGraphicsItem* child) {
        if (!child->isVisibleTo(item))
            return;
        const double own = child->opacity();
        const double op =
            (child->flags() & QGraphicsItem::ItemIgnoresParentOpacity) ? own : own * down;
        paintItem(painter, child, child->itemTransform(item) * toDevice, op, true, option);
    };

    // childItems() is in stacking order, those that stack behind their parent first.
    int i = 0;
    for (; i < children.size(); ++i) {
        if (!(children.at(i)->flags() & QGraphicsItem::ItemStacksBehindParent))
            break;
        paintChild(children.at(i));
    }
    if (withContent && opacity > 0.0 && !(flags & QGraphicsItem::ItemHasNoContents)) {
        painter->save();
        painter->setWorldTransform(toDevice);
        painter->setOpacity(opacity);
        if (flags & QGraphicsItem::ItemClipsToShape)
            painter->setClipPath(item->shape(), Qt::IntersectClip);
        option.exposedRect = item->boundingRect();
        option.rect = option.exposedRect.toAlignedRect();
        item->paint(painter, &option, nullptr);
        painter->restore();
    }
    for (; i < children.size(); ++i)
        paintChild(children.at(i));

    if (clipsChildren)
        painter->restore();
}

// Each item's rectangle goes straight into the root's coordinates: mapping a rotated
// child's bounds through every ancestor's bounds would inflate them at each step.
QRectF boundsOf(const QGraphicsItem* item, const QTransform& toRoot, bool withContent) {
    QRectF rect;
    if (withContent && !(item->flags() & QGraphicsItem::ItemHasNoContents))
        rect = toRoot.mapRect(item->boundingRect());
    QRectF children;
    const QList<QGraphicsItem*> list = item->childItems();
    for (const QGraphicsItem* child : list) {
        if (child->isVisibleTo(item))
            children |= boundsOf(child, child->itemTransform(item) * toRoot, true);
    }
    if (!children.isNull() && (item->flags() & QGraphicsItem::ItemClipsChildrenToShape))
        children &= toRoot.mapRect(item->shape().boundingRect());
    return rect | children;
}

} // namespace

void ItemRenderer::paint(QPainter* painter, QGraphicsItem* root, const QTransform& toTarget,
                         bool withRootContent) {
    if (!painter || !root)
        return;
    QStyleOptionGraphicsItem option;
    painter->save();
    paintItem(painter, root, toTarget * painter->worldTransform(), 1.0, withRootContent, option);
    painter->restore();
}

QRectF ItemRenderer::visibleBounds(const QGraphicsItem* root, bool withRootContent) {
    return root ? boundsOf(root, QTransform(), withRootContent) : QRectF();
}

QImage ItemRenderer::makeImage(const QSizeF& size, double dpr, const QColor& ground) {
    // A hair of rounding noise (0.30000000004 x 10) must not add a whole pixel row.
    auto pixels = [dpr](double points) { return qMax(1, int(std::ceil(points * dpr - 1e-6))); };
    QImage image(pixels(size.width()), pixels(size.height()),
                 ground.alpha() == 255 ? QImage::Format_RGB32
                                       : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(ground);
    return image;
}

QImage ItemRenderer::render(QGraphicsItem* root, const QSizeF& size, double scale, double dpr,
                            const QColor& ground) {
    QImage image = makeImage(size, dpr, ground);
    QPainter painter(&image);
    setRenderHints(&painter);
    painter.scale(scale, scale);
    paint(&painter, root);
    painter.end();
    return image;
}

void ItemRenderer::setRenderHints(QPainter* painter) {
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                            QPainter::SmoothPixmapTransform);
}
