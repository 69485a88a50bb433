/*
 * Moves the rows of a long list between the content layer and a parking layer as the visible
 * window moves. Each setWindow() runs apply(), which parks far rows, renders and attaches those in
 * view, and starts a timer while copies are missing nearby. step() then makes one copy per timeout
 * and starts the timer again until nextCopy() finds none. Both rely on the places recorded by
 * setRows(), so after heightsChanged() the caller has to place the rows and call setRows() and
 * setWindow() again.
 */
#include "RowKeeper.h"

#include "BasicUIElement.h"
#include "Layer.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/Timer.h"

#include <algorithm>
#include <limits>

namespace {

QString currentOrientation() {
    return DeviceInfo::isPortrait() ? Const::PORTRAIT : Const::LANDSCAPE;
}

QString otherOrientation() {
    return DeviceInfo::isPortrait() ? Const::LANDSCAPE : Const::PORTRAIT;
}

} // namespace

RowKeeper::RowKeeper(QGraphicsItem* content, QObject* parent)
    : QObject(parent), _content(content), _park(std::make_unique<Layer>()) {
    _timer = new Timer(this);
    _timer->setSingleShot(true);
    _timer->setInterval(0);
    connect(_timer, &Timer::timeout, this, &RowKeeper::step);
}

// The rows off screen go with the park; those on screen went with the content layer.
RowKeeper::~RowKeeper() = default;

void RowKeeper::adopt(BasicUIElement* row) {
    if (!row)
        return;
    row->setKept(true);
    row->setParentItem(_park.get());
}

