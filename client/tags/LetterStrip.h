#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>

class ArtPart;
class QGraphicsItem;
class QGraphicsObject;
class ScrollController;

// One strip of letter buttons of the tag browser (`letterBtn`: label `txt`, frame 1 not
// chosen, frame 2 chosen): the buttons in a row or a column, 10 apart, scrolling along that
// axis only inside the strip's touch layer. The layer lies over the buttons; a tap on it (the
// quick-and-still rule of the pages) is reported with the index of the button under it.
//
// The buttons are views of the keys: the strip keeps a button only for the keys near the
// visible window and hands buttons over to other keys as the strip scrolls, so thousands of
// letters cost what a screenful does.
//
// Ownership: the page puts the strip's content and touch layer among its children (in the
// order it needs) and they go with it; until then the strip deletes them. The controller and
// the strip are QObjects of whoever made the strip.
class LetterStrip : public QObject {
    Q_OBJECT
public:
    // Design points between two buttons.
    static constexpr double GAP = 10;

    explicit LetterStrip(QObject* parent = nullptr);
    ~LetterStrip() override;

    // The strip's content layer (what scrolls), its touch layer and its controller.
    QGraphicsObject* cont() const { return _cont; }
    QGraphicsObject* mask() const { return _mask; }
    ScrollController* scroll() const { return _scroll; }

    // New keys (buttons) in strip order; none chosen.
    void setKeys(const QStringList& keys);
    void clear() { setKeys({}); }
    const QStringList& keys() const { return _keys; }
    bool isEmpty() const { return _keys.isEmpty(); }
    // The chosen button's index, -1 for none.
    int chosen() const { return _chosen; }
    void choose(int index);

    // The size of one button, as the drawing has it.
    QSizeF buttonSize() const { return _button; }
    // The strip's own extent: along its axis all buttons, across it one button.
    QSizeF size() const;

    // Lays the strip out with its top-left corner at `pos` (the page's units), the buttons in
    // a row (`horizontal`) or a column, the touch layer `viewport` long along the axis, and
    // attaches the controller afresh at `scrollPos` (kept within the range).
    void layout(bool horizontal, const QPointF& pos, double viewport, double scrollPos);
    bool isHorizontal() const { return _horizontal; }
    // The length of the touch layer along the axis.
    double viewportLength() const { return _viewport; }
    // Whether the buttons run past the window, so that the strip scrolls.
    bool scrolls() const;
    // The scroll position along the strip's axis; 0 while detached.
    double position() const;
    // Along the axis: a jump, or a glide when `animated`.
    void scrollTo(double pos, bool animated = false);
    void detach();

    // The index of the key whose button is under `scenePos`, -1 when none is.
    int indexAt(const QPointF& scenePos) const;
    // The button that shows key `index` now, null when it is far from the window (tests).
    ArtPart* buttonOf(int index) const;

signals:
    // A tap on the strip: the index of the button under it, or -1 between buttons.
    void tapped(int index);
    // A finger was lifted on the strip's touch layer.
    void released();

private:
    void bindButtons();
    double step() const;
    QRectF contentRect() const;

    QPointer<QGraphicsObject> _cont;
    QPointer<QGraphicsObject> _mask;
    ScrollController* _scroll = nullptr;
    QStringList _keys;
    int _chosen = -1;
    bool _horizontal = true;
    double _viewport = 0;
    QSizeF _button;
    // The buttons on hand, each with the index of the key it shows (-1: unused).
    QList<QPair<ArtPart*, int>> _pool;
};
