#include "Selector.h"

#include "ArtLoader.h"
#include "Effects.h"
#include "core/Clock.h"
#include "core/Timer.h"

#include <QGraphicsSceneMouseEvent>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>

namespace {
// Extra room between the lines of a value of several lines.
constexpr double kLineSpacing = 5;
} // namespace

Selector::Selector(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setFlag(ItemHasNoContents);
    setAcceptedMouseButtons(Qt::LeftButton);
    _art = ArtLoader::load(QStringLiteral("selector"), this);
    _btnLeft = _art->part(QStringLiteral("btnLeft"));
    _btnRight = _art->part(QStringLiteral("btnRight"));
    _txtBg = _art->part(QStringLiteral("txt_bg"));
    _placeHolder = _art->text(QStringLiteral("place_holder"));
    _txt = _art->text(QStringLiteral("txt"));
    _bounds = _art->mapRectToParent(_art->contentRect());

    _holdTimer = new Timer(this);
    _holdTimer->setInterval(HOLD_TIME);
    _holdTimer->setSingleShot(true);
    connect(_holdTimer, &Timer::timeout, this, &Selector::holdExpired);
    _stepTimer = new Timer(this);
    _stepTimer->setInterval(STEP_TIME);
    connect(_stepTimer, &Timer::timeout, this, [this] { step(_side); });

    if (_txt)
        _txt->setText(QString());
    updateArrows();
}

void Selector::setTextArray(const QStringList& values) {
    _values = values;
    _position = -1;
    if (_placeHolder)
        _placeHolder->setVisible(true);
    if (_txt)
        _txt->setText(QString());
    updateArrows();
}

void Selector::digValue(int from, int to) {
    QStringList values;
    for (int n = from; n <= to; ++n)
        values.append(QString::number(n));
    setTextArray(values);
}

void Selector::setPlaceHolder(const QString& text) {
    if (_placeHolder)
        _placeHolder->setText(text);
}

void Selector::setIndex(int index) {
    if (index < 1 || index > _values.size())
        return;
    _position = index - 1;
    showValue();
}

QString Selector::value() const {
    return _position < 0 ? NONE : _values.at(_position);
}

void Selector::setValue(const QString& value) {
    const int found = _values.indexOf(value);
    if (found < 0)
        return;
    _position = found;
    showValue();
}

void Selector::disabled() {
    _disabled = true;
    // A repeat running at this moment would otherwise never see its release.
    stopTimers();
    updateArrows();
}

void Selector::highlight() {
    Effects::pulseRed(_txtBg);
}

QString Selector::arrowAt(const QPointF& pos) const {
    const auto holds = [this, &pos](ArtPart* arrow) {
        return arrow && arrow->isVisible() &&
               arrow->mapRectToItem(this, arrow->contentRect()).contains(pos);
    };
    if (holds(_btnRight))
        return RIGHT;
    if (holds(_btnLeft))
        return LEFT;
    return QString();
}

void Selector::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    const QString side = _disabled ? QString() : arrowAt(event->pos());
    if (side.isEmpty()) {
        // Not ours: the page under the control gets the touch.
        event->ignore();
        return;
    }
    event->accept();
    _stepTimer->stop();
    _pressTime = Clock::now();
    _side = side;
    _holdTimer->start();
}

void Selector::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    // The repeat ends wherever the finger lifts; only a quick release on an arrow steps.
    stopTimers();
    if (_disabled)
        return;
    const QString side = arrowAt(event->pos());
    if (!side.isEmpty() && Clock::now() - _pressTime < TAP_TIME)
        step(side);
}

bool Selector::sceneEvent(QEvent* event) {
    // A touch taken away (a scroll starting, the control hidden) ends the repeat too.
    if (event->type() == QEvent::UngrabMouse)
        stopTimers();
    return QGraphicsObject::sceneEvent(event);
}

void Selector::holdExpired() {
    if (!_disabled)
        _stepTimer->start();
}

void Selector::stopTimers() {
    _holdTimer->stop();
    _stepTimer->stop();
}

void Selector::step(const QString& side) {
    if (side == RIGHT)
        stepForward();
    else if (side == LEFT)
        stepBack();
}

void Selector::stepForward() {
    if (_position >= _values.size() - 1)
        return;
    ++_position;
    showValue();
}

void Selector::stepBack() {
    if (_values.isEmpty())
        return;
    if (_position <= 0) {
        // From nothing chosen this chooses the first value, so it is shown as well: a form
        // must not read a choice the member cannot see.
        const bool wasNone = _position < 0;
        _position = 0;
        if (wasNone)
            showValue();
        else
            updateArrows();
        return;
    }
    --_position;
    showValue();
}

void Selector::showValue() {
    if (_placeHolder)
        _placeHolder->setVisible(false);
    if (_txt) {
        _txt->setText(_values.at(_position));
        layoutValue();
    }
    updateArrows();
}

void Selector::layoutValue() {
    // Several lines, never wrapped, centred over the value's box even when wider than it.
    _txt->setWrapWidth(-1);
    QTextCursor cursor(_txt->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(kLineSpacing, QTextBlockFormat::LineDistanceHeight);
    cursor.mergeBlockFormat(spacing);
    if (!_txtBg)
        return;
    const QRectF box = _txtBg->mapRectToItem(_txt->parentItem(), _txtBg->contentRect());
    const double width = qMax(_txt->document()->idealWidth(), box.width());
    // The base class's setter keeps the no-wrap option that setWrapWidth(-1) left.
    _txt->QGraphicsTextItem::setTextWidth(width);
    // A value wider than its box (a long month or sex word at this size) would run over the
    // arrows: it is drawn smaller, around the same centre, rather than cut.
    const double s = width > box.width() ? box.width() / width : 1.0;
    const double height = _txt->boundingRect().height();
    _txt->setScale(s);
    _txt->setPos(box.left() + (box.width() - width * s) / 2, box.top() + height * (1 - s) / 2);
}

void Selector::updateArrows() {
    // The look follows the position, so a choice written by the form greys the right
    // arrows too, and gives back the colour of an arrow that can move again.
    const int last = _values.size() - 1;
    const bool chosen = _position >= 0;
    Effects::grey(_btnLeft, _disabled || (chosen && _position == 0));
    Effects::grey(_btnRight, _disabled || (chosen && _position == last));
}
