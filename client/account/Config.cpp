/*
 * Fills the settings drawing with the member's data, fits it to the screen and turns taps into
 * requests. The constructor writes the texts, `init` puts the touch layer over the language list,
 * and `rotate` redoes the whole layout from the drawing's current measures. A tap in the open list
 * goes from `makeClick` through `languageAt` to `pick`, which changes the language and tells the
 * site, while `unlink` drops the member once the site has replied. Both requests set `_busy`,
 * which shuts out further taps, and both replies end by changing the page.
 */
#include "Config.h"

#include "LoginPrefixes.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/Json.h"
#include "ui/ArtLoader.h"
#include "ui/ImgLoader.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/TapTarget.h"
#include "ui/TextLeading.h"

#include <QGraphicsRectItem>
#include <QTextDocument>
#include <cmath>

namespace {

// Without a stage the event is dropped.
void dispatch(const AppEvent& e) {
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(e);
}

// The block's bottom in the page, from what it shows.
double bottomOf(const ArtPart* block) {
    return block ? block->mapRectToParent(block->contentRect()).bottom() : 0;
}

} // namespace

Config::Config(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_CONFIG);
    _art = ArtLoader::load(QStringLiteral("config"), this);
    _panel = _art->part(QStringLiteral("cont_lang"));
    _msk = _art->part(QStringLiteral("msk"));
    _txt = new TextBox(_panel);
    _txt->setFormat(QStringLiteral("Myriad Pro"), LIST_SIZE, Qt::black, Qt::AlignLeft);
    // `languageAt` shares the text's height evenly among its lines, so a long name must not wrap
    // onto a second one.
    _txt->setWrapWidth(-1);
    TextLeading::set(_txt, LIST_LEADING);
    _scrollLang = new ScrollController(this);
    // Needs `_txt`, which it fills with the languages' names.
    fill();
    if (_panel)
        _panel->setVisible(false);
    if (_msk)
        _msk->setVisible(false);
    if (TapTarget* tap = TapTarget::cover(_art->part(QStringLiteral("block_soc/btn"))))
        connect(tap, &TapTarget::tapped, this, &Config::unlink);
    if (TapTarget* tap = TapTarget::cover(_art->part(QStringLiteral("block_lang/btn"))))
        connect(tap, &TapTarget::tapped, this, &Config::openLanguages);
}

Config::~Config() {
    // Detached while the panel and touch layer still exist: child items go only in the base
    // destructors, after this body.
    _scrollLang->detach();
}

PageType Config::pageType() {
    PageType type;
    type.name = Const::PAGE_CONFIG;
    type.create = [] { return new Config; };
    type.title = PageType::word(WORD_TITLE);
    type.entersHistory = false;
    return type;
}

int Config::iconFrame(const QString& soc) {
    // The icon's frames follow the order of the sign-in page's buttons.
    const int at = int(LoginPrefixes::codes().indexOf(soc));
    // "fb" at index 0 gives frame 1, "ya" at 4 gives frame 5; an unknown code is at -1 and gives
    // 0, for which `fill` hides the icon.
    return at < 0 ? 0 : at + 1;
}

