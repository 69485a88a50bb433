/*
 * Fetches a member list slice by slice and stacks the rows in a scrolled container. Requests leave
 * from id() and getPosition(); the reply reaches usersList(), which appends rows and calls
 * layoutList() to place them, set the scroll range and hand them to the keeper. The number of rows
 * held is the offset of the next request. _nowLoadingUser and _loadMoreUser gate paging, while
 * _layingOut blocks re-entry into the layout. A reply may come before init(): its rows wait in
 * _userList until init() lays them out.
 */
#include "UserListPage.h"

#include "UserItem.h"
#include "api/Api.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/Json.h"
#include "ui/Layer.h"
#include "ui/LoaderCircle.h"
#include "ui/RowKeeper.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QJsonArray>
#include <QPen>
#include <algorithm>
#include <limits>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

// The number is read as 64 bits and range-checked before narrowing: 4294967297 yields the
// fallback, where a bare cast would turn it into 1.
int readInt(const QVariant& v, int fallback) {
    const qint64 n = Json::toInt(QJsonValue::fromVariant(v), fallback);
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n)
                                                                                        : fallback;
}

} // namespace

UserListPage::UserListPage(QGraphicsItem* parent) : SimplePage(parent) {
    setElementName(Const::PAGE_USERS_LIST);
    setElementType(SUB_I_AM);
    _bg = new QGraphicsRectItem(this);
    _bg->setPen(Qt::NoPen);
    _bg->setBrush(QColor::fromRgb(GROUND));
    _keeper = new RowKeeper(_cont, this);
    connect(_cont, &QGraphicsObject::yChanged, this, &UserListPage::manageCopies);
    // Queued, because layoutList() returns at once while _layingOut is set: a height change
    // reported in the middle of a layout would be lost with a direct call.
    connect(_keeper, &RowKeeper::heightsChanged, this, &UserListPage::layoutList,
            Qt::QueuedConnection);
    // A page of rows that fits a tall screen can still be pulled for the next one.
    _scroll->setPullWhenFits(true);
}

PageType UserListPage::pageType() {
    PageType type;
    type.name = Const::PAGE_USERS_LIST;
    type.create = [] { return new UserListPage; };
    type.title = [](const QVariantMap& params) -> std::optional<QString> {
        return headerTitle(params);
    };
    return type;
}

QString UserListPage::headerTitle(const QVariantMap& params) {
    const QString kind = PageType::wordOfKind(params.value(QStringLiteral("type")));
    if (readInt(params.value(QStringLiteral("id")), -1) == AppInfo::myId())
        return kind;
    return kind + QStringLiteral(": ") + params.value(QStringLiteral("name")).toString();
}

void UserListPage::start(const QVariantMap& params) {
    // A type other than the two known ones is replaced, so 7 asks for the SUB_I_AM list.
    const int type = readInt(params.value(QStringLiteral("type")), SUB_I_AM);
    id(readInt(params.value(QStringLiteral("id")), 0),
       type == SUB_ON_ME || type == SUB_I_AM ? type : SUB_I_AM);
}

void UserListPage::id(int id, int type) {
    _id = id;
    setElementType(type);
    // Set before the request goes out, so that scrolling meanwhile can't ask for the same slice
    // again.
    _nowLoadingUser = true;
    sendUsersList();
}

// Both bounds are inclusive: with no rows held it asks for 0 to 9, with ten rows for 10 to 19.
void UserListPage::sendUsersList() {
    const int from = int(_userList.size());
    Api::send(
        Api::METHOD_USERS_LIST,
        {{QStringLiteral("from"), from},
         {QStringLiteral("to"), from + USER_ON_PAGE - 1},
         {QStringLiteral("id"), _id},
         {QStringLiteral("type"), _type}},
        [this](const QJsonObject& reply) { usersList(reply); }, this);
}

void UserListPage::init() {
    SimplePage::init();
    // Hidden until the first reply, unless that came first.
    _cont->setVisible(_replied);
    if (_replied)
        hideProgress();
    initScroll(_mask);
    if (_replied)
        visibleScroll();
    // Rows that arrived before the page came on screen are laid out now.
    layoutList();
}

// Takes one slice. With USER_ON_PAGE at 10, eight records or fewer end the list, while nine still
// let it page on. The notice is made once, and not when rows are already shown.
void UserListPage::usersList(const QJsonObject& reply) {
    if (isDestroyed() || !_cont)
        return;
    _replied = true;
    hideProgress();
    visibleScroll();
    _cont->setVisible(true);
    const QJsonArray users = Json::toArray(reply.value(QStringLiteral("users")));
    if (users.isEmpty()) {
        if (_userList.isEmpty() && !_empty) {
            _empty = new SimpleText(AppInfo::word(WORD_EMPTY));
            _empty->setPos(0, SAFE);
            _empty->setParentItem(_cont);
        }
        // The loading flag stays: the list has ended.
        _loadMoreUser = false;
        return;
    }
    // A short page is the last.
    if (users.size() < USER_ON_PAGE - 1)
        _loadMoreUser = false;
    int taken = 0;
    for (const QJsonValue& v : users) {
        if (!v.isObject())
            continue;
        if (++taken > MAX_RECORDS)
            break;
        auto* row = new UserItem(v.toObject());
        // A provisional place; layoutList() sets the real y once the heights are known.
        row->setPos(SAFE, 0);
        _keeper->adopt(row);
        _userList.append(row);
    }
    // Cleared after the rows are appended, so the next request counts them in its offset.
    _nowLoadingUser = false;
    layoutList();
}

