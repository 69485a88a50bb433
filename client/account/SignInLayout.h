#pragma once

class ArtPart;
class TextBox;

// The look the sign-in pages share with the start screen: the logo 7% of the screen's
// height from the top, centred, and a hint in a box 90% of the screen's width near the
// bottom, both in design points.
class SignInLayout {
public:
    static constexpr double LOGO_TOP = 0.07;
    static constexpr double HINT_WIDTH = 0.9;
    // Room kept between the logo and what stands below it.
    static constexpr double LOGO_GAP = 24;

    // Places `logo` (drawn `drawnHeight` high) at its top on a screen `w` wide and `h` high.
    // It shrinks just enough to end LOGO_GAP above `limit` (a design y), never grows.
    static void placeLogo(ArtPart* logo, double drawnHeight, double w, double h, double limit);
    // Wraps `hint` at 90% of `w` and puts its bottom `bottomGap` above `h`.
    static void placeHint(TextBox* hint, double w, double h, double bottomGap);
    // The design points between `hint`'s bottom and the bottom of a drawing `drawnHeight` high.
    static double bottomGap(const TextBox* hint, double drawnHeight);
};
