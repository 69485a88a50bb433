#include "Header.h"

#include "AppEvent.h"
#include "AppInfo.h"
#include "Const.h"
#include "DeviceInfo.h"
#include "HeaderButton.h"
#include "Stage.h"
#include "ui/TextBox.h"

#include <QBrush>
#include <QFontMetricsF>
#include <QGraphicsRectItem>
#include <QPen>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include "platform/Timer.h"

Header::Header(QGraphicsItem* parent) : VectorElement(parent) {
    _bg = new QGraphicsRectItem(0, 0, AppInfo::APP_WIDTH, BAR_HEIGHT, this);
    _bg->setBrush(QColor(0x1893BF));
    _bg->setPen(Qt::NoPen);
    _menu = new HeaderButton(HeaderButton::Icon::Menu, this);
    _btn = new HeaderButton(HeaderButton::Icon::Plus, this);
    _room = new QGraphicsRectItem(this);
    _room->setPen(Qt::NoPen);
    _room->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    _txt = new TextBox(_room);
    _txt->setFormat(QStringLiteral("Myriad Pro"), 40, Qt::white, Qt::AlignLeft);
    _txt->setWrapWidth(-1);
    // The title's line is centred in the bar once, measured on a sample text.
    _txt->setText(QStringLiteral("Vopramo"));
    _txt->setY((BAR_HEIGHT - _txt->boundingRect().height()) / 2);
    _txt->setText(QString());
    _scrollDelay = new Timer(this);
    _scrollDelay->setSingleShot(true);
    _scrollDelay->setInterval(1000);
    connect(_scrollDelay, &Timer::timeout, this, &Header::startScrolling);
    connect(_menu, &HeaderButton::clicked, this, []() {
        if (Stage* s = AppInfo::stage())
            s->dispatchEvent(AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_MENU}}));
    });
    connect(_btn, &HeaderButton::clicked, this, []() {
        if (Stage* s = AppInfo::stage())
            s->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE,
                                      {{QStringLiteral("page"), Const::PAGE_NEW_QUESTION}}));
    });
}

void Header::setTitle(const QString& title) {
    _title = title;
    _txt->setText(title);
    layout();
}

double Header::titleX() const { return _txt->x(); }

double Header::titleRoomLeft() const { return _room->rect().left(); }

bool Header::isTitleScrolling() const {
    return _scroll && _scroll->state() == QAbstractAnimation::Running;
}

void Header::rotate(const AppEvent& event) {
    VectorElement::rotate(event);
    layout();
}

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
    stopScrolling();
    const double w = DeviceInfo::screenWidthVector();
    _bg->setRect(0, 0, w, BAR_HEIGHT);
    _menu->setPos(0, 0);
    _btn->setPos(w - 15 - _btn->boundingRect().width(), 0);
    // The title's room runs from the menu button to SAFE_ZONE before the right button.
    const double left = _menu->boundingRect().right();
    const double right = _btn->x() - AppInfo::SAFE_ZONE;
    _room->setRect(left, 0, qMax(0.0, right - left), BAR_HEIGHT);
    _txt->setX(left);
    if (_txt->boundingRect().width() > _room->rect().width())
        _scrollDelay->start();
}
