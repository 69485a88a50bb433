#pragma once

class QGraphicsColorizeEffect;
class QGraphicsItem;
class QGraphicsObject;

// The grey-out of controls and the red pulse of a missing input, both a colourise effect on
// the item: black at full strength draws the item in grey scale (Qt tints brightness with
// the colour, so black is the neutral one), red at full strength draws
// it red, strength 0 gives back full colour.
class Effects {
public:
    static constexpr unsigned RED = 0xFF0000;
    static constexpr double PULSE_TIME = 1.0; // seconds for the red to fade out

    // Greys the item out (on) or gives back its colours (off). Stops a running pulse.
    // Greying changes the look only: the item still takes touches.
    static void grey(QGraphicsItem* item, bool on);
    // Turns the item fully red at once and fades the red out over PULSE_TIME.
    static void pulseRed(QGraphicsObject* item);

    // The item's colourise effect; replaces any other effect of the item. Owned by the item.
    static QGraphicsColorizeEffect* colorize(QGraphicsItem* item);
};
