/*
 * Turns one poll record into a row that is either a vote button or a result. The constructor
 * settles which: a record with `count` sets `_count` to 0 or more, and `isResult()` reads the
 * row's kind from that alone. The drawing is made by the first layout pass, which deletes the
 * parts the row's kind has no use for. Each pass then stacks the parts from the top down, fits the
 * background to them and makes the bitmap for that orientation.
 */
#include "AnswerItemOpros.h"

#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/InputLimits.h"
#include "core/Json.h"
#include "ui/ArtLoader.h"
#include "ui/TextBox.h"

#include <algorithm>

namespace {
constexpr double SAFE = AppInfo::SAFE_ZONE;
}

AnswerItemOpros::AnswerItemOpros(const QJsonObject& record, QGraphicsItem* parent)
    : ThreadBlock(parent) {
    _id = int(Json::toInt(record.value(QStringLiteral("id"))));
    _text = InputLimits::cut(Json::toText(record.value(QStringLiteral("text"))), MAX_TEXT_CHARS);
    const QJsonValue count = record.value(QStringLiteral("count"));
    if (!count.isUndefined()) {
        // A null count is a result of nobody.
        _count = int(std::max<qint64>(0, Json::toInt(count)));
        // Read only beside a count, so a vote button keeps -1 in both fields. The clamp runs on 64
        // bits before the cast, so 250 becomes 100 and -5 becomes 0.
        _percent =
            int(std::clamp<qint64>(Json::toInt(record.value(QStringLiteral("percent"))), 0, 100));
    }
}

// A kept row stops before any layout and so has no drawing yet; `changeSize` makes it when the row
// is first laid out.
void AnswerItemOpros::init() {
    ThreadBlock::init();
    if (isKept())
        return;
    bothSizeOfContent();
    showBitmap();
}

// Can be called before each pass: it does nothing while a drawing exists. `_cont` is a QPointer,
// so a drawing deleted elsewhere reads as null and the next pass loads and fills a new one.
void AnswerItemOpros::ensureDrawing() {
    if (_cont || isDestroyed())
        return;
    _cont = ArtLoader::load(QStringLiteral("answerItemOpros"), this);
    showBitmap();
    if (TextBox* txt = _cont->text(QStringLiteral("txt")))
        txt->replaceText(_text);
    // What the row's kind does not show goes from the drawing.
    const QStringList gone =
        isResult() ? QStringList{QStringLiteral("btn_plus")}
                   : QStringList{QStringLiteral("txt_percent"), QStringLiteral("bar"),
                                 QStringLiteral("txt_cnt"), QStringLiteral("txt_cnt2")};
    // Deleting null does nothing, so a name the drawing lacks is harmless. `changeSize` asks for
    // these parts only in the branch of the other kind.
    for (const QString& name : gone)
        delete _cont->item(name);
    if (isResult()) {
        const QString percent = QString::number(_percent) + QLatin1Char('%');
        const QString count = QString::number(_count);
        if (TextBox* t = _cont->text(QStringLiteral("txt_percent")))
            t->replaceText(percent);
        // Both boxes get the same number; `changeSize` shows one of them and hides the other.
        for (const char* name : {"txt_cnt", "txt_cnt2"}) {
            if (TextBox* t = _cont->text(QString::fromLatin1(name)))
                t->replaceText(count);
        }
    }
}

void AnswerItemOpros::changeSize(double width, const QString& orientation) {
    ensureDrawing();
    if (!_cont)
        return;
    const double s = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    // The layout works in the drawing's own units: a width of 1080 at a scale of 1.5 is laid out
    // as 720.
    const double W = width / s;
    ArtPart* bg = _cont->part(QStringLiteral("bg"));
    ArtPart* line = _cont->part(QStringLiteral("line"));
    TextBox* txt = _cont->text(QStringLiteral("txt"));
    if (bg)
        bg->setWidth(W);
    double bottom = 0;
    if (isResult()) {
        if (txt) {
            txt->setPos(SAFE, SAFE);
            txt->setWrapWidth(std::max(1.0, W - 2 * SAFE));
        }
        // Read after the wrap width is set, because wrapping decides how tall the text is and the
        // bar hangs below it.
        const double textBottom = txt ? bottomOf(txt) : SAFE;
        TextBox* share = _cont->text(QStringLiteral("txt_percent"));
        ArtPart* bar = _cont->part(QStringLiteral("bar"));
        TextBox* inside = _cont->text(QStringLiteral("txt_cnt"));
        TextBox* after = _cont->text(QStringLiteral("txt_cnt2"));
        const double barTop = textBottom + SAFE;
        // The bar's full length reaches 20 short of the share's left edge.
        double full = W - 3 * SAFE;
        if (share) {
            share->setPos(W - SAFE - share->boundingRect().width(), barTop);
            full = share->x() - 2 * SAFE;
        }
        // The bar's length is its share of `full`: 25 % of a full length of 400 is 100, and 0 % is
        // raised to 1.
        if (bar) {
            // A share of 0 still shows where the bar starts.
            bar->setWidth(std::max(1.0, full * _percent / 100.0));
            placeTopLeft(bar, QPointF(SAFE, barTop));
            // Measured once the bar has its final width and place, since the share and both counts
            // are centred on it and the counts hang on its right edge.
            const QRectF b = shownRect(bar);
            if (share)
                share->setY(b.center().y() - share->boundingRect().height() / 2);
            if (inside) {
                inside->setVisible(countInsideBar());
                inside->setPos(b.right() - SAFE - inside->boundingRect().width(),
                               b.center().y() - inside->boundingRect().height() / 2);
            }
            if (after) {
                after->setVisible(!countInsideBar());
                after->setPos(b.right() + SAFE,
                              b.center().y() - after->boundingRect().height() / 2);
            }
            bottom = b.bottom() + SAFE;
        }
    } else {
        ArtPart* plus = _cont->part(QStringLiteral("btn_plus"));
        double textX = SAFE;
        double signBottom = SAFE;
        double signW = 0;
        if (plus) {
            placeTopLeft(plus, QPointF(SAFE, SAFE));
            textX = rightOf(plus) + SAFE;
            signBottom = bottomOf(plus);
            signW = shownRect(plus).width();
        }
        if (txt) {
            // The three margins taken off are left of the sign, between sign and text, and right
            // of the text.
            txt->setWrapWidth(std::max(1.0, W - signW - 3 * SAFE));
            // Level with the sign's middle when the text is one line, from its top when longer.
            const double h = txt->boundingRect().height();
            // With a SAFE of 20 and a sign from 20 to 80 the middle is 50: a text 30 high starts
            // at 35, while one 100 high would start at 0 and is held at 20.
            txt->setPos(textX, std::max(SAFE, (SAFE + signBottom) / 2 - h / 2));
        }
        bottom = std::max(signBottom + SAFE, (txt ? bottomOf(txt) : 0) + 2 * SAFE);
    }
    // The background is stretched last, when the lowest part is known; its own top is taken off
    // because `bottom` is a position, not a height.
    if (bg)
        bg->setHeight(bottom - shownRect(bg).top());
    if (line) {
        line->setWidth(W);
        placeTopLeft(line, QPointF(0, bottom - line->height()));
    }
    makeBitmap(_cont, orientation);
}

// The point is not looked at: the whole row is one button. The id travels as `text` because the
// page posts it as the text of a new answer marked `opros`.
void AnswerItemOpros::click(const QPointF&) {
    if (isResult())
        return;
    dispatchEvent(AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_VOTE_IN_OPROS},
                                                 {QStringLiteral("text"), _id}}));
}
