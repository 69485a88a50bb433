/*
 * Holds a text document's line spacing at a set value through a helper object that is a direct
 * child of the document. set() finds or creates that helper, stores the value and applies it;
 * afterwards each contentsChanged signal runs apply() again. That pass first looks for a block
 * whose format differs and writes only if it finds one.
 */
#include "TextLeading.h"

#include <QGraphicsTextItem>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {
TextLeading* helperOf(const QTextDocument* document) {
    return document ? document->findChild<TextLeading*>(QString(), Qt::FindDirectChildrenOnly)
                    : nullptr;
}
} // namespace

TextLeading::TextLeading(QTextDocument* document, double leading)
    : QObject(document), _document(document), _leading(leading) {
    connect(document, &QTextDocument::contentsChanged, this, &TextLeading::apply);
}

void TextLeading::set(QGraphicsTextItem* box, double leading) {
    if (!box || !box->document())
        return;
    TextLeading* helper = helperOf(box->document());
    if (!helper)
        helper = new TextLeading(box->document(), leading);
    // Storing the value raises no contentsChanged, so an existing helper needs the explicit
    // apply() to show a new leading.
    helper->_leading = leading;
    helper->apply();
}

double TextLeading::of(const QGraphicsTextItem* box) {
    const TextLeading* helper = box ? helperOf(box->document()) : nullptr;
    return helper ? helper->_leading : 0;
}

void TextLeading::apply() {
    // Our own format change raises contentsChanged again.
    if (_applying)
        return;
    bool missing = false;
    for (QTextBlock b = _document->begin(); b.isValid() && !missing; b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        // The + 1 on both sides makes the comparison work for a leading of 0, where
        // qFuzzyCompare's relative tolerance shrinks to nothing.
        missing = f.lineHeightType() != QTextBlockFormat::LineDistanceHeight ||
                  !qFuzzyCompare(f.lineHeight() + 1, _leading + 1);
    }
    if (!missing)
        return;
    _applying = true;
    QTextBlockFormat format;
    format.setLineHeight(_leading, QTextBlockFormat::LineDistanceHeight);
    QTextCursor cursor(_document);
    // Merging over the whole document changes the line height alone; alignment, margins and other
    // block settings stay.
    cursor.select(QTextCursor::Document);
    // An undo in an input may take this change back; the next change notice restores it.
    cursor.mergeBlockFormat(format);
    _applying = false;
}
