/*
 * Shows the news as a scrolling list whose records come by request and whose rows are made in
 * steps. Replies go to news, which keeps the records in _allNews and makes rows for the first of
 * them; showBatch makes more from the same store. layoutList then stacks the rows and sets the
 * scroll range, and manageCopies tells the keeper which stretch is visible. Row i of _newsList
 * belongs to record i of _allNews, so both lists must grow together. _nowLoading keeps getPosition
 * from asking again while a reply or batch is awaited.
 */
#include "NewsPage.h"

#include "NewsItem.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/Json.h"
#include "core/Timer.h"
#include "ui/Layer.h"
#include "ui/LoaderCircle.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>
#include <algorithm>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

} // namespace

NewsPage::NewsPage(QGraphicsItem* parent) : SimplePage(parent) {
    setElementName(Const::PAGE_NEWS);
    _bg = new QGraphicsRectItem(this);
    _bg->setPen(Qt::NoPen);
    _bg->setBrush(QColor::fromRgb(GROUND));
    _keeper = new RowKeeper(_cont, this);
    // Any move of the content (finger, glide, thumb drag, layout) may bring far rows near the
    // window.
    connect(_cont, &QGraphicsObject::yChanged, this, &NewsPage::manageCopies);
    // Queued, so the layout runs from the event loop after the keeper has finished what it was
    // doing. layoutList calls back into the keeper and should not do so from inside its signal.
    connect(_keeper, &RowKeeper::heightsChanged, this, &NewsPage::layoutList, Qt::QueuedConnection);
    _batch = new Timer(this);
    _batch->setSingleShot(true);
    _batch->setInterval(BATCH_DELAY_MS);
    connect(_batch, &Timer::timeout, this, &NewsPage::showBatch);
    // A few lines of news still refresh when pulled down.
    _scroll->setPullWhenFits(true);
}

PageType NewsPage::pageType() {
    PageType type;
    type.name = Const::PAGE_NEWS;
    type.create = [] { return new NewsPage; };
    type.title = PageType::word(WORD_TITLE);
    return type;
}

void NewsPage::init() {
    SimplePage::init();
    // Hidden until the first reply arrives, which shows it whether or not it holds any news.
    _cont->setVisible(false);
    _loadOld = new SimpleText(AppInfo::word(WORD_LOAD_OLD));
    _loadNew = new SimpleText(AppInfo::word(WORD_LOAD_NEW));
    for (SimpleText* hint : {_loadOld, _loadNew}) {
        hint->setVisible(false);
        hint->setParentItem(_cont);
    }
    initScroll(_mask, _loadNew->height() + SAFE, _loadOld->height() - SAFE);
    // Set before sending, so that no pull can start a second request while the first list is
    // awaited.
    _nowLoading = true;
    sendNews();
}

void NewsPage::sendNews(const QString& dt) {
    QVariantMap vars;
    // The default argument is a null string, so the first request carries no `dt` and asks for the
    // whole list; a refresh passes the top row's time stamp.
    if (!dt.isNull())
        vars.insert(QStringLiteral("dt"), dt);
    Api::send(
        Api::METHOD_NEWS, vars, [this](const QJsonObject& reply) { news(reply); }, this);
}

// Makes the row and gives it to the keeper. The y of 0 only holds until layoutList places the row,
// so callers must lay out after adding.
void NewsPage::addRow(const QJsonObject& record, bool front) {
    auto* row = new NewsItem(record);
    row->setPos(row->INDENT(), 0);
    _keeper->adopt(row);
    if (front)
        _newsList.prepend(row);
    else
        _newsList.append(row);
}

void NewsPage::news(const QJsonObject& reply) {
    if (isDestroyed() || !_cont || !_loadNew)
        return;
    hideProgress();
    _cont->setVisible(true);
    _nowLoading = false;
    QJsonArray records;
    for (const QJsonValue& v : Json::toArray(reply.value(QStringLiteral("news")))) {
        // Something that is no record has nothing a row could show.
        if (v.isObject())
            records.append(v);
        // Counts the records accepted, not the entries read, so skipped entries do not use up the
        // limit.
        if (records.size() >= MAX_RECORDS)
            break;
    }
    const bool first = !_firstDone;
    // Set before the empty check: an empty first reply still counts as the first one.
    _firstDone = true;
    if (records.isEmpty()) {
        if (first && _newsList.isEmpty() && !_noNews) {
            _noNews = new SimpleText(AppInfo::word(WORD_NO_NEWS));
            _noNews->setPos(0, SAFE);
            _noNews->setParentItem(_cont);
        }
        return;
    }
    if (!first) {
        // Each record in turn goes on top: the site sends the newer ones oldest first, so the
        // newest ends up first.
        for (int i = 0; i < std::min<int>(MAX_REFRESH, int(records.size())); ++i) {
            // Prepending to both lists keeps row i matched to record i. Records A, B, C taken in
            // turn end up as C, B, A above the old top row.
            _allNews.prepend(records.at(i));
            addRow(records.at(i).toObject(), true);
        }
        layoutList();
        return;
    }
    _allNews = records;
    _loadNew->setVisible(true);
    _loadOld->setVisible(true);
    for (int i = 0; i < std::min<int>(NEWS_ON_PAGE, int(_allNews.size())); ++i)
        addRow(_allNews.at(i).toObject(), false);
    visibleScroll();
    hideScroll();
    layoutList();
}

