#pragma once

#include "TextCaret.h"

#include <QGraphicsObject>
#include <QRectF>

class TextBox;

// A one-line text input made of a text part of a drawing. It takes the box's place in its
// parent and shows the box through a window as wide as the box was laid out (its wrap
// width): the text never wraps and never leaves the window; a text longer than the window
// slides sideways so that the caret stays in view. The caret is drawn by the input, two
// screen points wide at any scale, and blinks while the box has the focus. While the text
// is empty the placeholder shows in its place, in the hint colour.
//
// The box stays the input's child and does the editing; line breaks that arrive in it (a
// pasted text) become blanks. Return and Enter do not edit: they raise `submitted`.
class LineInput : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr int BLINK_MS = TextCaret::BLINK_MS;

    // Takes over `box`, which must be a child of some item; the input becomes that item's
    // child where the box was, and the box the input's.
    explicit LineInput(TextBox* box);

    TextBox* textBox() const { return _box; }
    QString text() const;
    // Lays the window out again at `width` (its field was stretched, the device turned): the
    // text stays on one line and the caret in view.
    void setWindowWidth(double width);
    double windowWidth() const { return _window.width(); }
    void setPlaceholder(const QString& text);
    QString placeholder() const;
    bool isPlaceholderShown() const;

    // The caret's place in the input's coordinates, kept up to date while the box has the
    // focus; whether it is on screen at this moment (it blinks).
    QRectF caretRect() const;
    bool isCaretShown() const;
    // How far the text has slid left to keep the caret in view, in the input's units.
    double scrollX() const { return _scroll; }

    QRectF boundingRect() const override { return _window; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

signals:
    void submitted();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;

private:
    void refresh();
    void keepOneLine();

    TextBox* _box = nullptr;
    TextBox* _placeholder = nullptr;
    TextCaret* _caret = nullptr;
    QRectF _window;
    double _scroll = 0;
    bool _forwarding = false;
    bool _mending = false;
};