// Runs once, from the constructor, so the texts stay in the language and for the member of that
// moment.
void Config::fill() {
    const QJsonObject& user = AppInfo::user();
    _art->setText(QStringLiteral("block_user/txt"),
                  Json::toText(user.value(QStringLiteral("name"))) + QLatin1Char(' ') +
                      Json::toText(user.value(QStringLiteral("surname"))));
    const QString ava = Json::toText(user.value(QStringLiteral("ava")));
    ArtPart* img = _art->part(QStringLiteral("block_user/ava/img"));
    if (img && !ava.trimmed().isEmpty()) {
        // The drawing's stand-in gives way to the picture (the drawing keeps its pieces).
        for (QGraphicsItem* piece : img->childItems())
            piece->setVisible(false);
        // Stops only the item's own painting; children are still drawn, so the picture parented to
        // it below shows. It is added after the loop above, which would have hidden it too.
        img->setFlag(QGraphicsItem::ItemHasNoContents);
        _avaLoader = new ImgLoader(this);
        _avaLoader->load(ava, ImgLoader::ALIGN_CENTER, 100, 100)->setParentItem(img);
    }

    _art->setText(QStringLiteral("block_soc/txt"), AppInfo::word(WORD_SIGNED_IN_WITH));
    _art->setText(QStringLiteral("block_soc/btn/txt"), AppInfo::word(WORD_UNLINK));
    const int frame = iconFrame(Json::toText(user.value(QStringLiteral("soc"))));
    if (ArtPart* icon = _art->part(QStringLiteral("block_soc/soc_icon"))) {
        icon->setVisible(frame > 0);
        if (frame > 0)
            icon->gotoFrame(frame);
    }

    // The bare code is shown if the table has no name for it.
    QString current = AppInfo::lang();
    QStringList names;
    for (const auto& [code, name] : AppInfo::allLang()) {
        names << name;
        if (code == AppInfo::lang())
            current = name;
    }
    _art->setText(QStringLiteral("block_lang/txt"),
                  AppInfo::word(WORD_LANGUAGE) + QStringLiteral(": ") + current);
    _art->setText(QStringLiteral("block_lang/btn/txt"), AppInfo::word(WORD_CHANGE));
    // One name a line, no line break after the last.
    _txt->setText(names.join(QLatin1Char('\n')));
}

void Config::init() {
    VectorPage::init();
    // The page's touch layer is the list's touch area: taps on it pick a language.
    if (_msk && _mask)
        _mask->setParentItem(_msk);
    hideProgress();
    // Comes after the touch layer has its new parent, since `rotate` places it in that parent's
    // coordinates.
    rotate();
}

// In design points: with a screen 1000 high, a header of 100 and a scale of 2, the page is 450
// high.
double Config::pageHeight() const {
    return (DeviceInfo::screenHeight - AppInfo::hdrHeight()) / DeviceInfo::scaleFactor;
}

void Config::rotate(const AppEvent& event) {
    VectorPage::rotate(event);
    if (!_art)
        return;
    const double w = DeviceInfo::screenWidthVector();
    const double h = pageHeight();
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        bg->setSize(w, h);

    // The language panel and its touch area.
    const QPointF kept = _scrollLang->position();
    // The scroll position is read before this and restored after attaching again, so the panel can
    // be put back at the origin in between.
    _scrollLang->detach();
    if (_panel)
        _panel->setPos(0, 0);
    _txt->setPos((w - _txt->boundingRect().width()) / 2, LIST_TOP);
    ArtPart* backdrop = _panel ? _panel->part(QStringLiteral("bg")) : nullptr;
    const double listHeight = _txt->boundingRect().height();
    const bool scrolls = listHeight > h;
    // The ground covers at least the page: with `h` 800, a list of 1200 gets 1200 and one of 500
    // gets 810.
    if (backdrop)
        backdrop->setSize(w, scrolls ? listHeight : h + LIST_TOP);
    if (_msk)
        _msk->setPos(0, 0);
    if (_mask) {
        _mask->setPos(0, 0);
        _mask->setRect(0, 0, w, h);
    }
    // Scrolling needs the touch layer in a scene; a layout done before that leaves the list
    // unattached until the next `rotate`. A list that fits stays at the origin.
    if (scrolls && _panel && _mask && _mask->scene()) {
        _scrollLang->attach(_panel, _mask);
        _scrollLang->scrollTo(kept);
    }

    // The blocks, one under the other, each separator across the width less the margins.
    double y = BLOCK_GAP;
    for (const QString& name : {QStringLiteral("block_user"), QStringLiteral("block_soc"),
                                QStringLiteral("block_lang")}) {
        ArtPart* block = _art->part(name);
        if (!block)
            continue;
        // The block's own x serves as the margin on both sides: x 20 on a width of 640 leaves 600.
        const double left = block->x();
        const double room = w - 2 * left;
        if (ArtPart* line = block->has(QStringLiteral("line")) ? block->part(QStringLiteral("line"))
                                                               : nullptr) {
            // Each layout starts from the same scale, not from what the last one left.
            line->setScaleXY(1, 1);
            line->setWidth(room);
        }
        if (ArtPart* icon = block->has(QStringLiteral("soc_icon"))
                                ? block->part(QStringLiteral("soc_icon"))
                                : nullptr) {
            const QRectF r = icon->mapRectToParent(icon->contentRect());
            // Moves the icon by what its right edge lacks to `room`: an edge at 500 with room 600
            // moves it by 100. Repeating the layout at the same width moves nothing.
            icon->setX(icon->x() + room - r.right());
        }
        if (name == QLatin1String("block_lang")) {
            if (ArtPart* btn = block->part(QStringLiteral("btn"))) {
                const QRectF r = btn->mapRectToParent(btn->contentRect());
                btn->setX(btn->x() + room - r.right());
            }
        }
        // Where the content begins relative to the block's origin, whatever its present y. With
        // content starting 6 above the origin and `y` 10, the block goes to 16 and its content
        // starts at 10.
        const double top = block->mapRectToParent(block->contentRect()).top() - block->y();
        block->setY(y - top);
        y = bottomOf(block) + BLOCK_GAP;
    }
}

