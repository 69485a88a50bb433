#include "Menu.h"

#include "AppEvent.h"
#include "AppInfo.h"
#include "Const.h"
#include "DeviceInfo.h"
#include "Stage.h"
#include "api/Json.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/ImgLoader.h"
#include "ui/LineInput.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/TapTarget.h"
#include "ui/TextBox.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace {

void dispatch(const AppEvent& e) {
    if (Stage* s = AppInfo::stage())
        s->dispatchEvent(e);
}

} // namespace

const QList<Menu::Entry>& Menu::entries() {
    static const QList<Entry> list = {
        {QStringLiteral("btn_new"), 28},       {QStringLiteral("btn_opros"), 29},
        {QStringLiteral("btn_popular"), 30},   {QStringLiteral("btn_wo"), 31},
        {QStringLiteral("btn_closed"), 32},    {QStringLiteral("btn_my_q"), 401},
        {QStringLiteral("btn_my_a"), 402},     {QStringLiteral("btn_news"), 1},
        {QStringLiteral("btn_view_q"), 290},   {QStringLiteral("btn_q_fav"), 407},
        {QStringLiteral("btn_tag"), 346},      {QStringLiteral("btn_tag_fav"), 406},
        {QStringLiteral("btn_sub_i_am"), 104}, {QStringLiteral("btn_sub_on_me"), 105},
        {QStringLiteral("btn_config"), 393},   {QStringLiteral("btn_exit"), 9},
    };
    return list;
}

Menu::Menu(QGraphicsItem* parent) : SimplePage(parent) {
    _art = ArtLoader::load(QStringLiteral("menu"), this);
    _contPart = _art->part(QStringLiteral("cont"));
    // The drawing's width, taken before any text can widen what the content shows.
    if (_contPart)
        _designWidth = _contPart->contentRect().width();
    _search = _art->text(QStringLiteral("cont/txt_search"));
    if (_search) {
        _search->setText(QString());
        _searchInput = new LineInput(_search);
        connect(_searchInput, &LineInput::submitted, this, &Menu::search);
    }
    if (_contPart) {
        if (TapTarget* btn = TapTarget::cover(_contPart->part(QStringLiteral("btn_search"))))
            connect(btn, &TapTarget::tapped, this, &Menu::search);
    }
}

Menu::~Menu() = default;

void Menu::init() {
    SimplePage::init();
    _progress->hide();
    // The drawing's content is the page's content: it is what scrolls.
    if (_contPart)
        _cont = _contPart;
    changeLang();
    setBadge(QStringLiteral("unread_answer"), 0);
    setBadge(QStringLiteral("unread_comment"), 0);
    // The touch layer catches the page's touches below the search row.
    if (_mask)
        _mask->setZValue(10);
    rotate();
}

double Menu::width() const {
    return DeviceInfo::isPortrait() ? DeviceInfo::screenWidth - INDENT
                                    : DeviceInfo::screenWidth / 2;
}

double Menu::contScale() const {
    if (!_contPart)
        return 1;
    // In the drawing's own coordinates, whatever scale the content has now.
    if (_designWidth <= 0)
        return 1;
    return (width() - 2 * AppInfo::SAFE_ZONE) / _designWidth;
}

double Menu::searchRowBottom() const {
    if (!_contPart)
        return 0;
    ArtPart* row = _contPart->part(QStringLiteral("txt_bg"));
    if (!row)
        return 0;
    // From the layout, not from where the content has been scrolled to.
    const double rowBottom = row->mapRectToParent(row->contentRect()).bottom();
    return AppInfo::SAFE_ZONE + contScale() * rowBottom + AppInfo::SAFE_ZONE;
}

void Menu::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    if (!_art)
        return;
    const double w = width();
    const double h = DeviceInfo::screenHeight;
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        bg->setSize(w, h);
    if (!_contPart)
        return;
    const double s = contScale();
    // The touch layer starts below the search row, which takes its touches itself; the
    // visible window is still the whole menu, so the row scrolls away with the rest.
    const double top = searchRowBottom();
    if (_mask) {
        _mask->setPos(0, top);
        _mask->setRect(0, 0, w, qMax(0.0, h - top));
    }
    const QRectF window(0, -top, w, h);
    // Rows raise ROTATE for their own reasons while the menu may be open, scrolled, or under
    // the finger: with nothing of the menu's size changed, the scrolling stays as it is.
    if (_scroll->isAttached() && qFuzzyCompare(_contPart->scaleX(), s) && window == _window)
        return;
    const bool wasAttached = _scroll->isAttached();
    const QPointF kept = _scroll->position();
    _scroll->detach();
    _contPart->setScaleXY(s, s);
    _contPart->setPos(AppInfo::SAFE_ZONE, AppInfo::SAFE_ZONE);
    _window = window;
    // The viewport must be on screen before it can take touches for the scrolling.
    if (!_mask || !_mask->scene())
        return;
    // The range includes the margins around the content, so the content at rest, SAFE_ZONE
    // from the menu's edges, is inside it. Were it outside, the scroller would take the
    // content as pulled past its end and spend the next tap springing it back.
    const double margin = AppInfo::SAFE_ZONE / s;
    const QRectF range = _contPart->contentRect().adjusted(-margin, -margin, margin, margin);
    _scroll->attach(_contPart, _mask, window, range);
    if (wasAttached) {
        // Same place in the entries as before the new layout, as far as the new range allows.
        const QRectF r = _scroll->contentRect();
        const double bottom = qMax(r.top(), r.bottom() - _scroll->viewportSize().height());
        _scroll->scrollTo(QPointF(_scroll->position().x(), qBound(r.top(), kept.y(), bottom)));
    }
}

