#include "LineInput.h"

#include "ArtPalette.h"
#include "TextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QBrush>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QPen>
#include <QTextCursor>
#include <QTextDocument>

LineInput::LineInput(TextBox* box) : QGraphicsObject(box ? box->parentItem() : nullptr) {
    _box = box;
    if (!_box)
        return;
    // The window: the box's laid-out width, one line high.
    const double width = _box->textWidth() >= 0 ? _box->textWidth() : _box->boundingRect().width();
    const QString drawn = _box->toPlainText();
    _box->setText(QStringLiteral("Ag"));
    const double lineHeight = _box->boundingRect().height();
    _box->setText(drawn);
    _window = QRectF(0, 0, qMax(0.0, width), lineHeight);
    setFlag(ItemClipsChildrenToShape);
    setPos(_box->pos());
    setZValue(_box->zValue());
    if (parentItem())
        stackBefore(_box);

    // The placeholder lies under the box, which covers the whole window (its width is the
    // least it spans) and so takes every touch on the field.
    _placeholder = new TextBox(this);
    _placeholder->setFormat(_box->family(), _box->fontSize(),
                            ArtPalette::color(ArtPalette::SECONDARY), Qt::AlignLeft);
    _placeholder->setWrapWidth(-1);
    _placeholder->setAcceptedMouseButtons(Qt::NoButton);
    _placeholder->setZValue(-1);

    _box->setParentItem(this);
    _box->setPos(0, 0);
    _box->setSingleLine(true);
    _box->setWrapWidth(_window.width());
    TextCaret::takeOver(_box);

    _caret = new TextCaret(this, this);

    connect(_box->document(), &QTextDocument::contentsChanged, this, [this]() {
        refresh();
        // Not from inside the document's own signal: the edit that raised it is not over.
        if (!_mending && _box->document()->blockCount() > 1)
            QMetaObject::invokeMethod(this, &LineInput::keepOneLine, Qt::QueuedConnection);
    });
    refresh();
}

QString LineInput::text() const {
    return _box ? _box->toPlainText() : QString();
}

void LineInput::setWindowWidth(double width) {
    if (!_box)
        return;
    prepareGeometryChange();
    _window.setWidth(qMax(0.0, width));
    _box->setWrapWidth(_window.width());
    refresh();
}

void LineInput::setPlaceholder(const QString& text) {
    if (!_placeholder)
        return;
    _placeholder->setText(text);
    refresh();
}

QString LineInput::placeholder() const {
    return _placeholder ? _placeholder->toPlainText() : QString();
}

bool LineInput::isPlaceholderShown() const {
    return _placeholder && _placeholder->isVisible() && !_placeholder->toPlainText().isEmpty();
}

QRectF LineInput::caretRect() const {
    return _caret ? _caret->rect() : QRectF();
}

bool LineInput::isCaretShown() const {
    return _caret && _caret->isShown();
}

QVariant LineInput::itemChange(GraphicsItemChange change, const QVariant& value) {
    // Scene event filters work only between items of one scene: watch the box once both are
    // on screen.
    if (change == ItemSceneHasChanged && _box && value.value<QGraphicsScene*>() &&
        _box->scene() == value.value<QGraphicsScene*>()) {
        _box->removeSceneEventFilter(this);
        _box->installSceneEventFilter(this);
    }
    return QGraphicsObject::itemChange(change, value);
}

bool LineInput::sceneEventFilter(QGraphicsItem* watched, QEvent* event) {
    if (_forwarding || watched != _box || !scene())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit submitted();
            return true;
        }
        break;
    }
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
    keepOneLine();
    refresh();
    return true;
}

void LineInput::keepOneLine() {
    if (!_box)
        return;
    const QString text = _box->toPlainText();
    QString line = text;
    for (QChar& c : line) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    if (line == text)
        return;
    const int position = _box->textCursor().position();
    _mending = true;
    _box->setText(line);
    QTextCursor cursor = _box->textCursor();
    cursor.setPosition(qMin(position, int(line.size())));
    _box->setTextCursor(cursor);
    _mending = false;
    refresh();
}

void LineInput::refresh() {
    if (!_box || _mending)
        return;
    const bool empty = _box->document()->isEmpty();
    _placeholder->setVisible(empty);

    // Where the caret stands in the box, which sits at (-scroll, 0).
    const QRectF at = TextCaret::locate(_box->textCursor(), _window.height());
    const double x = at.x();
    const double y = at.y();
    const double h = at.height();
    const double w = _caret->width();
    const double room = _window.width() - w;
    if (x - _scroll > room)
        _scroll = x - room;
    if (x - _scroll < 0)
        _scroll = x;
    // No empty room at the end while the text is longer than the window.
    const double textWidth = _box->document()->idealWidth();
    _scroll = qBound(0.0, _scroll, qMax(0.0, textWidth + w - _window.width()));
    _box->setX(-_scroll);
    _caret->setRect(QRectF(x - _scroll, y, w, h));

    _caret->setActive(_box->hasFocus());
}
