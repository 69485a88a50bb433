#pragma once

class QGraphicsItem;
class QGraphicsObject;
class TintEffect;

// The grey-out of controls and the red pulse of a missing input, both one tint on the item
// (TintEffect: brightness times a colour): white at full strength draws the item in grey
// scale, red at full strength draws it red, white parts included; strength 0 gives back full
// colour. Qt's own colourise would not do for the pulse: it keeps white white, and the
// fields that pulse are white.
class Effects {
public:
    static constexpr unsigned RED = 0xFF0000;
    static constexpr double PULSE_TIME = 1.0; // seconds for the red to fade out

    // Greys the item out (on) or gives back its colours (off). Stops a running pulse.
    // Greying changes the look only: the item still takes touches.
    static void grey(QGraphicsItem* item, bool on);
    // Turns the item fully red at once and fades the red out over PULSE_TIME.
    static void pulseRed(QGraphicsObject* item);

    // The item's tint; replaces any other effect of the item. Owned by the item.
    static TintEffect* colorize(QGraphicsItem* item);
};
