/*
 * Turns one JSON record into a row of a question's thread. The constructor reads the fields,
 * changeSize() lays them out in a drawing, stores the tap areas and has a bitmap made, and click()
 * finds the tapped area and raises the matching event. The drawing is either the row's own, with
 * its pictures, or a shared one borrowed for a single measuring pass. State lives in the fields
 * and not in the drawing, which can therefore be dropped and rebuilt; a change goes into the
 * fields first and redraw() follows. Layout and tap areas are in design points, while widths and
 * taps come in screen points.
 */
#include "AnswerItem.h"

#include "RemotePictures.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/InputLimits.h"
#include "core/Json.h"
#include "ui/ArtLoader.h"
#include "ui/WordSplitter.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGraphicsPixmapItem>
#include <QPen>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;
const QString DRAWING = QStringLiteral("answerItem");

// A number that does not fit an int becomes 0 instead of wrapping round to some other id:
// 3000000000 gives 0.
int readId(const QJsonValue& v) {
    const qint64 n = Json::toInt(v);
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max() ? int(n)
                                                                                        : 0;
}

// Falls back to 1 because widths and tap points are divided by it.
double scaleFactor() {
    return DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
}

// One drawing for measuring every row that has none of its own (rows far from the window):
// making the art for each of a thousand rows costs more than laying it out. A row puts its
// texts in and takes them out again; the layout sets everything else afresh each pass.
struct Scratch {
    QPointer<ArtPart> drawing;
    // The drawing's direct children as loaded. Whatever else hangs there was added by a row, which
    // is how releaseDrawing() knows what to delete.
    QList<QGraphicsItem*> art;
};

Scratch& scratch() {
    static Scratch s;
    if (!s.drawing) {
        s.drawing = ArtLoader::load(DRAWING);
        // Goes with the application, before the statics.
        s.drawing->setParent(qApp);
        // Has to be taken right after loading, before a row adds its texts, or those would count
        // as art and stay for the next row.
        s.art = s.drawing->childItems();
    }
    return s;
}

} // namespace

AnswerItem::AnswerItem(const QJsonObject& record, const QJsonValue& photo, int open, bool isComment,
                       QGraphicsItem* parent)
    : ThreadBlock(parent), _open(open != 0), _isComment(isComment) {
    setElementName(Const::ELEMENT_Q_ITEM);
    _id = readId(record.value(QStringLiteral("id")));
    _ttl = boundedHtml(Json::toText(record.value(QStringLiteral("text"))));
    _dt = InputLimits::cut(Json::toText(record.value(QStringLiteral("dt"))),
                           InputLimits::MAX_DATE_CHARS);
    _name = memberName(record);
    _ava = InputLimits::within(Json::toText(record.value(QStringLiteral("ava"))).trimmed(),
                               InputLimits::MAX_ADDRESS_CHARS);
    _qId = readId(record.value(QStringLiteral("question")));
    _userId = readId(record.value(QStringLiteral("user")));
    _userQId = readId(record.value(QStringLiteral("user_q")));
    _vote = readId(record.value(QStringLiteral("vote")));
    _voteStatus = readId(record.value(QStringLiteral("vote_status")));
    _best = Json::toInt(record.value(QStringLiteral("best"))) == 1;
    // The member's own rows take no vote of theirs.
    if (_userId > 0 && _userId == AppInfo::myId())
        _voteStatus = 2;

    // Made even for a row without photos, so the other methods use it without a null check;
    // _avatar exists only when there is an address. The height, 100 screen points turned into
    // design points, must match the one changeSize() gives layoutStrip(): at a scale of 0.5 both
    // are 200.
    _photos =
        new RemotePictures(RemotePictures::photoAddresses(photo), 0, 100 / scaleFactor(), this);
    if (!_ava.isEmpty())
        _avatar = new RemotePictures({_ava}, 100, 100, this);
    for (RemotePictures* pictures : {_photos, _avatar}) {
        if (pictures)
            connect(pictures, &RemotePictures::pictureArrived, this, &AnswerItem::picturesArrived);
    }
}

AnswerItem::~AnswerItem() {
    releaseDrawing();
}

void AnswerItem::init() {
    ThreadBlock::init();
    // A kept row's copies are its list's to make, when and as far as the window needs them.
    if (isKept())
        return;
    bothSizeOfContent();
    showBitmap();
}

// The member must be signed in, be the record's `user_q` and not have written this row, and the
// question must be open. With member 7 and `user_q` 7, a row by user 9 qualifies and a row by user
// 7 does not. An id read as 0 cannot match, since `me` has to be positive.
bool AnswerItem::canChooseBest() const {
    const int me = AppInfo::myId();
    return me > 0 && _userQId == me && _open && _userId != me;
}

