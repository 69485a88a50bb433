#pragma once

#include "ArtPart.h"
#include "TextBox.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QStringList>

class Timer;

// The spin selector, drawn by `selector`: a value between two arrows, `btnLeft` stepping
// back and `btnRight` forward. A quick tap moves one step; holding an arrow repeats the
// step 50 times a second after a short wait. Until a value is chosen the placeholder shows.
//
// Usable as soon as it is made, on screen or not: set the values, then read or write the
// choice. Positions are counted from 1 (`index`, 0 while nothing is chosen); values are
// texts (`value`, "none" while nothing is chosen), integers given by digValue included.
//
// An arrow that cannot move further is greyed out. `disabled` locks the control for good:
// both arrows grey and ignore touches, while the form can still set the choice.
class Selector : public QGraphicsObject {
    Q_OBJECT
public:
    static inline const QString RIGHT = QStringLiteral("r");
    static inline const QString LEFT = QStringLiteral("l");
    // What `value` reads while nothing is chosen.
    static inline const QString NONE = QStringLiteral("none");
    // A press held this long starts the repeat, which steps every STEP_TIME ms.
    static constexpr int HOLD_TIME = 250;
    static constexpr int STEP_TIME = 20;
    // A release sooner than this after the press is a tap: one step.
    static constexpr int TAP_TIME = 200;

    explicit Selector(QGraphicsItem* parent = nullptr);

    // The values to choose from; either call forgets the current choice.
    void setTextArray(const QStringList& values);
    // The integers from `from` to `to`, both included (none when `to` < `from`).
    void digValue(int from, int to);
    QStringList values() const { return _values; }

    void setPlaceHolder(const QString& text);

    // 1 to the number of values; 0 while nothing is chosen. Writing a number outside
    // 1..count changes nothing.
    int index() const { return _position + 1; }
    void setIndex(int index);
    // The chosen value as text, or NONE. Writing chooses the first value equal to `value`
    // (an integer equals its decimal text); a text not in the list changes nothing.
    QString value() const;
    void setValue(const QString& value);

    // Locks the arrows for good: greyed, and deaf to presses and releases.
    void disabled();
    bool isDisabled() const { return _disabled; }
    // Pulses the value's box red: fully red at once, fading to nothing over a second.
    void highlight();

    // The arrow last pressed (RIGHT or LEFT; empty before the first press).
    QString side() const { return _side; }
    // The drawing, a child of this item.
    ArtPart* drawing() const { return _art; }

    QRectF boundingRect() const override { return _bounds; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    bool sceneEvent(QEvent* event) override;

private:
    QString arrowAt(const QPointF& pos) const;
    void holdExpired();
    void step(const QString& side);
    void stepForward();
    void stepBack();
    void stopTimers();
    void showValue();
    void layoutValue();
    void updateArrows();

    QPointer<ArtPart> _art;
    QPointer<ArtPart> _btnLeft;
    QPointer<ArtPart> _btnRight;
    QPointer<ArtPart> _txtBg;
    QPointer<TextBox> _placeHolder;
    QPointer<TextBox> _txt;
    QRectF _bounds;

    QStringList _values;
    int _position = -1;
    QString _side;
    qint64 _pressTime = 0;
    bool _disabled = false;
    Timer* _holdTimer = nullptr;
    Timer* _stepTimer = nullptr;
};
