#include "AnswerInput.h"

#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/ImgChooserCallback.h"
#include "platform/SoftKeyboard.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/Button.h"
#include "ui/Effects.h"
#include "ui/TapTarget.h"
#include "ui/TextArea.h"
#include "ui/TextBox.h"

namespace {

const QString TXT_BG = QStringLiteral("txt_bg");
const QString SEND = QStringLiteral("btn");
const QString SMILE = QStringLiteral("btn_smile");
const QString PHOTO = QStringLiteral("btn_img");

// The send button's size in landscape, where it stands beside the box.
constexpr double LANDSCAPE_SEND_SCALE = 0.8;

// Puts the top left of what `part` shows at (x, y) of its parent.
void placeTopLeft(ArtPart* part, double x, double y) {
    if (!part)
        return;
    const QPointF offset = part->mapRectToParent(part->contentRect()).topLeft() - part->pos();
    part->setPos(QPointF(x, y) - offset);
}

double bottomOf(const ArtPart* part) {
    return part ? part->mapRectToParent(part->contentRect()).bottom() : 0;
}

// The send button as it is seen: its background, whatever its label does (a label of two
// lines stands above it).
QRectF sendRect(const ArtPart* send) {
    if (!send)
        return {};
    const ArtPart* bg = send->part(QStringLiteral("bg"));
    const QRectF own = bg ? bg->mapRectToParent(bg->contentRect()) : send->contentRect();
    return send->mapRectToParent(own);
}

void placeSend(ArtPart* send, double x, double y) {
    if (send)
        send->setPos(send->pos() + QPointF(x, y) - sendRect(send).topLeft());
}

// Sizes the input box to w by h without bending its round corners: the two crossing bands
// stretch, the corners only move.
void stretchBox(ArtPart* box, double w, double h) {
    if (!box)
        return;
    ArtPart* corner = box->part(QStringLiteral("c_tl"));
    const double r = corner ? qMin(corner->width() / 2, qMin(w, h) / 2) : 0;
    if (ArtPart* band = box->part(QStringLiteral("fill_h"))) {
        band->setPos(0, r);
        band->setSize(w, h - 2 * r);
    }
    if (ArtPart* band = box->part(QStringLiteral("fill_v"))) {
        band->setPos(r, 0);
        band->setSize(w - 2 * r, h);
    }
    box->placePart(QStringLiteral("c_tl"), QPointF(r, r));
    box->placePart(QStringLiteral("c_tr"), QPointF(w - r, r));
    box->placePart(QStringLiteral("c_bl"), QPointF(r, h - r));
    box->placePart(QStringLiteral("c_br"), QPointF(w - r, h - r));
}

// A tap area over one of the bar's buttons. A tap on it leaves the focus where it is, so
// that the box keeps its caret and the soft keyboard stays while the member sends, picks a
// smile or adds photos.
TapTarget* button(ArtPart* part) {
    TapTarget* tap = TapTarget::cover(part);
    tap->setFlag(QGraphicsItem::ItemStopsFocusHandling);
    return tap;
}

} // namespace

AnswerInput::AnswerInput(QGraphicsItem* parent) : VectorElement(parent) {
    _art = ArtLoader::load(QStringLiteral("answerInput"), this);
    if (TextBox* box = _art->text(QStringLiteral("txt"))) {
        // The drawing's sample goes: the bar starts empty.
        box->setText(QString());
        _area = new TextArea(box);
        connect(_area, &TextArea::textChanged, this, &AnswerInput::textChanged);
    }
    // A tap on the box's margin goes to the text as well.
    if (ArtPart* box = _art->part(TXT_BG)) {
        _boxTap = button(box);
        connect(_boxTap, &TapTarget::tapped, this, [this]() {
            if (!_closed)
                showKeyboard();
        });
    }
    if (ArtPart* btn = _art->part(SEND)) {
        Button::wrap(btn);
        _art->setText(SEND + QStringLiteral("/txt"), AppInfo::word(SEND_WORD));
        connect(button(btn), &TapTarget::tapped, this, &AnswerInput::send);
    }
    if (ArtPart* smile = _art->part(SMILE))
        connect(button(smile), &TapTarget::tapped, this, &AnswerInput::askForSmile);
    if (ArtPart* photo = _art->part(PHOTO))
        connect(button(photo), &TapTarget::tapped, this, &AnswerInput::askForPhotos);
    showPhotoCount();
}

AnswerInput::~AnswerInput() = default;