void Menu::changeLang() {
    if (!_contPart)
        return;
    ArtPart* img = _contPart->part(QStringLiteral("ava/img"));
    // With no member linked there is no picture to show, not even the drawing's stand-in.
    if (img)
        img->setVisible(AppInfo::myId() != 0);
    const QString ava = Json::toText(AppInfo::user().value(QStringLiteral("ava")));
    // A member without a picture has nothing to fetch (an empty address would be the site).
    if (AppInfo::myId() != 0 && img && !ava.trimmed().isEmpty()) {
        // The drawing's stand-in stays in the drawing (it owns those pieces), hidden; only
        // the picture of an earlier load is ours to drop.
        const auto pieces = img->childItems();
        for (QGraphicsItem* piece : pieces)
            piece->setVisible(false);
        img->setFlag(QGraphicsItem::ItemHasNoContents);
        delete _avaPicture;
        delete _avaLoader;
        _avaLoader = new ImgLoader(this);
        _avaPicture = _avaLoader->load(ava, ImgLoader::ALIGN_CENTER, 100, 100);
        _avaPicture->setParentItem(img);
    }
    const QString rating = Json::toText(AppInfo::user().value(QStringLiteral("rating")));
    _contPart->setText(QStringLiteral("btn_rate/txt"),
                       AppInfo::word(24) + QStringLiteral(": ") + rating);
    for (const Entry& e : entries())
        _contPart->setText(e.part + QStringLiteral("/txt"), AppInfo::word(e.word));
    // The search feed's own title word says what the field is for.
    if (_searchInput)
        _searchInput->setPlaceholder(AppInfo::word(WORD_SEARCH));
}

void Menu::dropFocus() {
    if (_search)
        _search->clearFocus();
}

void Menu::setBadge(const QString& part, int n) {
    if (!_contPart)
        return;
    _contPart->setText(part + QStringLiteral("/txt"), QString::number(n));
    _contPart->showPart(part, n > 0);
}

void Menu::setUnreadAnswer(int n) {
    _unreadAnswer = n;
    setBadge(QStringLiteral("unread_answer"), n);
}

void Menu::setUnreadComment(int n) {
    _unreadComment = n;
    setBadge(QStringLiteral("unread_comment"), n);
}

QString Menu::entryAt(const QPointF& point) const {
    if (!_contPart)
        return {};
    QStringList parts{QStringLiteral("ava"), QStringLiteral("btn_rate")};
    for (const Entry& e : entries())
        parts << e.part;
    for (const QString& name : parts) {
        ArtPart* p = _contPart->part(name);
        if (p && p->isVisible() && mapFromItem(p, p->contentRect()).boundingRect().contains(point))
            return name;
    }
    return {};
}

void Menu::makeClick(const QPointF& point) {
    // Tap points come with the header's height taken off; the menu spans the whole screen.
    const QPointF scenePoint(point.x(), point.y() + AppInfo::hdrHeight());
    activate(entryAt(mapFromScene(scenePoint)));
}

void Menu::activate(const QString& part) {
    const QString page = QStringLiteral("page");
    const QString type = QStringLiteral("type");
    auto feed = [&](int kind) {
        dispatch(AppEvent(AppEvent::CHANGE_PAGE, {{page, Const::PAGE_MAIN}, {type, kind}}));
    };
    auto list = [&](int kind) {
        dispatch(AppEvent(AppEvent::CHANGE_PAGE, {{page, Const::PAGE_USERS_LIST},
                                                  {QStringLiteral("id"), AppInfo::myId()},
                                                  {type, kind}}));
    };
    if (part == QLatin1String("btn_new"))
        feed(28);
    else if (part == QLatin1String("btn_opros"))
        feed(29);
    else if (part == QLatin1String("btn_popular"))
        feed(30);
    else if (part == QLatin1String("btn_wo"))
        feed(31);
    else if (part == QLatin1String("btn_closed"))
        feed(32);
    else if (part == QLatin1String("btn_my_q"))
        feed(_unreadAnswer > 0 ? 412 : 401);
    else if (part == QLatin1String("btn_my_a"))
        feed(_unreadComment > 0 ? 431 : 402);
    else if (part == QLatin1String("btn_news"))
        dispatch(AppEvent(AppEvent::CHANGE_PAGE, {{page, Const::PAGE_NEWS}}));
    else if (part == QLatin1String("btn_view_q"))
        feed(290);
    else if (part == QLatin1String("btn_q_fav"))
        feed(407);
    else if (part == QLatin1String("btn_tag"))
        dispatch(AppEvent(AppEvent::CHANGE_PAGE, {{page, Const::PAGE_TAG}}));
    else if (part == QLatin1String("btn_tag_fav"))
        dispatch(AppEvent(AppEvent::CHANGE_PAGE, {{page, Const::PAGE_TAG}, {type, 406}}));
    else if (part == QLatin1String("btn_sub_i_am"))
        list(104);
    else if (part == QLatin1String("btn_sub_on_me"))
        list(105);
    else if (part == QLatin1String("btn_config"))
        dispatch(AppEvent(AppEvent::CHANGE_PAGE, {{page, Const::PAGE_CONFIG}}));
    else if (part == QLatin1String("btn_exit"))
        dispatch(AppEvent(AppEvent::EXIT));
    else if (part == QLatin1String("ava"))
        dispatch(AppEvent(AppEvent::CHANGE_PAGE,
                          {{page, Const::PAGE_USER}, {QStringLiteral("id"), AppInfo::myId()}}));
}

void Menu::search() {
    if (!_search)
        return;
    const QString text = _search->toPlainText();
    if (text.trimmed().isEmpty())
        return;
    dispatch(AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_SEARCH_IN_MENU},
                                            {QStringLiteral("text"), text}}));
}
