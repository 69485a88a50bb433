/*
 * Shared ground of a thread's blocks: it keeps their copies for portrait and landscape up to date
 * and helps build their content. rotateBlock() fills in copies that are missing or stale, redraw()
 * renews them after a change of content, and both finish with showBitmap(). Tap areas are stored
 * with their orientation, so a point is looked up only among those of the current one. The
 * remaining functions cap html, place parts by what is visible of them, and turn the bitmaps of
 * RemotePictures into strips and avatars.
 */
#include "ThreadBlock.h"

#include "RemotePictures.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/HtmlLimiter.h"
#include "core/InputLimits.h"
#include "core/Json.h"
#include "ui/ArtPart.h"
#include "ui/ItemRenderer.h"
#include "ui/TextBox.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QPainter>
#include <cmath>
#include <utility>

ThreadBlock::ThreadBlock(QGraphicsItem* parent) : BasicUIElement(parent) {
    unsubscribeRotate();
}

void ThreadBlock::rotateBlock() {
    // Read and cleared before the loop, so one request renews both orientations and is then used
    // up.
    const bool again = std::exchange(_layOutAgain, false);
    for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
        if (again || copySize(o).isEmpty() || isCopyStale(o)) {
            // A kept block is only measured here; one that is not kept goes through
            // sizeOfContent().
            if (isKept())
                measureContent(o);
            else
                sizeOfContent(o);
        }
    }
    showBitmap();
}

// The first match in list order wins where areas overlap. The pointer leads into _activeElement,
// so it must not be held across a setTapAreas() call, which replaces that list.
const TapArea* ThreadBlock::areaAt(const QPointF& designPoint) const {
    const QString now = currentOrientation();
    for (const TapArea& area : _activeElement) {
        if (area.orient == now && area.rect.contains(designPoint))
            return &area;
    }
    return nullptr;
}

// Replaces the areas of one orientation and leaves the other's alone. Whatever orientation the
// given areas carry is overwritten, so callers need not fill it in.
void ThreadBlock::setTapAreas(const QString& orientation, const QList<TapArea>& areas) {
    QList<TapArea> kept;
    for (const TapArea& area : std::as_const(_activeElement)) {
        if (area.orient != orientation)
            kept << area;
    }
    for (TapArea area : areas) {
        area.orient = orientation;
        kept << area;
    }
    _activeElement = kept;
}

void ThreadBlock::setCappedHtml(TextBox* box, const QString& html) {
    if (!box)
        return;
    // Bounded before the document sees it; the cut counts as the laid-out text does.
    box->setHtml(boundedHtml(html));
    box->cutShown(MAX_TEXT_CHARS, MAX_TEXT_LINES);
}

TextBox* ThreadBlock::makeTextBox(double size, unsigned color, QGraphicsItem* parent) {
    auto* box = new TextBox(parent);
    box->setFormat(QStringLiteral("Myriad Pro"), size, QColor::fromRgb(color), Qt::AlignLeft);
    return box;
}

// Joins with one slash whether the base ends in one, the path starts with one, both or neither:
// "a.jpg" and "/a.jpg" give the same address.
QString ThreadBlock::siteAddress(const QString& path) {
    QString base = AppInfo::SITE_URL;
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
}

QGraphicsPixmapItem* ThreadBlock::greyStandIn(QGraphicsItem* item) {
    if (!item || !item->parentItem() || !item->isVisible())
        return nullptr;
    const QRectF bounds = ItemRenderer::visibleBounds(item);
    if (bounds.isEmpty())
        return nullptr;
    // Sharp at the size the copy is rendered at.
    const double s = (DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1) * 2;
    QImage image((bounds.size() * s).toSize().expandedTo(QSize(1, 1)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read and changed below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(s, s);
        p.translate(-bounds.topLeft());
        ItemRenderer::paint(&p, item);
    }
    // Each pixel's brightness, its alpha kept (premultiplied: the grey stays premultiplied).
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // The weights add up to 32, so white stays 255, while pure red becomes 255 * 11 / 32 =
            // 87. As no premultiplied channel exceeds its alpha, the grey does not either.
            const int g = (qRed(c) * 11 + qGreen(c) * 16 + qBlue(c) * 5) / 32;
            line[x] = qRgba(g, g, g, qAlpha(c));
        }
    }
    auto* standIn = new QGraphicsPixmapItem(QPixmap::fromImage(image), item->parentItem());
    standIn->setTransformationMode(Qt::SmoothTransformation);
    // In the item's place: its own coordinates mapped as the item maps them.
    standIn->setPos(item->pos());
    // Applied from left to right: image pixels shrink back to the item's units, move to where its
    // visible bounds begin, then follow the item's own transform.
    standIn->setTransform(QTransform::fromScale(1 / s, 1 / s) *
                          QTransform::fromTranslate(bounds.left(), bounds.top()) *
                          item->transform());
    standIn->setZValue(item->zValue());
    item->setVisible(false);
    return standIn;
}

// A kept block redoes only the current orientation, and only if it had a bitmap or a size there;
// the other one's bitmap is dropped so that the old content is not shown after a turn. grew() is
// emitted on any change of height, shrinking included.
void ThreadBlock::redraw() {
    const double before = height();
    if (isKept()) {
        const QString now = currentOrientation();
        const QString other = now == Const::PORTRAIT ? Const::LANDSCAPE : Const::PORTRAIT;
        releaseBitmap(other);
        if (!bitmap(now).isNull() || !copySize(now).isEmpty())
            sizeOfContent(now);
    } else if (isInited()) {
        bothSizeOfContent();
    }
    showBitmap();
    if (height() != before)
        emit grew();
}

