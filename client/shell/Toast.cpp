/*
 * Draws a text over a dark rectangle and runs the pair through one timed opacity sequence.
 * showToast() shows and places the item, sets the text, fits the background to it and then starts
 * a fresh animation group, whose end hides the item. rotate() only places it again, so a running
 * sequence carries on.
 */
#include "Toast.h"

#include "core/DeviceInfo.h"
#include "ui/TextBox.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace {
constexpr double kWidth = 560;
constexpr double kPad = 24;
} // namespace

Toast::Toast(QGraphicsItem* parent) : VectorElement(parent) {
    _bg = new QGraphicsRectItem(this);
    _bg->setBrush(QColor(0x333333));
    _bg->setPen(Qt::NoPen);
    _txt = new TextBox(this);
    _txt->setFormat(QStringLiteral("Myriad Pro"), 30, Qt::white, Qt::AlignHCenter);
    _txt->setWrapWidth(kWidth - 2 * kPad);
    _txt->setPos(kPad, kPad);
    setAcceptedMouseButtons(Qt::NoButton);
    setVisible(false);
    setOpacity(0);
    setZValue(1000);
    layout();
}

QString Toast::text() const {
    return _txt->toPlainText();
}

void Toast::layout() {
    // The height comes from the wrapped text, so this has to run after each change of text.
    _bg->setRect(0, 0, kWidth, _txt->boundingRect().height() + 2 * kPad);
}

void Toast::rotate(const AppEvent& event) {
    VectorElement::rotate(event);
    place();
}

void Toast::place() {
    setScale(DeviceInfo::scaleFactor);
    setPos((DeviceInfo::screenWidth - kWidth * DeviceInfo::scaleFactor) / 2,
           DeviceInfo::screenHeight / 1.5);
}

void Toast::showToast(const QString& text, int time) {
    setOpacity(0);
    setVisible(true);
    place();
    _txt->setText(text);
    layout();
    if (_anim) {
        _anim->stop();
        _anim->deleteLater();
    }
    _anim = new QSequentialAnimationGroup(this);
    // Waits are tweens that hold a value rather than QPauseAnimation: Qt times pure pauses
    // with a timer of its own, outside the animation clock that tests control.
    auto step = [this](double from, double to, int ms) {
        auto* a = new QPropertyAnimation(this, "opacity");
        a->setDuration(ms);
        a->setStartValue(from);
        a->setEndValue(to);
        _anim->addAnimation(a);
    };
    step(0.0, 0.0, 500);
    step(0.0, 1.0, 1000);
    // A negative time counts as 0. With time 3 the four steps last 500 + 1000 + 3000 + 1000 = 5500
    // ms.
    step(1.0, 1.0, qMax(0, time) * 1000);
    step(1.0, 0.0, 1000);
    QSequentialAnimationGroup* anim = _anim;
    // The handler compares its own group with the current one, so a replaced group cannot hide the
    // newer toast.
    connect(anim, &QAbstractAnimation::finished, this, [this, anim]() {
        if (_anim == anim)
            setVisible(false);
    });
    _anim->start();
}
