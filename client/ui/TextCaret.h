#pragma once

#include <QObject>
#include <QRectF>

class QGraphicsItem;
class QGraphicsRectItem;
class QTextCursor;
class TextBox;
class Timer;

// The caret of the client's text inputs: a bar CARET_WIDTH screen points wide whatever the
// drawing's scale (the text document's own is one unit wide, a hairline once the drawing is
// scaled down), blinking every BLINK_MS on the client's clock while its input has the focus.
class TextCaret : public QObject {
    Q_OBJECT
public:
    static constexpr int BLINK_MS = 500;
    static constexpr double CARET_WIDTH = 2; // screen points

    // The caret drawn in `parent`, hidden.
    explicit TextCaret(QGraphicsItem* parent, QObject* owner);

    // Makes `box` an editor that takes the focus and draws no caret of its own.
    static void takeOver(TextBox* box);
    // Where `cursor` stands in its document: x of the caret, y and height of its line; the
    // line's top at 0 and `lineHeight` high when the block has no layout yet.
    static QRectF locate(const QTextCursor& cursor, double lineHeight);

    // CARET_WIDTH in the units of the parent.
    double width() const;
    void setRect(const QRectF& rect);
    QRectF rect() const;
    // Shown and blinking while `on`; hidden otherwise.
    void setActive(bool on);
    bool isShown() const;

private:
    QGraphicsRectItem* _bar = nullptr;
    Timer* _blink = nullptr;
};