void RowKeeper::setRows(const QList<BasicUIElement*>& rows) {
    // _live is left alone: rows already in the content layer stay there until the next apply()
    // looks them up in the new index.
    _rows = rows;
    _index.clear();
    _index.reserve(rows.size());
    _tops.resize(size_t(rows.size()));
    _bottoms.resize(size_t(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        BasicUIElement* row = rows.at(i);
        _index.insert(row, i);
        _tops[size_t(i)] = row->y();
        _bottoms[size_t(i)] = row->y() + row->height();
    }
}

void RowKeeper::deleteRows() {
    _timer->stop();
    // The members are emptied before the deletion, so that whatever a row's destructor sets off
    // finds no pointer to a dying row.
    const QList<BasicUIElement*> rows = _rows;
    _rows.clear();
    _live.clear();
    _index.clear();
    _tops.clear();
    _bottoms.clear();
    _hasWindow = false;
    qDeleteAll(rows);
    // Adopted and never placed.
    const auto parked = _park->childItems();
    qDeleteAll(parked);
    // Nothing sets this again, so from here on apply() and nextCopy() return early and a later
    // setWindow() shows nothing.
    _content = nullptr;
}

void RowKeeper::setWindow(double top, double height) {
    _top = top;
    _height = height;
    _hasWindow = true;
    apply();
}

// With rows at 0-100, 100-200 and 200-300, the span 100 to 200 gives [1, 2): rows that only touch
// an end are left out.
std::pair<int, int> RowKeeper::rowsIn(double from, double to) const {
    // Rows are stacked, so their tops and their bottoms both rise with the index.
    const int first =
        int(std::upper_bound(_bottoms.begin(), _bottoms.end(), from) - _bottoms.begin());
    const int last = int(std::lower_bound(_tops.begin(), _tops.end(), to) - _tops.begin());
    // The max keeps the range from running backwards, as it could for an empty span at a row of no
    // height.
    return {first, std::max(first, last)};
}

int RowKeeper::rowAt(double y) const {
    // The last row whose top lies above y. With rows at 0-100 and 100-200, y 150 finds row 1,
    // while y 100 finds row 0, fails the bottom test and gives -1.
    const int i = int(std::lower_bound(_tops.begin(), _tops.end(), y) - _tops.begin()) - 1;
    return i >= 0 && y < _bottoms[size_t(i)] ? i : -1;
}

bool RowKeeper::isOnScreen(const BasicUIElement* row) const {
    return row && _content && row->parentItem() == _content;
}

double RowKeeper::gapOf(int i) const {
    // For a window from 1000 to 1800, a row ending at 900 and one starting at 1900 both have a gap
    // of 100; a row that reaches in has 0.
    return std::max({0.0, _top - _bottoms[size_t(i)], _tops[size_t(i)] - (_top + _height)});
}

std::pair<int, QString> RowKeeper::nextCopy() const {
    if (!_content || !_hasWindow || _rows.isEmpty())
        return {-1, QString()};
    const double reach = PREFETCH_DISTANCE * std::max(1.0, _height);
    const auto [first, last] = rowsIn(_top - reach, _top + _height + reach);
    for (const QString& o : {currentOrientation(), otherOrientation()}) {
        int best = -1;
        double bestGap = std::numeric_limits<double>::max();
        for (int i = first; i < last; ++i) {
            if (!_rows.at(i)->bitmap(o).isNull())
                continue;
            const double gap = gapOf(i);
            // Strictly smaller, so of rows equally near the upper one wins, and rows in view are
            // taken from the top down.
            if (gap < bestGap) {
                best = i;
                bestGap = gap;
            }
        }
        if (best >= 0)
            return {best, o};
    }
    return {-1, QString()};
}

bool RowKeeper::isSettled() const {
    return nextCopy().first < 0;
}

bool RowKeeper::render(BasicUIElement* row, const QString& orientation) {
    const double before = row->height();
    row->sizeOfContent(orientation);
    row->showBitmap();
    // Only noted here; the callers emit the signal after their loops, since a slot that calls
    // setRows() would change the rows under them.
    if (row->height() != before)
        _heightsChanged = true;
    return !row->bitmap(orientation).isNull();
}

void RowKeeper::attach(BasicUIElement* row) {
    // Keeps a row from being listed twice in _live, where park() removes just one entry.
    if (isOnScreen(row))
        return;
    row->setParentItem(_content);
    _live.append(row);
}

void RowKeeper::park(BasicUIElement* row) {
    _live.removeOne(row);
    row->setParentItem(_park.get());
    row->releaseContent();
}

void RowKeeper::apply() {
    // A setWindow() that comes in while rows are being moved stores its values but starts no
    // second pass.
    if (!_content || !_hasWindow || _applying)
        return;
    _applying = true;
    // For a window from 3000 to 3600, rows reaching into 1800-4800 may stay and those in 2400-4200
    // are attached early. The band between keeps small moves back and forth from parking and
    // rendering the same row repeatedly.
    const double v = std::max(1.0, _height);
    const QString now = currentOrientation();

    // Far rows go first, so that what the window needs is made with the least held.
    const auto [keepFirst, keepLast] =
        rowsIn(_top - RELEASE_DISTANCE * v, _top + _height + RELEASE_DISTANCE * v);
    // A copy, because park() removes rows from _live during the loop.
    const QList<BasicUIElement*> live = _live;
    for (BasicUIElement* row : live) {
        // A row that is no longer in the list gets -1, which is below any keepFirst, and is
        // parked.
        const int i = _index.value(row, -1);
        if (i < keepFirst || i >= keepLast)
            park(row);
    }
    // What the window shows cannot wait.
    const auto [first, last] = rowsIn(_top, _top + _height);
    for (int i = first; i < last; ++i) {
        BasicUIElement* row = _rows.at(i);
        if (row->bitmap(now).isNull())
            render(row, now);
        attach(row);
    }
    // Near rows whose copy is ready come on screen before they are needed.
    const auto [nearFirst, nearLast] =
        rowsIn(_top - PREFETCH_DISTANCE * v, _top + _height + PREFETCH_DISTANCE * v);
    for (int i = nearFirst; i < nearLast; ++i) {
        if (!_rows.at(i)->bitmap(now).isNull())
            attach(_rows.at(i));
    }
    _applying = false;
    if (!isSettled())
        _timer->start();
    // Comes last, with _applying and the flag already cleared, so that a slot can call setRows()
    // and setWindow() and get a full pass.
    if (_heightsChanged) {
        _heightsChanged = false;
        emit heightsChanged();
    }
}

void RowKeeper::step() {
    const auto [i, orientation] = nextCopy();
    // Happens when the missing copies were made, or left the prefetch distance, after the timer
    // was started.
    if (i < 0) {
        emit settled();
        return;
    }
    BasicUIElement* row = _rows.at(i);
    // A row that makes no copy would be asked again at every turn; the next move retries.
    const bool made = render(row, orientation);
    if (made && orientation == currentOrientation())
        attach(row);
    // A slot may replace or delete the rows here, so neither i nor row is used afterwards;
    // isSettled() below looks at the new state.
    if (_heightsChanged) {
        _heightsChanged = false;
        emit heightsChanged();
    }
    if (!made)
        return;
    if (isSettled())
        emit settled();
    else
        _timer->start();
}