QVariantList AnswerItem::photoMas() const {
    QVariantList mas;
    for (const RemotePictures::Picture& p : _photos->arrived())
        mas << QVariantMap{{QStringLiteral("bitmap"), p.bitmap},
                           {QStringLiteral("address"), p.address}};
    return mas;
}

void AnswerItem::ensureDrawing() {
    if (_drawing || isDestroyed())
        return;
    ArtPart* drawing = ArtLoader::load(DRAWING, this);
    // While a copy shows, the drawing stays off the screen with the rest of the children.
    showBitmap();
    takeParts(drawing);
    makeTexts();
    // Measuring needs no pixels, so it starts no downloads.
    if (!isMeasuring()) {
        _photos->start();
        if (_avatar)
            _avatar->start();
    }
    showAvatar();
}

void AnswerItem::takeParts(ArtPart* drawing) {
    _drawing = drawing;
}

// Adds two items straight to the drawing, the text box and the smile layer, which is why a
// borrowed drawing must be cleaned afterwards. The date goes into a text box of the drawing itself
// and is overwritten each time, even by an empty one, so no other row's date shows through.
void AnswerItem::makeTexts() {
    _textBox = makeTextBox(30, 0x000000, _drawing);
    setCappedHtml(_textBox, _ttl);
    // Above the text whatever the order of the drawing's children.
    _smileLayer = new Layer(_drawing);
    _smileLayer->setZValue(1);
    if (TextBox* dt = _drawing->text(QStringLiteral("txt_dt")))
        dt->replaceText(_dt);
}

// One row at a time may hold the shared drawing: changeSize() borrows it and gives it back within
// the same call. Pictures are neither started nor put in.
void AnswerItem::borrowDrawing() {
    takeParts(scratch().drawing);
    _borrowed = true;
    makeTexts();
}

void AnswerItem::releaseDrawing() {
    if (_borrowed) {
        Scratch& s = scratch();
        if (s.drawing) {
            // A copy of the list, as deleting a child takes it out of the drawing's own list
            // during the loop.
            const auto children = s.drawing->childItems();
            for (QGraphicsItem* child : children) {
                if (!s.art.contains(child))
                    delete child;
            }
        }
        _borrowed = false;
        _drawing = nullptr;
    } else {
        // An own drawing takes its texts and smiles with it; with no drawing this deletes null,
        // which does nothing.
        delete _drawing.data();
    }
}

void AnswerItem::releaseContent() {
    releaseDrawing();
    // The pictures' pixels go too (the cache keeps what its budget allows); their order stays.
    if (isKept()) {
        _photos->release();
        if (_avatar)
            _avatar->release();
    }
    ThreadBlock::releaseContent();
}

// Lays nothing out by itself. Dropping the drawing makes the next pass build its texts again from
// the fields.
void AnswerItem::refresh() {
    releaseContent();
    _layOutAgain = true;
}

// A borrowed drawing gets no avatar, which would otherwise end up in art shared with other rows.
void AnswerItem::showAvatar() {
    if (!_drawing || _borrowed)
        return;
    ThreadBlock::putAvatar(_drawing->part(QStringLiteral("ava")), _avatar);
}

void AnswerItem::picturesArrived() {
    // Nothing is lost when a picture arrives while the row has no drawing: ensureDrawing() puts
    // the avatar in when it builds one.
    if (!_drawing || _borrowed || isDestroyed())
        return;
    showAvatar();
    redraw();
}

