#pragma once

#include "core/EventDispatcher.h"

#include <QGraphicsObject>
#include <QPixmap>
#include <QPointer>
#include <QVariant>
#include <memory>

class QGraphicsRectItem;
class TextBox;

// Base of every screen element. Gives an element a name, a one-time `init` when it first
// comes on screen (enters the scene), `rotate` on every ROTATE of the stage, a final
// `desctructor` when it leaves the screen, and optional bitmap copies of its drawing per
// orientation. An element is not re-used once it has left the screen.
//
// Add an element to its parent after construction (setParentItem). An element constructed
// with a parent that is already on screen gets its `init` on the next turn of the event
// loop, because a virtual `init` cannot reach the subclass from inside the constructor.
//
// Bitmap copies: `changeSize` lays the drawing out for a width and calls `makeBitmap`,
// `showBitmap` then shows the copy of the current orientation in place of the children.
// The children are taken off the screen, not deleted: the subclass keeps its pointers to
// them and can lay them out and render them again (an avatar that arrives later). Child
// elements among them leave the screen like any removed element, so build a drawing that
// is to be rendered again from plain items. A copy is drawn 1:1 in the element's own
// coordinates, which are screen points: scale the drawing, never an element that shows
// copies.
class BasicUIElement : public QGraphicsObject, public EventDispatcher {
    Q_OBJECT
public:
    explicit BasicUIElement(QGraphicsItem* parent = nullptr);
    ~BasicUIElement() override;

    QString elementName() const { return _elementName; }
    void setElementName(const QString& n) { _elementName = n; }
    // QGraphicsItem already has type(); the page-chosen kind is read as elementType.
    QVariant elementType() const { return _type; }
    void setElementType(const QVariant& t) { _type = t; }

    // Without copies, the height of the visible drawing in the parent's units. Once copies
    // exist, the height of the current orientation's copy in screen points, read from
    // DeviceInfo::aspectRatio: right after a turn it already answers for the new
    // orientation, before anything is rendered again.
    virtual double height() const;

    // Renders `part` into the copy for `orientation` (PORTRAIT, anything else is
    // landscape): a bitmap on opaque white, as wide and high as the part's visible drawing
    // (from the part's origin to its right and bottom edges) times the scale factor, at the
    // screen's device pixel ratio. The drawing is taken in the part's own coordinates: its
    // position and scale do not count. `part` may be the element itself (its children,
    // shown or set aside by showBitmap, are the drawing). Replacing the copy on screen
    // repaints it. Does nothing after the element has left the screen.
    void makeBitmap(QGraphicsItem* part, const QString& orientation);
    // Once both copies exist: takes every child off the screen and shows the copy that
    // matches DeviceInfo::aspectRatio. With a copy missing it leaves everything as it is,
    // unless the copies were released or only measured (bitmapsReleased): then the element
    // takes its copy's room for the orientation at once, and paints it once it has pixels.
    void showBitmap();
    // Calls changeSize for portrait, then landscape, each with its screen width: the
    // current orientation's is screenWidth, the other's screenHeight + statusBarHeight.
    void bothSizeOfContent();
    // Calls changeSize for `orientation` alone, with its width as bothSizeOfContent gives
    // it: for spreading the rendering of a row's copies over several frames.
    void sizeOfContent(const QString& orientation);
    // Lays the drawing out for `orientation` like sizeOfContent, but keeps only the copy's
    // size: the copy is left released (no pixels) until it is rendered again. For rows far
    // from the window that must take their new height at once.
    void measureContent(const QString& orientation);
    // The width an orientation's copy is laid out for: screenWidth for the current one,
    // screenHeight + statusBarHeight for the other.
    static double widthFor(const QString& orientation);
    // True when the copy for `orientation` (made or released) was laid out for another width
    // than widthFor gives now: a desktop window was resized. A phone's turn swaps the two
    // widths and leaves both copies good.
    bool isCopyStale(const QString& orientation) const;
    // Empty; subclasses lay their drawing out for `width` screen points and call makeBitmap.
    virtual void changeSize(double width, const QString& orientation);

    // Frees the pixels of both copies and keeps their sizes, so that height() and the
    // room the element takes on screen stay as they were; a shown copy paints nothing
    // until it is rendered again (bothSizeOfContent, then showBitmap). For long lists:
    // rows far from the viewport give their pixels back and render again on approach.
    void releaseBitmaps();
    // The same for the copy of one orientation alone.
    void releaseBitmap(const QString& orientation);
    // True once a copy's pixels were given back (or only its size was measured) and not all
    // of them have been rendered again.
    bool bitmapsReleased() const { return _released; }
    // Gives back everything the element can make again: by default the pixels of its
    // copies (releaseBitmaps). Rows of long lists also free the drawing they render from,
    // keeping only their record and the sizes of their copies.
    virtual void releaseContent();

