/*
 * Draws a member as a row with a follow toggle and tells a tap on that toggle from a tap that
 * opens the profile. Each layout in changeSize records the toggle's rectangle for its orientation,
 * and click looks that rectangle up for the orientation of now. _frame holds the toggle's state
 * outside the drawing, so it outlives a drawing that is given back and is applied again at the
 * next layout.
 */
#include "UserItem.h"

#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/InputLimits.h"
#include "core/Json.h"
#include "ui/TextBox.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

// A number outside the range of int becomes 0, which the constructor treats as nobody's id.
int readId(const QJsonValue& v) {
    const qint64 n = Json::toInt(v);
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n)
                                                                                        : 0;
}

QString currentOrientation() {
    return DeviceInfo::isPortrait() ? Const::PORTRAIT : Const::LANDSCAPE;
}

} // namespace

UserItem::UserItem(const QJsonObject& record, QGraphicsItem* parent)
    : DrawnRow(QStringLiteral("userItem"),
               InputLimits::within(Json::toText(record.value(QStringLiteral("ava"))),
                                   InputLimits::MAX_ADDRESS_CHARS),
               parent) {
    _id = readId(record.value(QStringLiteral("id")));
    // Each half is cut by itself, so a long name cannot push out the surname. The space is added
    // even when a half is empty.
    _name = InputLimits::cut(Json::toText(record.value(QStringLiteral("name"))),
                             InputLimits::MAX_NAME_CHARS) +
            QLatin1Char(' ') +
            InputLimits::cut(Json::toText(record.value(QStringLiteral("surname"))),
                             InputLimits::MAX_NAME_CHARS);
    // A member without an id is nobody the signed-in member could be.
    _own = _id != 0 && _id == AppInfo::myId();
    _frame = Json::toInt(record.value(QStringLiteral("sub"))) == 1 ? FRAME_FOLLOWING
                                                                   : FRAME_NOT_FOLLOWING;
}

double UserItem::layoutWidth(double width, const QString& orientation) {
    if (orientation == Const::PORTRAIT)
        return width;
    // A landscape width of 1334 becomes 1300, and 1300 stays as it is.
    return width - std::fmod(width, 100.0);
}

void UserItem::fill() {
    if (ArtPart* toggle = _drawing->part(QStringLiteral("btn_sub")))
        toggle->setVisible(!_own);
}

void UserItem::changeSize(double width, const QString& orientation) {
    ensureDrawing();
    if (!_drawing)
        return;
    const double s = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    const double w = layoutWidth(width, orientation);
    // The card leaves SAFE_ZONE screen points free on each side of the screen.
    const double bgW = qMax(0.0, (w - 2 * SAFE) / s);
    if (ArtPart* bg = _drawing->part(QStringLiteral("bg")))
        bg->setWidth(bgW);

    // Drops what an earlier layout recorded for this orientation, or each new layout would add
    // another area and lookups would find the oldest. The other orientation's area stays valid.
    // Going backwards keeps the indexes still to be visited right after a removal.
    for (int i = int(_activeElement.size()) - 1; i >= 0; --i) {
        if (_activeElement.at(i).orient == orientation)
            _activeElement.removeAt(i);
    }
    double textRight = bgW - SAFE;
    ArtPart* toggle = _drawing->part(QStringLiteral("btn_sub"));
    if (toggle) {
        // The frame is chosen before measuring, since the toggle's width is taken from the frame
        // shown.
        toggle->gotoFrame(_frame);
        const QRectF shown = toggle->mapRectToParent(toggle->contentRect());
        // At the row's right end; on a screen of scale below 1 that would reach past the
        // card, which ends SAFE_ZONE screen points before the screen's edge.
        const double x = std::min(w / s - shown.width() - 2 * SAFE, bgW - shown.width());
        placeTopLeft(toggle, QPointF(x, shown.top()));
        if (!_own) {
            // Measured again after the move, so that the tap area matches where the toggle is
            // drawn.
            const QRectF area = toggle->mapRectToParent(toggle->contentRect());
            _activeElement.append({AREA_SUB, area, orientation});
            textRight = area.left() - SAFE;
        }
    }
    // The name is shortened to end before the toggle, or at the card's right margin in the
    // member's own row.
    if (TextBox* txt = _drawing->text(QStringLiteral("txt")))
        txt->setElided(_name, textRight - txt->x());
    makeBitmap(_drawing, orientation);
}

QRectF UserItem::area(const QString& name, const QString& orientation) const {
    for (const Area& a : _activeElement) {
        if (a.name == name && a.orient == orientation)
            return a.rect;
    }
    // An empty rectangle contains no point, so a tap before any layout of this orientation opens
    // the profile.
    return {};
}

void UserItem::click(const QPointF& point) {
    const QPointF p = converToVectorClick(point);
    const QRectF sub = area(AREA_SUB, currentOrientation());
    if (!_own && sub.contains(p)) {
        // Flipped before redraw, because the new layout takes the toggle's frame from this field.
        _frame = _frame == FRAME_FOLLOWING ? FRAME_NOT_FOLLOWING : FRAME_FOLLOWING;
        Api::send(Api::METHOD_SUBSCRIBE_TO_USER, {{QStringLiteral("id"), _id}});
        redraw();
        return;
    }
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE,
                     {{QStringLiteral("page"), Const::PAGE_USER}, {QStringLiteral("id"), _id}}));
}
