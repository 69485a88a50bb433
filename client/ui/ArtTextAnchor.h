#pragma once

#include <QObject>

class TextBox;

// Keeps a one-line text part anchored the way the drawing anchors it: a centred label stays
// centred and a right-aligned one keeps its right edge when code gives it a longer or
// shorter text (or another font). Wrapped boxes have a fixed width and need none of this.
// Lives as a child of its text box.
class ArtTextAnchor : public QObject {
    Q_OBJECT
public:
    // `factor` is 0.5 for a centred text, 1 for a right-aligned one.
    static void attach(TextBox* box, double factor);

private:
    ArtTextAnchor(TextBox* box, double factor);
    void sizeChanged(const QSizeF& size);

    TextBox* _box;
    double _factor;
    double _width;
};