// Works from top to bottom, as each part's place depends on the one before: text, photo strip,
// footer with its buttons, then background and bottom line. Tap areas are read off the finished
// layout, the bitmap is made, and the text is put back as it was.
void AnswerItem::changeSize(double width, const QString& orientation) {
    if (!_drawing) {
        if (isMeasuring() && isKept())
            borrowDrawing();
        else
            ensureDrawing();
    }
    if (!_drawing)
        return;
    ArtPart* d = _drawing;
    // At a scale of 0.5, a width of 540 screen points is laid out as 1080 design points.
    const double W = width / scaleFactor();
    ArtPart* bg = d->part(QStringLiteral("bg"));
    ArtPart* line = d->part(QStringLiteral("line"));
    ArtPart* ava = d->part(QStringLiteral("ava"));
    ArtPart* footer = d->part(QStringLiteral("footer"));
    ArtPart* btn = d->part(QStringLiteral("btn"));
    ArtPart* best = d->part(QStringLiteral("best"));
    ArtPart* btnBest = d->part(QStringLiteral("btn_best"));
    ArtPart* commentLine = d->part(QStringLiteral("commentLine"));
    ArtPart* strip = d->part(QStringLiteral("photo"));
    if (bg)
        bg->setWidth(W);

    // The text, beside the comment line on a comment row.
    double textX = SAFE;
    if (commentLine) {
        commentLine->setVisible(_isComment);
        if (_isComment) {
            placeTopLeft(commentLine, QPointF(SAFE, TEXT_Y));
            textX = rightOf(commentLine) + SAFE;
        }
    }
    QGraphicsItem* words = nullptr;
    QString plain;
    double textBottom = TEXT_Y;
    if (_textBox) {
        // Remembered before insertSmiles() works on the box, to check at the end that the text
        // came back unchanged.
        plain = _textBox->toPlainText();
        _textBox->setPos(textX, TEXT_Y);
        // Wrapping comes before the smiles and the height, which both depend on where lines break.
        // The floor of 1 keeps the width positive on a very narrow row.
        _textBox->setWrapWidth(std::max(1.0, W - SAFE - textX));
        if (_smileLayer) {
            // The last pass's smiles go first, or they would pile up under the new ones.
            const auto old = _smileLayer->childItems();
            for (QGraphicsItem* smile : old)
                delete smile;
            words = insertSmiles(_textBox, _smileLayer);
        }
        textBottom = _textBox->y() + _textBox->boundingRect().height();
    }
    // Possible only now that the wrapped text has a bottom; the line runs along its full height.
    if (commentLine && _isComment)
        commentLine->setHeight(std::max(1.0, textBottom - TEXT_Y));

    // A short text leaves the footer at MIN_Y_FOOTER; a longer one pushes it down.
    double footerTop = std::max(textBottom + SAFE, MIN_Y_FOOTER);
    QList<QRectF> photoRects;
    if (strip) {
        strip->setPos(0, footerTop);
        photoRects = layoutStrip(strip, _photos, W, 100 / scaleFactor());
        // A hidden or flat strip takes no room, so the footer moves up under the text.
        if (strip->isVisible() && strip->height() > 1)
            footerTop = bottomOf(strip) + SAFE;
    }

    const bool choose = canChooseBest();
    if (btnBest) {
        btnBest->setVisible(choose);
        if (choose) {
            btnBest->setText(QStringLiteral("txt"), AppInfo::word(WORD_CHOOSE_BEST));
            placeTopLeft(btnBest, QPointF(W - btnBest->width() - SAFE, footerTop));
        }
    }
    if (footer) {
        if (TextBox* vote = footer->text(QStringLiteral("vote"))) {
            const QString total = QString::number(_vote);
            if (vote->toPlainText() != total)
                vote->replaceText(total);
        }
        const double fw = shownRect(footer).width();
        // Centred when alone: 300 wide in a row of 1080 starts at 390. With the choose button on
        // the same line it goes to the left margin instead.
        placeTopLeft(footer, QPointF(choose ? SAFE : (W - fw) / 2, footerTop));
    }
    if (best) {
        best->setVisible(_best);
        if (_best) {
            best->setText(QStringLiteral("txt"), AppInfo::word(WORD_BEST));
            double right = W - SAFE;
            // Read from the button's final place, so the button must be placed before the badge.
            if (btnBest && choose)
                right = shownRect(btnBest).left() - SAFE;
            placeTopLeft(best, QPointF(right - best->width(), footerTop));
        }
    }
    if (btn) {
        btn->setVisible(_open);
        if (_open) {
            btn->setText(QStringLiteral("txt"),
                         AppInfo::word(_commnetMode ? WORD_COMMENTING : WORD_COMMENT));
            placeTopLeft(btn, QPointF(W - btn->width() - SAFE, shownRect(btn).top()));
        }
    }
    if (TextBox* name = d->text(QStringLiteral("txt_name"))) {
        // The name stops short of the comment button, which therefore has to be placed first. It
        // is cut from the full _name each pass, so a wide pass after a narrow one gets the whole
        // name back.
        const double end = btn && _open ? shownRect(btn).left() - SAFE : W - SAFE;
        name->setElided(_name, end - name->x());
    }
    // Parts that are not shown are left out: they may still stand where an earlier pass put them
    // and would make the row too high.
    double bottom = footer ? bottomOf(footer) : footerTop;
    if (btnBest && choose)
        bottom = std::max(bottom, bottomOf(btnBest));
    if (best && _best)
        bottom = std::max(bottom, bottomOf(best));
    if (bg)
        bg->setHeight(bottom + SAFE - shownRect(bg).top());
    // Placed inside the background's last SAFE points, so that it adds nothing to the row's
    // height.
    if (line) {
        line->setWidth(W);
        placeTopLeft(line, QPointF(0, bottom + SAFE - line->height()));
    }

    // Tap areas, in the row's design points.
    QList<TapArea> areas;
    if (footer) {
        const QRectF fr = shownRect(footer);
        if (ArtPart* plus = footer->part(QStringLiteral("votePlus"))) {
            const QRectF r = footer->mapRectToParent(shownRect(plus));
            // Runs from the footer's left edge to the right edge of the plus, over the footer's
            // full height, so it is larger than the sign. With the footer at 390 and the plus
            // ending at 480 it is 90 wide.
            areas << TapArea(QStringLiteral("votePlus"),
                             QRectF(fr.left(), fr.top(), r.right() - fr.left(), fr.height()));
        }
        if (ArtPart* minus = footer->part(QStringLiteral("voteMinus"))) {
            const QRectF r = footer->mapRectToParent(shownRect(minus));
            areas << TapArea(QStringLiteral("voteMinus"),
                             QRectF(r.left(), fr.top(), r.width(), fr.height()));
        }
    }
    if (btn && _open)
        areas << TapArea(QStringLiteral("comment"), shownRect(btn));
    if (ava)
        areas << TapArea(QStringLiteral("ava"), shownRect(ava));
    if (btnBest && choose)
        areas << TapArea(QStringLiteral("best"), shownRect(btnBest));
    // The photo's position goes along as the area's id, which click() passes on with the tap.
    for (int i = 0; i < photoRects.size(); ++i)
        areas << TapArea(QStringLiteral("img"), photoRects.at(i), i);
    setTapAreas(orientation, areas);

    // A row that takes no vote shows its footer without colour.
    QGraphicsPixmapItem* grey =
        footer && (_voteStatus != 0 || !_open) && !isMeasuring() ? greyStandIn(footer) : nullptr;
    makeBitmap(d, orientation);
    if (grey) {
        delete grey;
        footer->setVisible(true);
    }

    // The next pass starts from the text as it was.
    if (_textBox) {
        WordSplitter::restore(words, _textBox);
        if (_textBox->toPlainText() != plain)
            _textBox->replaceText(plain);
    } else {
        delete words;
    }
    // Comes last, since everything above still uses the drawing and its texts.
    if (_borrowed)
        releaseDrawing();
}

