/*
 * Lifts a button's label once, when its text first changes to one of two or more lines. The
 * constructor records the starting text and subscribes to the label's document; queueCheck folds
 * its change signals into one deferred check, which compares the text and ends the watch at the
 * first difference.
 */
#include "Button.h"

#include "ArtPart.h"
#include "TextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace {
// How far above the background a label of two lines starts.
constexpr double kTwoLineTop = -5;
} // namespace

Button* Button::wrap(ArtPart* part) {
    if (!part)
        return nullptr;
    // A second Button would record the current text as its starting text and could move the label
    // again.
    if (auto* existing = part->findChild<Button*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new Button(part);
}

Button::Button(ArtPart* part) : QObject(part), _part(part) {
    _bg = part->part(QStringLiteral("bg"));
    _label = part->text(QStringLiteral("txt"));
    if (!_label) {
        _watching = false;
        return;
    }
    _txt = _label->toPlainText();
    connect(_label->document(), &QTextDocument::contentsChanged, this, &Button::queueCheck);
}

double Button::height() const {
    return _bg ? _bg->height() : 0.0;
}

void Button::queueCheck() {
    if (!_watching || _checkQueued)
        return;
    _checkQueued = true;
    QMetaObject::invokeMethod(this, &Button::check, Qt::QueuedConnection);
}

void Button::check() {
    _checkQueued = false;
    if (!_watching || !_label || _label->toPlainText() == _txt)
        return;
    // A one-line change ends the watch too, so a later two-line text stays put.
    _watching = false;
    disconnect(_label->document(), nullptr, this, nullptr);
    if (labelLines() >= 2) {
        // The top is in the coordinates of `bg`'s parent, which the label must share: a top of 12
        // gives y = 7.
        const double top = _bg ? _bg->mapRectToParent(_bg->contentRect()).top() : 0.0;
        _label->setY(top + kTwoLineTop);
    }
}

int Button::labelLines() const {
    QTextDocument* doc = _label->document();
    // Makes sure every block is laid out before its lines are counted.
    doc->documentLayout()->documentSize();
    int lines = 0;
    // Wrapped lines count like separate paragraphs: one block wrapped once gives 2.
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
        lines += block.layout() ? block.layout()->lineCount() : 0;
    return lines;
}
