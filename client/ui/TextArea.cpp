#include "TextArea.h"

#include "TextBox.h"
#include "platform/SoftKeyboard.h"

#include <QAbstractTextDocumentLayout>
#include <QBrush>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

TextArea::TextArea(TextBox* box) : QGraphicsObject(box ? box->parentItem() : nullptr) {
    _box = box;
    if (!_box)
        return;
    const double width = _box->textWidth() >= 0 ? _box->textWidth() : _box->boundingRect().width();
    setPos(_box->pos());
    setZValue(_box->zValue());
    if (parentItem())
        stackBefore(_box);
    setFlag(ItemClipsChildrenToShape);
    setAcceptedMouseButtons(Qt::LeftButton);

    _box->setParentItem(this);
    _box->setPos(0, 0);
    _box->setWrapWidth(qMax(1.0, width));
    TextCaret::takeOver(_box);
    _window = QRectF(0, 0, qMax(1.0, width), linesHeight(1));

    _caret = new TextCaret(this, this);

    connect(_box->document(), &QTextDocument::contentsChanged, this, [this]() {
        refresh();
        // Whoever edits the document may move the box's cursor right after (the smile picker
        // puts it behind the smile): follow that too, once the edit is over.
        QMetaObject::invokeMethod(this, &TextArea::refresh, Qt::QueuedConnection);
        emit textChanged();
    });
    refresh();
}

QString TextArea::text() const {
    return _box ? _box->toPlainText() : QString();
}

void TextArea::setText(const QString& text) {
    if (!_box)
        return;
    _box->setText(text);
    QTextCursor cursor = _box->textCursor();
    cursor.movePosition(QTextCursor::End);
    _box->setTextCursor(cursor);
    refresh();
}

void TextArea::setWindow(double width, double height) {
    if (!_box)
        return;
    prepareGeometryChange();
    _window = QRectF(0, 0, qMax(1.0, width), qMax(1.0, height));
    if (std::abs(_box->textWidth() - _window.width()) > 1e-6)
        _box->setWrapWidth(_window.width());
    refresh();
}

int TextArea::lineCount() const {
    if (!_box)
        return 0;
    QTextDocument* doc = _box->document();
    // Lays out whatever is pending, so that the count is that of the text as it stands.
    doc->documentLayout()->documentSize();
    int lines = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        if (const QTextLayout* layout = block.layout())
            lines += qMax(1, layout->lineCount());
    }
    return qMax(1, lines);
}

double TextArea::linesHeight(int lines) const {
    if (!_box)
        return 0;
    QTextDocument* doc = _box->document();
    const QSizeF whole = doc->documentLayout()->documentSize();
    int seen = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            if (++seen == lines) {
                const QTextLine line = layout->lineAt(i);
                return layout->position().y() + line.y() + line.height();
            }
        }
    }
    return whole.height();
}

void TextArea::setEditable(bool on) {
    if (!_box)
        return;
    _editable = on;
    _box->setTextInteractionFlags(on ? Qt::TextEditorInteraction : Qt::NoTextInteraction);
    _box->setFlag(QGraphicsItem::ItemIsFocusable, on);
    if (!on) {
        QTextCursor cursor = _box->textCursor();
        cursor.clearSelection();
        _box->setTextCursor(cursor);
        _box->clearFocus();
    }
    refresh();
}

void TextArea::focusText() {
    if (!_box || !_editable)
        return;
    QTextCursor cursor = _box->textCursor();
    cursor.movePosition(QTextCursor::End);
    _box->setTextCursor(cursor);
    _box->setFocus(Qt::OtherFocusReason);
    refresh();
}

QRectF TextArea::caretRect() const {
    return _caret ? _caret->rect() : QRectF();
}

bool TextArea::isCaretShown() const {
    return _caret && _caret->isShown();
}

QVariant TextArea::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Scene event filters work only between items of one scene: watch the box once both are
    // on screen.
    if (change == ItemSceneHasChanged && _box && value.value<QGraphicsScene*>() &&
        _box->scene() == value.value<QGraphicsScene*>()) {
        _box->removeSceneEventFilter(this);
        _box->installSceneEventFilter(this);
    }
    return QGraphicsObject::itemChange(change, value);
}

bool TextArea::sceneEventFilter(QGraphicsItem* watched, QEvent* event) {
    if (_forwarding || watched != _box || !scene())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseMove:
    case QEvent::GraphicsSceneMouseRelease:
    case QEvent::GraphicsSceneMouseDoubleClick:
        break;
    default:
        return false;
    }
    // The caret may move without the text changing (arrows, a tap into the text, focus):
    // let the box handle the event, then follow it.
    _forwarding = true;
    scene()->sendEvent(_box, event);
    _forwarding = false;
    refresh();
    return true;
}

void TextArea::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Below the last line the box is not under the finger; the window still is the field.
    event->setAccepted(_editable);
}

void TextArea::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (!_editable || !_window.contains(event->pos()))
        return;
    focusText();
    SoftKeyboard::instance()->show();
}

void TextArea::refresh() {
    if (!_box)
        return;
    // Where the caret stands in the box, which sits at (0, -scroll).
    const QRectF at = TextCaret::locate(_box->textCursor(), linesHeight(1));
    const double x = at.x();
    const double y = at.y();
    const double h = at.height();
    if (y + h - _scroll > _window.height())
        _scroll = y + h - _window.height();
    if (y - _scroll < 0)
        _scroll = y;
    // No empty room below the text while it is taller than the window.
    const double textHeight = _box->document()->documentLayout()->documentSize().height();
    _scroll = qBound(0.0, _scroll, qMax(0.0, textHeight - _window.height()));
    _box->setY(-_scroll);
    const double w = _caret->width();
    _caret->setRect(QRectF(qMin(x, _window.width() - w), y - _scroll, w, h));

    _caret->setActive(_editable && _box->hasFocus());
}
