/*
 * Turns one news record of the site into a card and into the page change that a tap on it asks
 * for. The constructor reads and bounds the record's texts once, and fill puts those kept strings
 * into each new drawing, which may be made and given back many times. changeSize lays the drawing
 * out for one width and orientation and hands it to makeBitmap. Taps need no drawing: they read
 * their link from the kept record, and target decides what it opens.
 */
#include "NewsItem.h"

#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/HtmlLimiter.h"
#include "core/InputLimits.h"
#include "core/Json.h"
#include "ui/ArtPalette.h"
#include "ui/TextBox.h"

#include <limits>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;
// The feed kind of one tag's questions.
constexpr int FEED_TAG = 404;

} // namespace

NewsItem::NewsItem(const QJsonObject& record, QGraphicsItem* parent)
    : DrawnRow(QStringLiteral("newsItem"),
               InputLimits::within(Json::toText(record.value(QStringLiteral("ava"))),
                                   InputLimits::MAX_ADDRESS_CHARS),
               parent),
      _news(record) {
    _sqlDate = InputLimits::within(Json::toText(record.value(QStringLiteral("sql_dt"))),
                                   InputLimits::MAX_SQL_DATE_CHARS);
    _dt = InputLimits::cut(Json::toText(record.value(QStringLiteral("dt"))),
                           InputLimits::MAX_DATE_CHARS);
    _tagText = InputLimits::cut(Json::toText(record.value(QStringLiteral("l2_text"))),
                                InputLimits::MAX_FIELD_CHARS);
    // Bounded once, before any document parses it: what a row shows of it, no more.
    _html = HtmlLimiter::limit(Json::toText(record.value(QStringLiteral("txt"))), textLimits());
    // Absent or null means no avatar; so does an address of nothing but blanks, which would
    // fetch the site's front page instead.
    _withAvatar = !avatarAddress().isEmpty();
    // The cast drops the fraction: a scale factor of 1.25 gives 37.5 and so 37. The page uses this
    // as the row's x, and changeSize takes it off both sides of the width, so the two must stay
    // the same number.
    _indent = int(30 * DeviceInfo::scaleFactor);
}

void NewsItem::fill() {
    _txtTitle = new TextBox(_drawing);
    _txtTitle->setFormat(QStringLiteral("Myriad Pro"), TEXT_SIZE,
                         ArtPalette::color(ArtPalette::TEXT), Qt::AlignLeft);
    _txtTitle->setHtml(_html);
    _drawing->setText(QStringLiteral("footer/txt_dt"), _dt);
    // Without an avatar the part is hidden, and changeSize lets the text start at the left margin
    // instead of TITLE_X.
    _drawing->showPart(QStringLiteral("ava"), _withAvatar);
}

// Works in design points from the top down: text, footer, then background. The order matters, as
// each part's place or height comes from the bottom of the one before it.
void NewsItem::changeSize(double width, const QString& orientation) {
    ensureDrawing();
    if (!_drawing)
        return;
    const double s = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    // Width and margin are screen points, so both are divided by the scale: a width of 640 at
    // scale 2 has an indent of 60 and gives 320 - 60 = 260.
    const double bgW = qMax(0.0, width / s - 2 * _indent / s);
    ArtPart* bg = _drawing->part(QStringLiteral("bg"));
    if (bg)
        bg->setWidth(bgW);
    ArtPart* ava = _withAvatar ? _drawing->part(QStringLiteral("ava")) : nullptr;
    double footerTop = SAFE;
    if (_txtTitle) {
        const double x = ava ? TITLE_X : SAFE;
        _txtTitle->setPos(x, SAFE);
        // Set before the text's bottom is read, because the wrapping decides how tall the box is.
        // The lower bound of 1 holds when the card is narrower than the margins.
        _txtTitle->setWrapWidth(qMax(1.0, bgW - x - SAFE));
        footerTop = bottomOf(_txtTitle) + SAFE;
    }
    // Half the height is added because the avatar's y is taken as its middle. The footer starts
    // below whichever reaches lower, the text or the avatar.
    if (ava)
        footerTop = qMax(footerTop, ava->y() + ava->height() / 2 + SAFE);
    ArtPart* footer = _drawing->part(QStringLiteral("footer"));
    if (footer) {
        placeTopLeft(footer,
                     QPointF(footer->mapRectToParent(footer->contentRect()).left(), footerTop));
        if (TextBox* dt = footer->text(QStringLiteral("txt_dt"))) {
            // A date takes at most half the row; it ends SAFE_ZONE inside the card.
            dt->setElided(_dt, bgW / 2);
            // The date's x counts from the footer, so the footer's own x comes off the card's
            // right edge. The text is shortened first, since its final width is needed here.
            dt->setPos(bgW - SAFE - footer->x() - dt->boundingRect().width(), dt->y());
        }
    }
    if (bg) {
        const double bottom = footer ? bottomOf(footer) : footerTop;
        // Subtracting the background's own top makes its lower edge land SAFE below the footer: a
        // footer bottom of 150 and a top of -5 give a height of 155 + SAFE.
        bg->setHeight(bottom + SAFE - bg->mapRectToParent(bg->contentRect()).top());
    }
    makeBitmap(_drawing, orientation);
}

std::optional<QVariantMap> NewsItem::target(const QString& kind, const QJsonValue& id,
                                            const QString& tagText) {
    // Ids are ints in the client; anything else names nothing, as 0.
    const qint64 n = Json::toInt(id);
    // Checked before narrowing, so that 2147483648 becomes 0 instead of wrapping to a negative id.
    const QVariant value =
        n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n) : 0;
    if (kind == KIND_USER)
        return QVariantMap{{QStringLiteral("page"), Const::PAGE_USER},
                           {QStringLiteral("id"), value}};
    if (kind == KIND_QUESTION)
        return QVariantMap{{QStringLiteral("page"), Const::PAGE_QUESTION},
                           {QStringLiteral("id"), value}};
    if (kind == KIND_TAG)
        return QVariantMap{{QStringLiteral("page"), Const::PAGE_MAIN},
                           {QStringLiteral("type"), FEED_TAG},
                           {QStringLiteral("id"), value},
                           {QStringLiteral("text"), tagText}};
    return std::nullopt;
}

HtmlLimiter::Limits NewsItem::textLimits() {
    HtmlLimiter::Limits l = HtmlLimiter::box();
    l.chars = MAX_TEXT_CHARS;
    l.breaks = MAX_TEXT_LINES;
    l.depth = 16;
    l.cells = 2 * MAX_TEXT_LINES;
    // The document shows no picture of the site's text.
    l.images = 0;
    // Markup around every word and entities for every letter still fit.
    l.source = 16 * 1024;
    return l;
}

// A kind that target does not know ends here without an event, so a tap on such a side does
// nothing.
void NewsItem::follow(const QString& link, const QString& kindField) {
    const auto data = target(Json::toText(_news.value(kindField)), _news.value(link), _tagText);
    if (!data)
        return;
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, *data));
}

void NewsItem::clickLeft() {
    follow(QStringLiteral("link1"), QStringLiteral("link1_type"));
}

void NewsItem::clickRight() {
    follow(QStringLiteral("link2"), QStringLiteral("link2_type"));
}
