#pragma once

#include "ui/ArtPart.h"
#include "ui/BasicUIElement.h"
#include "ui/TextBox.h"

#include <QPointer>
#include <QString>

class ImgLoader;

// A row of the member and news lists: an editor drawing laid out once per orientation into a
// bitmap copy, with a member's avatar fetched into the drawing's `ava/img`.
//
// A row is its record first. The drawing (the art, its texts, the avatar and its fetch) is
// made when a copy is to be laid out and, for a row kept by a long list (RowKeeper), given
// back with the copies' pixels when the list takes the row off the screen (releaseContent):
// a far row keeps its record and the sizes of its copies. Measuring a row that has no drawing
// makes one for the while and lets it go again, without fetching its avatar.
//
// A row on its own (not kept) makes both copies when it first comes on screen and renders them
// again when its avatar arrives. A kept row leaves its copies to its list; when its look
// changes (the avatar came, the member tapped its toggle) it renders the copy on screen at once
// and gives up the other one, which the list makes again when it comes to it.
//
// The rows follow ROTATE themselves: a turn only swaps the copy shown.
class DrawnRow : public BasicUIElement {
    Q_OBJECT
public:
    // Copies are made of `drawing` (a name for ArtLoader); the avatar comes from `avatar`, none
    // when it is empty.
    DrawnRow(const QString& drawing, const QString& avatar, QGraphicsItem* parent = nullptr);
    ~DrawnRow() override;

    // For the page's layout: gives the row the sizes of its copies for the widths of now
    // (copies never laid out, or laid out for a window since resized), measuring only where
    // the row has no pixels to keep; then shows the current orientation's.
    void layOut();
    // Frees the drawing, its texts and the avatar's fetch with the copies' pixels; the record
    // and the sizes stay.
    void releaseContent() override;

    // The drawing the copies are made from; null while the row has none.
    ArtPart* drawing() const { return _drawing; }
    QString avatarAddress() const { return _avatar; }

    // Moves `part` so that the top left of what it shows lands on `topLeft`.
    static void placeTopLeft(QGraphicsItem* part, const QPointF& topLeft);
    // The bottom of what `item` shows, in its parent's coordinates.
    static double bottomOf(const QGraphicsItem* item);

signals:
    // The avatar is in the row's copies.
    void avatarShown();

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;

    // Makes the drawing when the row has none: the art, the subclass's texts (fill) and,
    // unless the row is only being measured, the avatar. Subclasses call it first in
    // changeSize.
    void ensureDrawing();
    // Fills a new drawing with what the record says.
    virtual void fill() = 0;
    // Renders the copies again for a changed look (see the class comment).
    void redraw();

    QPointer<ArtPart> _drawing;

private:
    void startAvatar();
    void releaseDrawing();

    QString _drawingName;
    QString _avatar;
    QPointer<ImgLoader> _avaLoader;
    // The avatar was known when the drawing was made: the copies show it from the start.
    bool _avatarAtOnce = false;
};
