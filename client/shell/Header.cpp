/*
 * Lays out the top bar and keeps a long title moving inside a clipped room between the two
 * buttons. Both setTitle and rotate end in layout, which stops any scrolling, measures the room
 * afresh and starts a one-second timer if the title is too wide; the timer then starts an endless
 * slide. Button taps only dispatch events on the stage, so the header changes no page itself.
 */
#include "Header.h"

#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/InputLimits.h"
#include "core/Timer.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/TapTarget.h"
#include "ui/TextBox.h"

#include <QGraphicsRectItem>
#include <QPen>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

Header::Header(QGraphicsItem* parent) : VectorElement(parent) {
    _art = ArtLoader::load(QStringLiteral("header"), this);
    _room = new QGraphicsRectItem(this);
    _room->setPen(Qt::NoPen);
    // The room cuts off its children, so a sliding title does not show over the buttons.
    _room->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    _txt = new TextBox(_room);
    _txt->setFormat(QStringLiteral("Myriad Pro"), 40, Qt::white, Qt::AlignLeft);
    _txt->setWrapWidth(-1);
    // The title's line is centred in the bar once, measured on a sample text.
    _txt->setText(QStringLiteral("Vopramo"));
    _txt->setY((barHeight() - _txt->boundingRect().height()) / 2);
    _txt->setText(QString());

    _scrollDelay = new Timer(this);
    _scrollDelay->setSingleShot(true);
    _scrollDelay->setInterval(1000);
    connect(_scrollDelay, &Timer::timeout, this, &Header::startScrolling);

    if (TapTarget* menu = TapTarget::cover(_art->part(QStringLiteral("menu")))) {
        connect(menu, &TapTarget::tapped, this, []() {
            if (EventDispatcher* s = AppInfo::stage())
                s->dispatchEvent(
                    AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_MENU}}));
        });
    }
    if (TapTarget* btn = TapTarget::cover(_art->part(QStringLiteral("btn")))) {
        connect(btn, &TapTarget::tapped, this, []() {
            if (EventDispatcher* s = AppInfo::stage())
                s->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE,
                                          {{QStringLiteral("page"), Const::PAGE_NEW_QUESTION}}));
        });
    }
}

double Header::barHeight() const {
    ArtPart* bg = _art->part(QStringLiteral("bg"));
    return bg ? bg->height() : 100;
}

void Header::setTitle(const QString& title) {
    _title = InputLimits::cut(title, MAX_TITLE_CHARS);
    _txt->setText(_title);
    layout();
}

double Header::titleX() const {
    return _txt->x();
}

double Header::titleRoomLeft() const {
    return _room->rect().left();
}

double Header::titleRoomWidth() const {
    return _room->rect().width();
}

bool Header::isTitleScrolling() const {
    return _scroll && _scroll->state() == QAbstractAnimation::Running;
}

void Header::rotate(const AppEvent& event) {
    VectorElement::rotate(event);
    layout();
}

// Covers both stages, the pending timer and the running slide. Clearing the pointer lets
// isTitleScrolling answer false at once, while deleteLater frees the group later.
void Header::stopScrolling() {
    _scrollDelay->stop();
    if (_scroll) {
        _scroll->stop();
        _scroll->deleteLater();
        _scroll = nullptr;
    }
}

void Header::startScrolling() {
    const QRectF room = _room->rect();
    const double from = room.left();
    // The x at which the title's right end meets the room's: with a room from 100 to 500 and a
    // title 600 wide, it slides from 100 to -100. A title that fits gives `to` >= `from` and stays
    // still.
    const double to = room.right() - _txt->boundingRect().width();
    if (to >= from)
        return;
    _scroll = new QSequentialAnimationGroup(this);
    auto slide = [this](double a, double b, int ms) {
        auto* anim = new QPropertyAnimation(_txt, "x");
        anim->setDuration(ms);
        anim->setStartValue(a);
        anim->setEndValue(b);
        _scroll->addAnimation(anim);
    };
    // Slide to the end, wait, slide back, wait; the waits hold the position as a tween so
    // they run on the same clock as the slides.
    slide(from, to, 1000);
    slide(to, to, 3000);
    slide(to, from, 1000);
    slide(from, from, 3000);
    _scroll->setLoopCount(-1);
    _scroll->start();
}

void Header::layout() {
    setScale(DeviceInfo::scaleFactor);
    // Comes before the title is placed, as a running slide would go on overwriting its x.
    stopScrolling();
    const double w = DeviceInfo::screenWidthVector();
    const double h = barHeight();
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        bg->setWidth(w);
    double left = 0;
    double right = w;
    if (ArtPart* menu = _art->part(QStringLiteral("menu")))
        left = menu->mapRectToParent(menu->contentRect()).right();
    if (ArtPart* btn = _art->part(QStringLiteral("btn"))) {
        // Its right edge 15 design points from the screen's right edge.
        const QRectF r = btn->mapRectToParent(btn->contentRect());
        // Shifts by what is missing: with w = 640 and the right edge at 600, the button moves 25
        // to end at 625. A repeated layout at the same width shifts by 0.
        btn->setX(btn->x() + (w - 15) - r.right());
        right = btn->mapRectToParent(btn->contentRect()).left() - AppInfo::SAFE_ZONE;
    }
    // On a screen too narrow for both buttons the width stops at 0 instead of going negative.
    _room->setRect(left, 0, qMax(0.0, right - left), h);
    _txt->setX(left);
    if (_txt->boundingRect().width() > _room->rect().width())
        _scrollDelay->start();
}
