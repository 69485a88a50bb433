#include "TextArea.h"

#include "ui/TextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>

namespace {
// The caret's width on screen, whatever the drawing's scale: the box's own one unit would be a
// hairline on a drawing scaled down to the screen.
constexpr double CARET_WIDTH = 2;
} // namespace

TextArea::TextArea(TextBox* box) : QGraphicsObject(box ? box->parentItem() : nullptr), _box(box) {
    if (!_box)
        return;
    const double width = _box->textWidth() >= 0 ? _box->textWidth() : _box->boundingRect().width();
    _window = QRectF(0, 0, qMax(0.0, width), _box->boundingRect().height());
    setFlag(ItemClipsChildrenToShape);
    setPos(_box->pos());
    setZValue(_box->zValue());
    if (parentItem())
        stackBefore(_box);
    _box->setParentItem(this);
    _box->setPos(0, 0);
    _box->setWrapWidth(_window.width());
    _box->setTextInteractionFlags(Qt::TextEditorInteraction);
    _box->setFlag(QGraphicsItem::ItemIsFocusable);
    connect(_box->document(), &QTextDocument::contentsChanged, this, [this]() {
        refresh();
        emit changed();
    });
    refresh();
}

QString TextArea::text() const {
    return _box ? _box->toPlainText() : QString();
}

void TextArea::setText(const QString& text) {
    if (_box)
        _box->setText(text);
}

void TextArea::setWindowSize(const QSizeF& size) {
    if (!_box)
        return;
    prepareGeometryChange();
    _window.setSize(QSizeF(qMax(0.0, size.width()), qMax(0.0, size.height())));
    _box->setWrapWidth(_window.width());
    refresh();
}

void TextArea::focusAtEnd() {
    if (!_box)
        return;
    _box->setFocus(Qt::MouseFocusReason);
    QTextCursor cursor = _box->textCursor();
    cursor.movePosition(QTextCursor::End);
    _box->setTextCursor(cursor);
    QGuiApplication::inputMethod()->show();
    refresh();
}

QVariant TextArea::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Scene event filters work only between items of one scene: watch the box once both are
    // on screen.
    if (change == ItemSceneHasChanged && _box && value.value<QGraphicsScene*>() &&
        _box->scene() == value.value<QGraphicsScene*>()) {
        _box->removeSceneEventFilter(this);
        _box->installSceneEventFilter(this);
    }
    if (change == ItemSceneHasChanged || change == ItemTransformHasChanged)
        refresh();
    return QGraphicsObject::itemChange(change, value);
}

bool TextArea::sceneEventFilter(QGraphicsItem* watched, QEvent* event) {
    if (_forwarding || watched != _box || !scene())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::FocusIn:
    case QEvent::GraphicsSceneMousePress:
    case QEvent::GraphicsSceneMouseMove:
    case QEvent::GraphicsSceneMouseRelease:
        break;
    default:
        return false;
    }
    // The caret may move without the text changing (arrows, a touch into the text): let the
    // box handle the event, then follow the caret.
    _forwarding = true;
    scene()->sendEvent(_box, event);
    _forwarding = false;
    refresh();
    return true;
}

void TextArea::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Below the text: the press is the area's, and the release puts the caret at the end.
    if (event->button() == Qt::LeftButton)
        event->accept();
    else
        event->ignore();
}

void TextArea::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) {
    if (event->button() == Qt::LeftButton && boundingRect().contains(event->pos()))
        focusAtEnd();
}

void TextArea::refresh() {
    if (!_box)
        return;
    if (QAbstractTextDocumentLayout* layout = _box->document()->documentLayout()) {
        const QTransform t = sceneTransform();
        const double s = std::hypot(t.m11(), t.m12());
        layout->setProperty("cursorWidth",
                            qMax(1, int(std::lround(CARET_WIDTH / (s > 1e-9 ? s : 1)))));
    }
    // The caret's line, in the box's coordinates.
    const QTextCursor cursor = _box->textCursor();
    double top = 0;
    double bottom = 0;
    const QTextBlock block = cursor.block();
    if (const QTextLayout* layout = block.layout()) {
        const QTextLine line = layout->lineForTextPosition(cursor.positionInBlock());
        if (line.isValid()) {
            top = layout->position().y() + line.y();
            bottom = top + line.height();
        }
    }
    const double height = _window.height();
    if (bottom - _scroll > height)
        _scroll = bottom - height;
    if (top - _scroll < 0)
        _scroll = top;
    // No empty room below the text while the text is taller than the window.
    const double textHeight = _box->boundingRect().height();
    _scroll = qBound(0.0, _scroll, qMax(0.0, textHeight - height));
    _box->setY(-_scroll);
}
