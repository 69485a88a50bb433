#pragma once

#include "ui/BasicUIElement.h"

#include <QJsonObject>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

class ArtPart;
class QGraphicsPixmapItem;
class RemotePictures;
class TextBox;

// One place a tap on a block's copy can land: a name, its rectangle in the block's design
// points, the orientation it was laid out for and, for photos, the photo's index.
struct TapArea {
    TapArea() = default;
    TapArea(const QString& n, const QRectF& r, int photo = -1) : name(n), rect(r), id(photo) {}
    QString name;
    QRectF rect;
    QString orient;
    int id = -1;
};

// What the question block and the rows of a thread share: they show bitmap copies (one per
// orientation) that the question page stacks, they are told of taps as points relative to
// their top left in screen points, and they resolve a tap against the areas their last layout
// pass left for the current orientation. None follows ROTATE itself: the page calls
// rotateBlock from its own layout.
class ThreadBlock : public BasicUIElement {
    Q_OBJECT
public:
    // The most of one text a thread shows: more than the site takes from a member (5,000
    // characters), while a text of megabytes, or of thousands of line breaks, would make a
    // copy taller than any bitmap may be.
    static constexpr int MAX_TEXT_CHARS = 6000;
    static constexpr int MAX_TEXT_LINES = 200;

    explicit ThreadBlock(QGraphicsItem* parent = nullptr);

    // Shows the copy of the current orientation, laying the block out first where it has none
    // or its width has changed.
    virtual void rotateBlock();
    // A tap at `point`, in screen points from the block's top left.
    virtual void click(const QPointF& point) = 0;
    // What the block shows depends on something that has changed since it was laid out (the
    // smile pictures arrived): it lays itself out afresh at its next rotateBlock.
    virtual void refresh() {}

    const QList<TapArea>& tapAreas() const { return _activeElement; }
    // The first area, in list order, of the current orientation that holds `designPoint`.
    const TapArea* areaAt(const QPointF& designPoint) const;

    // `html` into `box`, cut after MAX_TEXT_CHARS characters or MAX_TEXT_LINES breaks with "…".
    static void setCappedHtml(TextBox* box, const QString& html);
    // A title or text of the thread as a block keeps it: bounded to twice what it shows (the
    // cut of setCappedHtml has the last word), whatever the reply held.
    static QString boundedHtml(const QString& html);
    // A member's name and surname as a block shows them, each within the house's limit.
    static QString memberName(const QJsonObject& record);
    // A text box in the thread's main format: "Myriad Pro" at `size`, left aligned, wrapping.
    static TextBox* makeTextBox(double size, unsigned color, QGraphicsItem* parent);
    // A site path ("/...") as an address on the site: SITE_URL without its final "/", then
    // the path.
    static QString siteAddress(const QString& path);

signals:
    // A copy came out of another height than before (a refreshed layout): the page stacks
    // its rows again.
    void grew();

protected:
    // The areas of one orientation's pass replace those of the previous pass for it.
    void setTapAreas(const QString& orientation, const QList<TapArea>& areas);
    // Renders `item` in grey scale into a picture that stands in its place (a sibling at its
    // position, above it) while `item` is hidden: copies are rendered without graphics
    // effects, so a greyed part of a copy is drawn grey this way. Delete the stand-in and
    // show `item` again once the copy is made.
    static QGraphicsPixmapItem* greyStandIn(QGraphicsItem* item);
    // Renders the copy for the current orientation again (and gives up the other, which is
    // made when next needed); a block on its own renders both. Emits grew() when the height
    // changed.
    void redraw();
    // Lays the photo strip `strip` (a part whose first child is its background) out W wide:
    // without photos it is hidden and takes no room; with them its background is as high as
    // a photo + 20 (whether or not they have arrived, so that the block's height does not
    // depend on the pictures) and the photos that arrived stand in it from x = 10, 10 apart,
    // cut at its right edge. Gives the photos' rectangles in the strip's parent's coordinates.
    static QList<QRectF> layoutStrip(ArtPart* strip, const RemotePictures* photos, double W,
                                     double photoHeight);
    // Puts the first picture `avatar` has received into the round frame `ava` (its part
    // "img"), cut to the frame's circle and centred; once per drawing, so a drawing laid out
    // again keeps the one it has.
    static void putAvatar(ArtPart* ava, const RemotePictures* avatar);
    // The bottom and right of what `item` shows, in its parent's coordinates.
    static double bottomOf(const QGraphicsItem* item);
    static double rightOf(const QGraphicsItem* item);
    static QRectF shownRect(const QGraphicsItem* item);
    // Moves `part` so that the top left of what it shows lands on `topLeft`.
    static void placeTopLeft(QGraphicsItem* part, const QPointF& topLeft);
    static QString currentOrientation();

    QList<TapArea> _activeElement;
    // Set by refresh: the next rotateBlock lays both copies out again.
    bool _layOutAgain = false;
};