void AnswerItem::newVote(int value, int voteStatus) {
    _vote = value;
    _voteStatus = voteStatus;
    redraw();
}

void AnswerItem::pressBtn(const QVariantMap& data) {
    dispatchEvent(AppEvent(AppEvent::PRESS_BTN, data));
}

void AnswerItem::click(const QPointF& point) {
    // Tap areas are kept in design points, so the tap is converted before the search.
    const TapArea* area = areaAt(point / scaleFactor());
    if (!area)
        return;
    const QString name = area->name;
    if (name == QLatin1String("votePlus") || name == QLatin1String("voteMinus")) {
        // A row takes one vote: any status but 0 stops it here, including the 2 the constructor
        // gives the member's own rows.
        if (!_open || _voteStatus != 0)
            return;
        const int value = name == QLatin1String("votePlus") ? 1 : -1;
        pressBtn({{QStringLiteral("btn"), Const::BTN_VOTE},
                  {QStringLiteral("cid"), _id},
                  {QStringLiteral("value"), value}});
        // Counted at once, without waiting for a reply. A plus on a total of 5 shows 6 and sets
        // the status to 1, so a second tap does nothing and the footer turns grey.
        newVote(_vote + value, value);
    } else if (name == QLatin1String("img")) {
        pressBtn({{QStringLiteral("mas"), photoMas()},
                  {QStringLiteral("id"), area->id},
                  {QStringLiteral("btn"), Const::BTN_PHOTO_IN_Q}});
    } else if (name == QLatin1String("ava")) {
        if (EventDispatcher* stage = AppInfo::stage())
            stage->dispatchEvent(
                AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_USER},
                                                 {QStringLiteral("id"), _userId}}));
    } else if (name == QLatin1String("best")) {
        if (!_open)
            return;
        pressBtn({{QStringLiteral("btn"), Const::BTN_BEST_ANSWER},
                  {QStringLiteral("qid"), _qId},
                  {QStringLiteral("cid"), _id},
                  {QStringLiteral("uid"), _userId}});
    } else if (name == QLatin1String("comment")) {
        if (!_open)
            return;
        // Each tap switches the mode, so a second one leaves it. The label is redrawn before the
        // event goes out, and the event is the same both ways: it carries the row's number, not
        // the mode.
        _commnetMode = !_commnetMode;
        redraw();
        pressBtn(
            {{QStringLiteral("id"), _arrayNum}, {QStringLiteral("btn"), Const::BTN_COMMENT_IN_Q}});
    }
}
