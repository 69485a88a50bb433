#include "ItemRenderer.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>

namespace {

void paintItem(QPainter* painter, QGraphicsItem* item, QGraphicsItem* root,
               const QTransform& base, double opacity) {
    if (!item->isVisible())
        return;
    const double op = opacity * item->opacity();
    if (op <= 0.0)
        return;
    const QTransform t = (item == root ? QTransform() : item->itemTransform(root)) * base;
    const QList<QGraphicsItem*> children = item->childItems();
    // Children that stack behind their parent paint first.
    for (QGraphicsItem* child : children) {
        if (child->flags() & QGraphicsItem::ItemStacksBehindParent)
            paintItem(painter, child, root, base, op);
    }
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents)) {
        painter->save();
        painter->setTransform(t, false);
        painter->setOpacity(op);
        if (item->flags() & QGraphicsItem::ItemClipsToShape)
            painter->setClipPath(item->shape(), Qt::IntersectClip);
        QStyleOptionGraphicsItem option;
        option.exposedRect = item->boundingRect();
        item->paint(painter, &option, nullptr);
        painter->restore();
    }
    for (QGraphicsItem* child : children) {
        if (!(child->flags() & QGraphicsItem::ItemStacksBehindParent))
            paintItem(painter, child, root, base, op);
    }
}

} // namespace

void ItemRenderer::paint(QPainter* painter, QGraphicsItem* root) {
    paintItem(painter, root, root, painter->transform(), 1.0);
}

QImage ItemRenderer::render(QGraphicsItem* root, const QSizeF& size, double scale, double dpr,
                            const QColor& ground) {
    const QSize px(qMax(1, int(std::ceil(size.width() * dpr))),
                   qMax(1, int(std::ceil(size.height() * dpr))));
    QImage image(px, ground.alpha() == 255 ? QImage::Format_RGB32
                                           : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(ground);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    paintItem(&painter, root, root, painter.transform(), 1.0);
    return image;
}