    // An element kept by a long list (RowKeeper), which takes it off the screen when it is
    // far from the window and brings it back on approach: leaving the screen does not empty
    // it (no desctructor), and whoever keeps it deletes it in the end. `init` still runs
    // once, the first time it comes on screen.
    void setKept(bool kept) { _kept = kept; }
    bool isKept() const { return _kept; }

    bool hasBitmaps() const { return !_bmpPortrait.isNull() && !_bmpLandscape.isNull(); }
    // The size of the copy for `orientation` in screen points, made, released or measured;
    // empty while it was never laid out.
    QSizeF copySize(const QString& orientation) const;
    // The copy for `orientation`; a null pixmap until it is made.
    const QPixmap& bitmap(const QString& orientation) const;
    // Whether a copy is shown (after showBitmap) and which orientation's.
    bool isShowingBitmap() const { return !_shownOrientation.isEmpty(); }
    QString shownOrientation() const { return _shownOrientation; }
    // Pixels per screen point of new copies: that of the view showing the element's scene,
    // else the highest of the system's screens.
    double bitmapPixelRatio() const;

    static QPointF converToVectorClick(const QPointF& p);
    static QPointF converToRastrClick(const QPointF& p);

    bool isInited() const { return _inited; }
    bool isDestroyed() const { return _destroyed; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    virtual void init();
    virtual void rotate(const AppEvent& event = AppEvent());
    virtual void desctructor();
    // Rows whose page lays them out stop following ROTATE themselves.
    void unsubscribeRotate();
    // True while measureContent runs: changeSize lays out for the size alone, and need not
    // start anything that only the pixels need (fetching a picture).
    bool isMeasuring() const { return _measureOnly; }
    // Puts the smile pictures over the smile symbols of `textBox`, for a bitmap copy.
    // `textBox` must stand in a parent part p and `smileLayer` be a child of p at its origin.
    //
    // A symbol counts where it stands as a word of its own: between single blanks, or at the
    // text's start or end (a symbol glued to a comma or to a line break stays text). When the
    // text holds any symbol at all, the box gets 10 points of leading for good (TextLeading)
    // and its plain text with each symbol word replaced by a token ("s00", "s01", ... by the
    // symbol's place in AppInfo::smileSymbols()). The box is laid out once; where each token
    // word was laid out (WordSplitter::words) its picture goes into `smileLayer`, as high as
    // the word, centred on it, top-aligned, and the box leaves the token out of its drawing
    // (TextBox::setHiddenRanges) while the rest of its text stays as it is.
    //
    // Returns an empty part added to p, which the caller gives back when the copy is made;
    // without a parent nothing happens and the caller owns it.
    //
    // Caller protocol, once per orientation while the copies are made:
    //   1. empty `smileLayer` (delete its children);
    //   2. remember textBox->toPlainText();
    //   3. QGraphicsItem* part = insertSmiles(textBox, smileLayer);
    //   4. lay the rest out from textBox's height (it counts the leading when smiles were
    //      found);
    //   5. render the copy (makeBitmap): it shows the text and the pictures;
    //   6. WordSplitter::restore(part, textBox) (the part deleted, the box in its slot), then
    //      textBox->setText(remembered) (or replaceText), which also shows every word again.
    QGraphicsItem* insertSmiles(TextBox* textBox, QGraphicsItem* smileLayer);

    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    QGraphicsObject* _h = this;
    QString _elementName;
    QPixmap _bmpPortrait;
    QPixmap _bmpLandscape;
    QVariant _type = 0;

private:
    void enterScreen();
    const QPixmap& shownBitmap() const;

    bool _inited = false;
    bool _destroyed = false;
    // Orientation of the copy on screen; empty while the children show.
    QString _shownOrientation;
    // Sizes of the copies in screen points, kept while their pixels are released.
    QSizeF _sizePortrait;
    QSizeF _sizeLandscape;
    // The widths the copies were laid out for.
    double _widthPortrait = 0;
    double _widthLandscape = 0;
    bool _released = false;
    bool _measureOnly = false;
    bool _kept = false;
    // Holds the children while a copy shows: off the scene, so they cost nothing there.
    std::unique_ptr<QGraphicsRectItem> _offScreen;
    // The stage ROTATE was subscribed on: ids are only unique within one dispatcher.
    EventDispatcher::Ref _rotateStage;
    int _rotateListener = 0;
};
