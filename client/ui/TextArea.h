#pragma once

#include "TextCaret.h"

#include <QGraphicsObject>
#include <QRectF>

class TextBox;

// A multi-line text input made of a text part of a drawing (the answer bar's box, the
// question form's text). It takes the box's place in its parent and shows the box through
// a window whose size the screen's layout sets: the text wraps at the window's width, and
// a text taller than the window slides up so that the caret's line stays in view. The caret
// is drawn by the area, two screen points wide at any scale, and blinks while the box has the
// focus; the box draws no focus frame (TextBox). Return makes a new line.
//
// The box stays the area's child and does the editing; code that appends to its document
// (the smile picker) is followed like typing. A tap anywhere in the window, also below the
// last line, gives the box the focus with the caret at the end, and asks for the soft
// keyboard.
class TextArea : public QGraphicsObject {
    Q_OBJECT
public:
    static constexpr int BLINK_MS = TextCaret::BLINK_MS;

    // Takes over `box`, which must be a child of some item; the area becomes that item's
    // child where the box was, and the box the area's.
    explicit TextArea(TextBox* box);

    TextBox* textBox() const { return _box; }
    QString text() const;
    // Replaces the text; the caret goes to its end.
    void setText(const QString& text);

    // The window, in the area's units: the text wraps at `width`.
    void setWindow(double width, double height);
    QSizeF window() const { return _window.size(); }
    // Laid-out lines of the text, wrapped ones counted (an empty text has one).
    int lineCount() const;
    // Height of the first `lines` laid-out lines (all of them when there are fewer).
    double linesHeight(int lines) const;

    // An area that is not editable takes no focus, shows no caret and cannot be selected.
    void setEditable(bool on);
    bool isEditable() const { return _editable; }
    // Gives the box the focus with the caret at the end of the text.
    void focusText();

    QRectF caretRect() const;
    bool isCaretShown() const;
    // How far the text has slid up to keep the caret in view.
    double scrollY() const { return _scroll; }

    QRectF boundingRect() const override { return _window; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

signals:
    // Every change of the text, typed or not.
    void textChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void refresh();

    TextBox* _box = nullptr;
    TextCaret* _caret = nullptr;
    QRectF _window;
    double _scroll = 0;
    bool _editable = true;
    bool _forwarding = false;
};
