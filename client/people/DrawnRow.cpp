#include "DrawnRow.h"

#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "ui/ArtLoader.h"
#include "ui/ImgLoader.h"
#include "ui/ItemRenderer.h"
#include "ui/TextBox.h"

#include <QFontMetricsF>
#include <QGraphicsEllipseItem>
#include <QPen>

namespace {

QString currentOrientation() {
    return DeviceInfo::isPortrait() ? Const::PORTRAIT : Const::LANDSCAPE;
}

} // namespace

DrawnRow::DrawnRow(const QString& drawing, const QString& avatar, QGraphicsItem* parent)
    : BasicUIElement(parent), _drawingName(drawing), _avatar(avatar.trimmed()) {}

DrawnRow::~DrawnRow() = default;

void DrawnRow::init() {
    BasicUIElement::init();
    // A kept row's copies are its list's to make, when and as far as the window needs them.
    if (isKept())
        return;
    bothSizeOfContent();
    showBitmap();
}

void DrawnRow::rotate(const AppEvent&) {
    showBitmap();
}

void DrawnRow::ensureDrawing() {
    if (_drawing || isDestroyed())
        return;
    _avatarAtOnce = false;
    _drawing = ArtLoader::load(_drawingName, this);
    // While a copy shows, the drawing stays off the screen with the rest of the children.
    showBitmap();
    fill();
    if (!isMeasuring())
        startAvatar();
}

void DrawnRow::startAvatar() {
    // No address, no picture: fetching the site's front page instead would only fail. A
    // hidden frame (a line of news without an avatar) shows none either.
    ArtPart* ava = _drawing ? _drawing->part(QStringLiteral("ava")) : nullptr;
    ArtPart* img = ava ? ava->part(QStringLiteral("img")) : nullptr;
    if (!img || _avatar.isEmpty() || !ava->isVisibleTo(_drawing))
        return;
    // The picture is a square fitted to 100 × 100; the frame is round, so it is cut to the
    // frame's circle.
    auto* round =
        new QGraphicsEllipseItem(img->mapRectFromParent(ItemRenderer::visibleBounds(ava)), img);
    round->setPen(Qt::NoPen);
    round->setBrush(Qt::NoBrush);
    round->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    _avaLoader = new ImgLoader(this);
    QGraphicsObject* picture = _avaLoader->load(_avatar, ImgLoader::ALIGN_CENTER, 100, 100);
    picture->setParentItem(round);
    // Known already (the same member on another row, or this row before it went far): the
    // copies are made with it from the start, and its arrival changes nothing.
    _avatarAtOnce = !picture->childItems().isEmpty();
    _avaLoader->onLoad(ImgLoader::PartCallback([this](QGraphicsObject*) {
        if (!_avatarAtOnce)
            redraw();
        emit avatarShown();
    }));
}

void DrawnRow::redraw() {
    if (isDestroyed())
        return;
    if (isKept()) {
        const QString now = currentOrientation();
        releaseBitmap(now == Const::PORTRAIT ? Const::LANDSCAPE : Const::PORTRAIT);
        if (!bitmap(now).isNull())
            sizeOfContent(now);
    } else {
        bothSizeOfContent();
    }
    showBitmap();
}

void DrawnRow::layOut() {
    if (isDestroyed())
        return;
    const bool hadDrawing = !_drawing.isNull();
    for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
        if (!copySize(o).isEmpty() && !isCopyStale(o))
            continue;
        // A row on its own keeps pixels for both orientations; a kept row only takes its new
        // size and renders when its list brings it near.
        if (!isKept() && !bitmap(o).isNull())
            sizeOfContent(o);
        else
            measureContent(o);
    }
    // Made for measuring alone: a row far from the window keeps only its sizes.
    if (!hadDrawing && isKept())
        releaseDrawing();
    showBitmap();
}

void DrawnRow::releaseDrawing() {
    delete _avaLoader.data();
    delete _drawing.data();
    _avatarAtOnce = false;
}

void DrawnRow::releaseContent() {
    releaseDrawing();
    BasicUIElement::releaseContent();
}

void DrawnRow::placeTopLeft(QGraphicsItem* part, const QPointF& topLeft) {
    if (!part)
        return;
    const QRectF shown = part->mapRectToParent(ItemRenderer::visibleBounds(part));
    part->setPos(part->pos() + topLeft - shown.topLeft());
}

double DrawnRow::bottomOf(const QGraphicsItem* item) {
    return item ? item->mapRectToParent(ItemRenderer::visibleBounds(item)).bottom() : 0;
}