bool Config::isListOpen() const {
    return _panel && _panel->isVisible();
}

void Config::openLanguages() {
    if (_busy)
        return;
    if (_panel)
        _panel->setVisible(true);
    // `init` makes the touch layer a child of `msk`, so it takes taps only while this is visible;
    // hidden, it leaves them to the buttons.
    if (_msk)
        _msk->setVisible(true);
}

int Config::languageAt(const QPointF& point) const {
    const int lines = _txt->document()->blockCount();
    if (lines <= 0)
        return -1;
    const double y = point.y() / DeviceInfo::scaleFactor + _scrollLang->position().y();
    const double below = y - _txt->y();
    const double lineHeight = _txt->boundingRect().height() / lines;
    if (below < 0 || lineHeight <= 0)
        return -1;
    const int index = int(std::floor(below / lineHeight));
    return index < lines ? index : -1;
}

void Config::makeClick(const QPointF& point) {
    if (!isListOpen() || _busy)
        return;
    const int index = languageAt(point);
    // An empty text document still counts one line, so index 0 can come back with no language
    // behind it; the size check stops that.
    if (index >= 0 && index < AppInfo::allLang().size())
        pick(index);
}

// `index` must lie within the languages' table, as `makeClick` has checked.
void Config::pick(int index) {
    const QString code = AppInfo::allLang().at(index).first;
    _busy = true;
    if (_progress)
        _progress->show();
    if (_panel)
        _panel->setVisible(false);
    if (_msk)
        _msk->setVisible(false);
    // At once, so that the request's envelope already carries the new language.
    AppInfo::setLang(code);
    // `buildParams` drops a caller's `lang` in favour of the envelope's, so the site learns the
    // language from `setLang` above. With the page as owner, the handler does not run once the
    // page is destroyed.
    Api::send(
        Api::METHOD_CHANGE_LANG, {{QStringLiteral("lang"), code}},
        [this](const QJsonObject&) {
            // Touches the page, so it comes before the events that lead away from it.
            hideProgress();
            // The shell re-labels the menu and empties the history before the new feed.
            dispatch(
                AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_CHANGE_LANGUE}}));
            dispatch(AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_MAIN}}));
        },
        this);
}

void Config::unlink() {
    if (_busy)
        return;
    _busy = true;
    if (_progress)
        _progress->show();
    Api::send(
        Api::METHOD_RESET_CONNECT_TO_DEVICE, {{QStringLiteral("fake"), QStringLiteral("fake")}},
        [](const QJsonObject& reply) {
            // The member is cleared only on the reply, so a lost request leaves them signed in
            // here, and before the page change, so sign-in opens with no member.
            AppInfo::clearUser();
            // The site hands out fresh login addresses: those of the start-up reply may have
            // been used up by the sign-in this device is leaving.
            const QJsonObject soc = Json::toObject(reply.value(QStringLiteral("soc")));
            // A reply without addresses leaves the present ones in force.
            if (!soc.isEmpty())
                AppInfo::setSoc(soc);
            dispatch(
                AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_AUTH_SOC}}));
        },
        this);
}