void UserListPage::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    layoutList();
}

void UserListPage::desctructor() {
    // Stays set for good: layoutList() and manageCopies() then return early and can't walk
    // _userList while its rows are being torn down.
    _layingOut = true;
    _keeper->deleteRows();
    SimplePage::desctructor();
    _userList.clear();
    _empty = nullptr;
}

double UserListPage::viewportHeight() const {
    return _mask ? _mask->rect().height() : 0;
}

// With content 2000 high and a viewport of 800, scale 2 gives 400 and scale 0.5 gives 1200, which
// is the end of the scroll range. Content shorter than the viewport can give a negative value,
// which position 0 already passes.
double UserListPage::threshold() const {
    // On a dense screen the next rows are asked for before the end comes into view. Below a
    // scale of 1 the product would lie further past the end than a finger can pull the list
    // (the scroller gives way by less than a viewport), and such a list could never page:
    // there the end itself is the threshold.
    return _contentHeight - viewportHeight() * std::max(1.0, DeviceInfo::scaleFactor);
}

void UserListPage::layoutList() {
    if (!isInited() || isDestroyed() || !_cont || !_mask || _userList.isEmpty() || _layingOut)
        return;
    _layingOut = true;
    // Taking SAFE as 10 and two rows 50 high: tops at 10 and 80, y ends at 150, and the content
    // height is 140, leaving 10 below the last row.
    double y = SAFE;
    QList<BasicUIElement*> rows;
    rows.reserve(_userList.size());
    QRectF extent;
    for (UserItem* row : std::as_const(_userList)) {
        // Comes before height() is read, since the next row's y is built from it.
        row->layOut();
        row->setPos(SAFE, y);
        extent |= QRectF(row->pos(), row->copySize(DeviceInfo::aspectRatio));
        y += row->height() + 2 * SAFE;
        rows.append(row);
    }
    // The room below the last row matches the room above the first.
    extent |= QRectF(0, 0, 1, y - SAFE);
    if (auto* layer = qobject_cast<Layer*>(_cont))
        layer->setExtent(extent);
    _keeper->setRows(rows);
    _contentHeight = y - SAFE;

    const double V = viewportHeight();
    const QRectF range(0, 0, DeviceInfo::screenWidth, _contentHeight);
    // Content already attached just gets the new range; anything else is detached first.
    if (_scroll->content() == _cont) {
        _scroll->setContentRect(range);
    } else {
        _scroll->detach();
        _scroll->attach(_cont, _mask, QRectF(), range);
    }
    // The offset is left alone while the list moves or is held. Otherwise it is brought into 0 to
    // end, as a turn of the device can shorten the content below the remembered position.
    if (!_scroll->isMoving() && !_scroll->isTouched()) {
        double pos = _lastScrollPos.y();
        const double end = std::max(0.0, _contentHeight - V);
        if (pos > threshold() && _contentHeight > V)
            pos = end;
        pos = std::clamp(pos, 0.0, end);
        _scroll->scrollTo(QPointF(0, pos));
        _lastScrollPos = _scroll->position();
    }
    updateScrollRect();
    // Released before manageCopies(), which ignores calls while the flag is set; this one call
    // makes up for the moves skipped during the layout.
    _layingOut = false;
    manageCopies();
    emit laidOut();
}

void UserListPage::getPosition(const QPointF& position) {
    SimplePage::getPosition(position);
    if (isDestroyed() || _userList.isEmpty())
        return;
    if (position.y() > threshold() && !_nowLoadingUser && _loadMoreUser) {
        _nowLoadingUser = true;
        _progress->show();
        sendUsersList();
    }
}

void UserListPage::makeClick(const QPointF& point) {
    if (!_cont || _userList.isEmpty())
        return;
    // Page point to content point, which includes the scroll offset, then to the row's own
    // coordinates for click().
    const QPointF p = _cont->mapFromItem(this, point);
    const int i = _keeper->rowAt(p.y());
    if (i < 0 || i >= _userList.size())
        return;
    UserItem* row = _userList.at(i);
    row->click(p - row->pos());
}

void UserListPage::manageCopies() {
    if (_layingOut || isDestroyed() || !_cont || !scene() || _userList.isEmpty())
        return;
    const double v = viewportHeight();
    if (v <= 0)
        return;
    // The page's top edge in content coordinates: content moved up by 300 gives a window starting
    // at 300.
    _keeper->setWindow(_cont->mapFromItem(this, QPointF(0, 0)).y(), v);
}