TextBox* AnswerInput::textBox() const {
    return _area ? _area->textBox() : nullptr;
}

QString AnswerInput::text() const {
    return _area ? _area->text() : QString();
}

void AnswerInput::init() {
    VectorElement::init();
    // Only a bar on screen follows the keyboard.
    SoftKeyboard* keyboard = SoftKeyboard::instance();
    connect(keyboard, &SoftKeyboard::visibleChanged, this, &AnswerInput::keyboardChanged);
    connect(keyboard, &SoftKeyboard::rectangleChanged, this, &AnswerInput::keyboardChanged);
}

void AnswerInput::rotate(const AppEvent& event) {
    VectorElement::rotate(event);
    relayout();
}

void AnswerInput::desctructor() {
    disconnect(SoftKeyboard::instance(), nullptr, this, nullptr);
    _area = nullptr;
    _boxTap = nullptr;
    VectorElement::desctructor();
}

double AnswerInput::height() const {
    if (!_art)
        return 0;
    const double bottom = DeviceInfo::isPortrait() ? sendRect(_art->part(SEND)).bottom()
                                                   : bottomOf(_art->part(TXT_BG));
    return (bottom + AppInfo::SAFE_ZONE) * DeviceInfo::scaleFactor;
}

void AnswerInput::relayout() {
    if (isDestroyed())
        return;
    setScale(DeviceInfo::scaleFactor);
    layoutParts();
    place();
}

void AnswerInput::layoutParts() {
    if (!_art)
        return;
    const double scale = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    const double W = DeviceInfo::screenWidth / scale;
    const double gap = AppInfo::SAFE_ZONE;
    const bool portrait = DeviceInfo::isPortrait();

    if (ArtPart* bg = _art->part(QStringLiteral("bg"))) {
        placeTopLeft(bg, 0, 0);
        // Down to the bottom of the screen whatever the bar's height, also while it stands
        // above the keyboard.
        bg->setSize(W, DeviceInfo::screenHeight / scale);
    }
    ArtPart* send = _art->part(SEND);
    if (send)
        send->setScale(portrait ? 1 : LANDSCAPE_SEND_SCALE);
    const double sendWidth = sendRect(send).width();
    const double boxWidth = portrait ? W - 2 * gap : W - 3 * gap - sendWidth;
    ArtPart* smile = _art->part(SMILE);
    const double smileWidth = smile ? smile->width() : 0;
    const double textWidth = qMax(1.0, boxWidth - smileWidth - 3 * gap);

    // The text wraps at its width first: how high it is depends on it.
    double boxHeight = INPUT_HEIGHT;
    if (_area) {
        _area->setWindow(textWidth, _area->window().height());
        _lines = qMin(_area->lineCount(), MAX_LINES);
        boxHeight = qMax(_area->linesHeight(MAX_LINES) + 5 * gap, INPUT_HEIGHT);
        _area->setPos(2 * gap, 2 * gap);
        _boxHeight = boxHeight;
        fitWindow();
    }
    if (ArtPart* box = _art->part(TXT_BG)) {
        box->setPos(gap, gap);
        stretchBox(box, boxWidth, boxHeight);
        // The box is drawn by its parts; its tap area follows its size by hand.
        if (_boxTap)
            _boxTap->setRect(QRectF(0, 0, boxWidth, boxHeight));
    }
    if (smile)
        placeTopLeft(smile, gap + boxWidth - gap - smileWidth, 2 * gap);

    ArtPart* photo = _art->part(PHOTO);
    const double photoWidth = photo ? photo->width() : 0;
    if (portrait) {
        placeSend(send, W - gap - sendWidth, gap + boxHeight + gap);
        // Level with the send button: on the same middle line, as it is the lower of the two.
        if (photo)
            placeTopLeft(photo, gap,
                         gap + boxHeight + gap + (sendRect(send).height() - photo->height()) / 2);
    } else {
        placeSend(send, W - gap - sendWidth, gap);
        placeTopLeft(photo, W - gap - photoWidth, sendRect(send).bottom() + gap);
    }
}

