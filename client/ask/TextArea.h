#pragma once

#include <QGraphicsObject>
#include <QRectF>
#include <QSizeF>

class TextBox;

// A multi-line text input made of a text part of a drawing, for texts longer than a line (the
// details of a question). It takes the box's place in its parent and shows the box through a
// window: the text wraps at the window's width, and once it runs taller than the window it
// slides up so that the line with the caret stays in view. A touch on the window below the
// text puts the caret at the end, as a touch on the text puts it where the finger is.
//
// The box stays the area's child and does the editing, so SHOW_SMILE and anything else that
// writes into the box by its cursor work as on any text box.
class TextArea : public QGraphicsObject {
    Q_OBJECT
public:
    // Takes over `box`, which must be a child of some item; the area becomes that item's
    // child where the box was, and the box the area's.
    explicit TextArea(TextBox* box);

    TextBox* textBox() const { return _box; }
    QString text() const;
    void setText(const QString& text);
    // The window, in the parent's units; the text wraps at its width.
    void setWindowSize(const QSizeF& size);
    QSizeF windowSize() const { return _window.size(); }
    // How far the text has slid up to keep the caret in view.
    double scrollY() const { return _scroll; }
    // Gives the box the keyboard focus with the caret at the end of the text.
    void focusAtEnd();

    QRectF boundingRect() const override { return _window; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

signals:
    // The text changed, by the member or by code.
    void changed();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    bool sceneEventFilter(QGraphicsItem* watched, QEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void refresh();

    TextBox* _box = nullptr;
    QRectF _window;
    double _scroll = 0;
    bool _forwarding = false;
};