// In the parent's coordinates. A null item gives an empty rectangle at the origin, so bottomOf()
// and rightOf() return 0 for it.
QRectF ThreadBlock::shownRect(const QGraphicsItem* item) {
    return item ? item->mapRectToParent(ItemRenderer::visibleBounds(item)) : QRectF();
}

double ThreadBlock::bottomOf(const QGraphicsItem* item) {
    return shownRect(item).bottom();
}

double ThreadBlock::rightOf(const QGraphicsItem* item) {
    return shownRect(item).right();
}

void ThreadBlock::placeTopLeft(QGraphicsItem* part, const QPointF& topLeft) {
    if (!part)
        return;
    const QRectF shown = shownRect(part);
    // Moves by the gap between the wanted and the visible corner, since a part's origin need not
    // be its visible corner: at (10, 10) but visible from (7, 8), a part sent to (20, 20) gets
    // position (23, 22).
    part->setPos(part->pos() + topLeft - shown.topLeft());
}

QString ThreadBlock::currentOrientation() {
    return DeviceInfo::isPortrait() ? Const::PORTRAIT : Const::LANDSCAPE;
}

// Returns the photos' rectangles in the coordinates of the strip's parent, in the order of
// arrived(), so an index in one list fits the other. The strip hides only when there are no
// addresses; while photos are still on the way it already takes its full height.
QList<QRectF> ThreadBlock::layoutStrip(ArtPart* strip, const RemotePictures* photos, double W,
                                       double photoHeight) {
    QList<QRectF> rects;
    if (!strip)
        return rects;
    const QList<QGraphicsItem*> children = strip->childItems();
    if (!photos || photos->addresses().isEmpty()) {
        strip->setVisible(false);
        return rects;
    }
    strip->setVisible(true);
    constexpr double SAFE = AppInfo::SAFE_ZONE;
    const double h = photoHeight + 2 * SAFE;
    if (auto* bg = children.isEmpty() ? nullptr : dynamic_cast<ArtPart*>(children.first()))
        bg->setSize(W, h);
    // The pictures of the last pass go; they are made again from the bitmaps.
    for (QGraphicsItem* child : children) {
        // The loop runs over a copy of the child list, so deleting here does not disturb it. The
        // mark set on the clip item below is what tells old photos from the strip's own art.
        if (child->data(0).toString() == QLatin1String("photos"))
            delete child;
    }
    auto* clip = new QGraphicsRectItem(0, 0, W, h, strip);
    clip->setData(0, QStringLiteral("photos"));
    clip->setPen(Qt::NoPen);
    clip->setBrush(Qt::NoBrush);
    clip->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    double x = SAFE;
    for (const RemotePictures::Picture& picture : photos->arrived()) {
        auto* item = new QGraphicsPixmapItem(picture.bitmap, clip);
        item->setTransformationMode(Qt::SmoothTransformation);
        const QSizeF logical = item->boundingRect().size();
        // Photos share one height and keep their proportions: a 200 by 50 bitmap at photoHeight
        // 100 gets k = 2 and is 400 wide. Those running past W are cut by the clip.
        const double k = logical.height() > 0 ? photoHeight / logical.height() : 1;
        item->setScale(k);
        item->setPos(x, SAFE);
        const QRectF r(x, SAFE, logical.width() * k, photoHeight);
        rects << strip->mapRectToParent(r);
        x = r.right() + SAFE;
    }
    return rects;
}

void ThreadBlock::putAvatar(ArtPart* ava, const RemotePictures* avatar) {
    if (!ava || !avatar || avatar->arrived().isEmpty())
        return;
    ArtPart* img = ava->part(QStringLiteral("img"));
    if (!img || img->data(0).toBool())
        return;
    // Marks the frame as filled, so later calls add no second picture. It is set only once a
    // picture is here, which lets a call made too early be repeated.
    img->setData(0, true);
    const RemotePictures::Picture picture = avatar->arrived().first();
    // The frame is round: the picture is cut to its circle.
    auto* round = new QGraphicsEllipseItem(img->mapRectFromParent(ava->contentRect()), img);
    round->setPen(Qt::NoPen);
    round->setBrush(Qt::NoBrush);
    round->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    auto* item = new QGraphicsPixmapItem(picture.bitmap, round);
    item->setTransformationMode(Qt::SmoothTransformation);
    const QSizeF logical = item->boundingRect().size();
    const double k = logical.width() > 0 ? picture.size.width() / logical.width() : 1;
    item->setScale(k);
    // Centred on the origin of img: 80 by 80 shown 40 wide has k = 0.5 and sits at (-20, -20).
    item->setPos(-logical.width() * k / 2, -logical.height() * k / 2);
}

QString ThreadBlock::boundedHtml(const QString& html) {
    HtmlLimiter::Limits limits = HtmlLimiter::box();
    // Twice what setCappedHtml() finally shows, so this coarse bound leaves the exact cut to
    // cutShown().
    limits.chars = 2 * MAX_TEXT_CHARS;
    limits.breaks = 2 * MAX_TEXT_LINES;
    // Markup around every word and entities for every letter still fit.
    limits.source = 16 * MAX_TEXT_CHARS;
    return HtmlLimiter::limit(html, limits);
}

// Each part is cut on its own, so a long name cannot push out the surname. Trimming drops the
// joining space when either part is empty.
QString ThreadBlock::memberName(const QJsonObject& record) {
    const auto part = [&record](const char* field) {
        return InputLimits::cut(Json::toText(record.value(QLatin1String(field))),
                                InputLimits::MAX_NAME_CHARS);
    };
    return (part("name") + QLatin1Char(' ') + part("surname")).trimmed();
}
