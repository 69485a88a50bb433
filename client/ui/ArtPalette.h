#pragma once

#include <QColor>

// The client's colours. Drawings use the same values (see client/art/STYLE.md); code that
// paints or tints something takes them from here rather than writing a number again.
class ArtPalette {
public:
    static constexpr QRgb TEXT = 0x333333;       // body text
    static constexpr QRgb BAND = 0x1893BF;       // brand blue: header, section bands, buttons
    static constexpr QRgb BAND_TEXT = 0xFFFFFF;  // text and icons on the blue
    static constexpr QRgb BAND_DARK = 0x1279A0;  // pressed buttons, links on white
    static constexpr QRgb BAND_LIGHT = 0xD6EDF6; // tracks, selected rows, the spinner's ring
    static constexpr QRgb ACCENT = 0xF5A623;     // orange: badges, the best answer, the logo's dot
    static constexpr QRgb PAGE = 0xFFFFFF;       // pages, rows, inputs
    static constexpr QRgb BACKGROUND = 0xEEF2F5; // the light ground between rows and cards
    static constexpr QRgb SECONDARY = 0x7A858E;  // dates, counts, hints, placeholders
    static constexpr QRgb LINE = 0xDCE3E8;       // separators and input borders
    static constexpr QRgb POSITIVE = 0x3DAA5C;   // a vote up
    static constexpr QRgb NEGATIVE = 0xE0533D;   // a vote down
    static constexpr QRgb ALERT = 0xFF0000;      // the red pulse of a missing input
    static constexpr double DIM_OPACITY = 0.35;  // black backdrop behind the progress circle

    static QColor color(QRgb rgb) { return QColor::fromRgb(rgb); }
};
