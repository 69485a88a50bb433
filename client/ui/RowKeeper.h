#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

class BasicUIElement;
class Layer;
class QGraphicsItem;
class Timer;

// How a long list keeps its rows cheap: a row is its record and the sizes of its copies; only
// the rows near the visible window are in the content layer, with their copies and whatever
// they render from. One policy for every list of rows (the feed, a question's answers, the
// benchmarks).
//
// Distances are counted in viewport heights from the visible window:
// - a row that reaches into the window has the copy of the current orientation, rendered at
//   once if it lacks it, so that no frame ever shows a blank row (a jump of the scroll thumb
//   included);
// - rows within PREFETCH_DISTANCE make their copies ahead of time, one copy per turn of the
//   event loop, the nearest row first and the current orientation before the other; a row
//   joins the content layer once its current copy is made;
// - rows beyond RELEASE_DISTANCE leave the content layer and give back everything they can make
//   again (BasicUIElement::releaseContent), keeping their heights.
// The rows that reach into a span are found by a binary search over their places, so a frame
// costs the same however long the list: Qt's passes over the content layer see only the rows
// near the window, and the policy looks only at those.
//
// Rows are the caller's to make and lay out: adopt() each, place them (y and height, stacked
// from the top), then setRows() with all of them in order and setWindow(); setWindow() again on
// every move. A row
// off screen is a child of the keeper's own layer, off every scene, which holds it; a row on
// screen is a child of the content layer. deleteRows() deletes them all; the keeper deletes
// those it holds when it goes. Rows are marked kept (BasicUIElement::setKept): leaving the
// screen does not empty them.
class RowKeeper : public QObject {
    Q_OBJECT
public:
    static constexpr double PREFETCH_DISTANCE = 1.0;
    static constexpr double RELEASE_DISTANCE = 2.0;

    explicit RowKeeper(QGraphicsItem* content, QObject* parent = nullptr);
    ~RowKeeper() override;

    // Takes a new row into keeping, off screen.
    void adopt(BasicUIElement* row);
    // The adopted rows in screen order, placed: their tops and heights count from here until
    // the next call. Nothing is made or moved until the next setWindow, which should follow:
    // the rows' places have changed, and with them what the window shows.
    void setRows(const QList<BasicUIElement*>& rows);
    // Deletes every row, on screen and off, and lets go of the content layer: for a page
    // that is emptied.
    void deleteRows();

    // The visible window: `top` and `height` in the content layer's coordinates.
    void setWindow(double top, double height);

    const QList<BasicUIElement*>& rows() const { return _rows; }
    // The rows that reach into [from, to), as the index range [first, last).
    std::pair<int, int> rowsIn(double from, double to) const;
    // The row whose span holds `y` strictly inside, or -1.
    int rowAt(double y) const;
    bool isOnScreen(const BasicUIElement* row) const;
    int onScreenCount() const { return int(_live.size()); }
    // No copy is missing within the prefetch distance.
    bool isSettled() const;

signals:
    // A copy just made has another height than the row had: the rows need placing again.
    void heightsChanged();
    // Every row within the prefetch distance has both its copies.
    void settled();

private:
    void apply();
    void step();
    bool render(BasicUIElement* row, const QString& orientation);
    void attach(BasicUIElement* row);
    void park(BasicUIElement* row);
    double gapOf(int index) const;
    // The next copy to make within the prefetch distance: row index and orientation; -1 when
    // none is missing.
    std::pair<int, QString> nextCopy() const;

    QGraphicsItem* _content = nullptr;
    std::unique_ptr<Layer> _park;
    QList<BasicUIElement*> _rows;
    QHash<const BasicUIElement*, int> _index;
    std::vector<double> _tops;
    std::vector<double> _bottoms;
    // Rows in the content layer.
    QList<BasicUIElement*> _live;
    double _top = 0;
    double _height = 0;
    bool _hasWindow = false;
    bool _heightsChanged = false;
    bool _applying = false;
    Timer* _timer = nullptr;
};
