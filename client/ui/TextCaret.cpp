/*
 * Draws a text caret as a filled rectangle inside a parent graphics item and blinks it by flipping
 * its visibility on a timer. The bar does not follow the text by itself: locate() gives the spot
 * as a zero-width rectangle, width() gives the thickness in the parent's units, and setRect()
 * takes the finished rectangle. setActive() switches timer and visibility together, so a stopped
 * caret cannot stay lit.
 */
#include "TextCaret.h"

#include "ArtPalette.h"
#include "TextBox.h"
#include "core/Timer.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsRectItem>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

TextCaret::TextCaret(QGraphicsItem* parent, QObject* owner) : QObject(owner) {
    _bar = new QGraphicsRectItem(parent);
    _bar->setPen(Qt::NoPen);
    _bar->setBrush(ArtPalette::color(ArtPalette::BAND));
    _bar->setVisible(false);
    _blink = new Timer(this);
    _blink->setInterval(BLINK_MS);
    connect(_blink, &Timer::timeout, this, [this]() { _bar->setVisible(!_bar->isVisible()); });
}

void TextCaret::takeOver(TextBox* box) {
    box->setTextInteractionFlags(Qt::TextEditorInteraction);
    box->setFlag(QGraphicsItem::ItemIsFocusable);
    if (QAbstractTextDocumentLayout* layout = box->document()->documentLayout())
        layout->setProperty("cursorWidth", 0);
}

QRectF TextCaret::locate(const QTextCursor& cursor, double lineHeight) {
    QRectF place(0, 0, 0, lineHeight);
    if (const QTextLayout* layout = cursor.block().layout()) {
        const int at = cursor.positionInBlock();
        const QTextLine line = layout->lineForTextPosition(at);
        if (line.isValid())
            place = QRectF(layout->position().x() + line.cursorToX(at),
                           layout->position().y() + line.y(), 0, line.height());
    }
    return place;
}

double TextCaret::width() const {
    // The drawing is scaled down to the screen.
    const QGraphicsItem* parent = _bar->parentItem();
    const QTransform t = parent ? parent->sceneTransform() : QTransform();
    // Length of the transformed x unit vector, so rotation does not affect it: a scene scale of
    // 0.5 gives 2 / 0.5 = 4 units. A parent scaled to nothing counts as 1 to avoid dividing by
    // zero.
    const double s = std::hypot(t.m11(), t.m12());
    return CARET_WIDTH / (s > 1e-9 ? s : 1);
}

void TextCaret::setRect(const QRectF& rect) {
    _bar->setRect(rect);
}

QRectF TextCaret::rect() const {
    return _bar->rect();
}

void TextCaret::setActive(bool on) {
    _bar->setVisible(on);
    if (on)
        _blink->start();
    else
        _blink->stop();
}

// Also false during the dark half of a blink, so this does not tell whether the caret is active.
bool TextCaret::isShown() const {
    return _bar->isVisible();
}