void NewsPage::showBatch() {
    if (isDestroyed() || !_cont)
        return;
    const int from = int(_newsList.size());
    // The row count is also the index of the next record without a row. With 37 records the rows
    // go from 10 to 21, 32 and then 37, where the last batch is cut to 5.
    const int to = std::min<int>(from + BATCH, int(_allNews.size()));
    for (int i = from; i < to; ++i)
        addRow(_allNews.at(i).toObject(), false);
    layoutList();
    hideProgress();
}

void NewsPage::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    // Row heights can differ between the orientations, so the rows must be stacked again after a
    // turn.
    layoutList();
}

void NewsPage::desctructor() {
    // Stays set from here on, so that signals raised while the rows are deleted start neither
    // layoutList nor manageCopies.
    _layingOut = true;
    _batch->stop();
    // The rows go before the content layer: some are in it, the others only the keeper holds.
    _keeper->deleteRows();
    SimplePage::desctructor();
    _newsList.clear();
    _loadNew = _loadOld = _noNews = nullptr;
}

double NewsPage::viewportHeight() const {
    return _mask ? _mask->rect().height() : 0;
}

void NewsPage::layoutList() {
    if (!isInited() || isDestroyed() || !_cont || !_loadNew || !_loadOld || !_mask ||
        _newsList.isEmpty() || _layingOut)
        return;
    // Placing the content moves it, and each move calls manageCopies. The flag holds those calls
    // back until all rows have their places; the one call at the end then does the work.
    _layingOut = true;
    _loadNew->setPos(0, SAFE);
    double y = _loadNew->y() + _loadNew->height() + 2 * SAFE;
    QList<BasicUIElement*> rows;
    rows.reserve(_newsList.size());
    QRectF extent;
    for (NewsItem* row : std::as_const(_newsList)) {
        row->layOut();
        row->setPos(row->INDENT(), y);
        extent |= QRectF(row->pos(), row->copySize(DeviceInfo::aspectRatio));
        y += row->height() + SAFE;
        rows.append(row);
    }
    _loadOld->setPos(0, y);
    if (auto* layer = qobject_cast<Layer*>(_cont))
        layer->setExtent(extent);
    // Handed over in the order of _newsList, because makeClick uses the keeper's row index on that
    // list.
    _keeper->setRows(rows);

    const double topH = _loadNew->height();
    const double botH = _loadOld->height();
    _contentHeight = _loadOld->y() + botH;
    const double H = _contentHeight;
    const double V = viewportHeight();
    // Leaves the hints outside the range: with hints 40 high and a content height of 1000 it
    // starts at 40 + SAFE and is 920 high.
    const QRectF range(0, topH + SAFE, DeviceInfo::screenWidth, H - topH - botH);
    // A layout may come while a finger holds the list or it glides: an attached list only
    // takes the new range.
    if (_scroll->content() == _cont) {
        _scroll->setContentRect(range);
    } else {
        _scroll->detach();
        _scroll->attach(_cont, _mask, QRectF(), range);
    }
    if (!_scroll->isMoving() && !_scroll->isTouched()) {
        const double top = range.top();
        // A list shorter than the viewport would put bottom above top. The maximum keeps the two
        // in order, as std::clamp requires, and such a list rests at its top.
        const double bottom = std::max(top, range.bottom() - V);
        double pos = _lastScrollPos.y();
        // Past the end of the content the list settles at the last resting position: with H 1000
        // and V 600, that is for a position over 400.
        if (pos > H - V)
            pos = bottom;
        pos = std::clamp(pos, top, bottom);
        _scroll->scrollTo(QPointF(0, pos));
        _lastScrollPos = _scroll->position();
    }
    _nowLoading = false;
    updateScrollRect();
    _layingOut = false;
    manageCopies();
    emit laidOut();
}

void NewsPage::getPosition(const QPointF& position) {
    SimplePage::getPosition(position);
    if (isDestroyed() || !_loadOld || _newsList.isEmpty())
        return;
    const double y = position.y();
    const double pull = ScrollController::PULL_DISTANCE * DeviceInfo::scaleFactor;
    // With a content height of 1000, a viewport of 600 and a pull distance of 50, older rows are
    // due beyond 450 and newer news below -50. Older rows also need records that have no row yet.
    if (y > _contentHeight - viewportHeight() + pull && !_nowLoading && !_batch->isActive() &&
        _newsList.size() < _allNews.size()) {
        _nowLoading = true;
        _progress->show();
        _batch->start();
    } else if (y < -pull && !_nowLoading && !_batch->isActive()) {
        // Flagged before the scroll: its position changes must not ask a second time.
        _nowLoading = true;
        _progress->show();
        _scroll->scrollToTop(true);
        sendNews(_newsList.first()->sqlDate());
    }
}

void NewsPage::makeClick(const QPointF& point) {
    if (!_cont || _newsList.isEmpty())
        return;
    // The tap is relative to the page, while rows are placed in the content, which scrolls; the
    // mapping accounts for that.
    const double y = _cont->mapFromItem(this, point).y();
    const int i = _keeper->rowAt(y);
    if (i < 0 || i >= _newsList.size())
        return;
    NewsItem* row = _newsList.at(i);
    // The page manager hides this page while the dispatch runs: nothing may follow it.
    if (point.x() < LEFT_PART * DeviceInfo::scaleFactor)
        row->clickLeft();
    else
        row->clickRight();
}

void NewsPage::manageCopies() {
    if (_layingOut || isDestroyed() || !_cont || !scene() || _newsList.isEmpty())
        return;
    const double v = viewportHeight();
    if (v <= 0)
        return;
    // The page's top edge in content coordinates is where the window starts, so content moved up
    // by 300 gives a window from 300 to 300 + v.
    _keeper->setWindow(_cont->mapFromItem(this, QPointF(0, 0)).y(), v);
}
