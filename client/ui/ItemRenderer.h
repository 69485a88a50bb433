#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QTransform>

class QGraphicsItem;
class QPainter;

// Paints an item and its visible descendants into a painter, in stacking order, without
// moving it to another scene (that would make elements think they left the screen). The
// item need not be in a scene at all: rows render drawings they have taken off the screen.
//
// What is painted is what the scene would paint: visibility, opacity (and the flags that
// stop it propagating), stacking behind the parent, clipping to the item's shape and
// clipping of children. Not painted: graphics effects and items that ignore
// transformations (they need a view); the root's own position, scale and opacity, since
// the root's coordinates are the target's.
class ItemRenderer {
public:
    // Paints `root`'s subtree with `root`'s coordinates mapped through `toTarget` onto the
    // painter's current transform. `withRootContent` false paints only the descendants.
    static void paint(QPainter* painter, QGraphicsItem* root,
                      const QTransform& toTarget = QTransform(), bool withRootContent = true);

    // The union of the bounding rectangles of the visible items of `root`'s subtree, in
    // `root`'s coordinates, cut by the shapes of items that clip their children. Items
    // that are hidden, or hidden by an ancestor, take no room.
    static QRectF visibleBounds(const QGraphicsItem* root, bool withRootContent = true);

    // An image of `size` screen points at `dpr` pixels per point, filled with `ground`.
    // An opaque ground gives Format_RGB32 (no alpha to blend when shown), any other
    // Format_ARGB32_Premultiplied. The pixel size is rounded up, at least 1 x 1.
    static QImage makeImage(const QSizeF& size, double dpr, const QColor& ground);

    // Renders `root` into a new image of `size` screen points at `dpr` pixels per point,
    // filled with `ground` first, with root's coordinates scaled by `scale`.
    static QImage render(QGraphicsItem* root, const QSizeF& size, double scale, double dpr,
                         const QColor& ground);

    // Turns on the smoothing every bitmap copy is drawn with.
    static void setRenderHints(QPainter* painter);
};