void AnswerInput::place() {
    const double h = height();
    // At the bottom of the page, which starts below the header.
    double y = DeviceInfo::screenHeight - h - AppInfo::hdrHeight();
    const SoftKeyboard* keyboard = SoftKeyboard::instance();
    // In landscape the bar stays at the bottom: there the platform edits in a view of its own
    // or makes room itself. A keyboard whose place the platform cannot tell (an empty
    // rectangle) has either shrunk the window already, which the layout follows, or floats.
    const QRectF kb = keyboard->rectangle();
    if (keyboard->isVisible() && DeviceInfo::isPortrait() && !kb.isEmpty()) {
        // The rectangle is in the window's coordinates, which are the scene's.
        const double top = parentItem() ? parentItem()->mapFromScene(QPointF(0, kb.top())).y()
                                        : kb.top() - AppInfo::hdrHeight();
        y = kb.top() <= 0 ? 0 : qMax(0.0, top - h);
    }
    setY(y);
    if (!qFuzzyCompare(h + 1, _lastHeight + 1)) {
        _lastHeight = h;
        emit heightChanged(h);
    }
}

void AnswerInput::fitWindow() {
    // The text shows in the box, 10 inside it; past four lines the box keeps its height and
    // the text scrolls inside a window of four whole lines, so that no line shows cut.
    const double width = _area->window().width();
    if (_area->lineCount() > MAX_LINES)
        _area->setWindow(width, _area->linesHeight(MAX_LINES));
    else
        _area->setWindow(width, _boxHeight - 2 * AppInfo::SAFE_ZONE);
}

void AnswerInput::textChanged() {
    if (!_area || isDestroyed())
        return;
    if (qMin(_area->lineCount(), MAX_LINES) != _lines)
        layoutParts();
    else
        fitWindow();
    place();
}

void AnswerInput::keyboardChanged() {
    if (SoftKeyboard::instance()->isVisible())
        place();
    else
        relayout();
}

void AnswerInput::showKeyboard() {
    if (!_area || _closed)
        return;
    _area->focusText();
    SoftKeyboard::instance()->show();
}

void AnswerInput::closedQuestion() {
    if (!_art)
        return;
    _closed = true;
    Effects::grey(_art->part(SEND), true);
    if (_area) {
        _area->setEditable(false);
        _area->setText(AppInfo::word(CLOSED_WORD));
    }
    _art->showPart(SMILE, false);
}

void AnswerInput::setDraft(const QString& text, const QString& key, const QVariantList& photoIds) {
    if (_closed || !_area)
        return;
    _area->setText(text);
    _key = key;
    _photoId = photoIds;
    showPhotoCount();
}

void AnswerInput::send() {
    if (_closed || !_area)
        return;
    const QString typed = _area->text();
    if (typed.trimmed().isEmpty())
        return;
    const QVariantMap data{{QStringLiteral("btn"), Const::BTN_NEW_ANSWER},
                           {QStringLiteral("text"), typed},
                           {QStringLiteral("img"), _photoId},
                           // The chooser's key of those photos, so that a page can keep the
                           // choice as a draft should the post not go through.
                           {QStringLiteral("key"), _key}};
    // Emptied before the page hears of it, so that a page that puts the draft back at once
    // (a post it refuses on the spot) is not undone by the reset.
    _area->setText(QString());
    _key.clear();
    _photoId = QVariantList();
    showPhotoCount();
    dispatchEvent(AppEvent(AppEvent::PRESS_BTN, data));
}

void AnswerInput::onChooser(const QVariantMap& choice) {
    _key = choice.value(QStringLiteral("key")).toString();
    _photoId = choice.value(QStringLiteral("id")).toList();
    showPhotoCount();
}

void AnswerInput::showPhotoCount() {
    if (!_art)
        return;
    const int n = int(_photoId.size());
    _art->gotoFrame(PHOTO, n > 0 ? 2 : 1);
    _art->setText(PHOTO + QStringLiteral("/txt"), n > 0 ? QString::number(n) : QString());
}

void AnswerInput::askForSmile() {
    EventDispatcher* stage = AppInfo::stage();
    if (!stage || _closed || !textBox())
        return;
    stage->dispatchEvent(
        AppEvent(AppEvent::SHOW_SMILE,
                 {{QStringLiteral("tf"), QVariant::fromValue(static_cast<QObject*>(textBox()))}}));
}

void AnswerInput::askForPhotos() {
    EventDispatcher* stage = AppInfo::stage();
    if (!stage)
        return;
    // The chooser may answer after the bar has gone.
    QPointer<AnswerInput> self(this);
    const ImgChooserCallback func = [self](const QVariantMap& choice) {
        if (self)
            self->onChooser(choice);
    };
    stage->dispatchEvent(
        AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_IMG_CHOOSER},
                                       {QStringLiteral("key"), _key},
                                       {QStringLiteral("func"), QVariant::fromValue(func)}}));
}
