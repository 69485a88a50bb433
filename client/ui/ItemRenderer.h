#pragma once

#include <QImage>
#include <QRectF>

class QGraphicsItem;
class QPainter;

// Paints an item and its visible descendants into a painter, in stacking order, without
// moving it to another scene (that would make elements think they left the screen).
class ItemRenderer {
public:
    // Paints `root`'s subtree with `root`'s own coordinates mapped onto the painter's.
    static void paint(QPainter* painter, QGraphicsItem* root);
    // Renders `root` into an image of `size` screen points at `dpr` pixels per point,
    // filled with `ground` first, with root's coordinates scaled by `scale`.
    static QImage render(QGraphicsItem* root, const QSizeF& size, double scale, double dpr,
                         const QColor& ground);
};
