/*
 * Keeps one format over a text document whose content may be replaced, shortened or partly hidden.
 * Format, width and single-line changes all end in applyAlignment, which derives the document's
 * text option from the current fields. Hidden ranges are offsets into the present text, so each
 * text setter drops them first, and new ones must be set after the text. Painting clips to
 * boundingRect, and takes a slower path only while ranges are hidden.
 */
#include "TextBox.h"

#include "Fonts.h"
#include "SafeTextDocument.h"
#include "core/HtmlLimiter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QRegion>
#include <QStyleOptionGraphicsItem>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextOption>

TextBox::TextBox(QGraphicsItem* parent) : QGraphicsTextItem(parent) {
    setDocument(new SafeTextDocument(this));
    // Without a margin the text starts at the item's origin, so layout coordinates can serve as
    // item coordinates in paintWithHidden.
    document()->setDocumentMargin(0);
}

void TextBox::setFormat(const QString& family, double size, const QColor& color,
                        Qt::Alignment align) {
    setFont(Fonts::font(family, size));
    setDefaultTextColor(color);
    _align = align;
    applyAlignment();
}

void TextBox::setWrapWidth(double width) {
    setTextWidth(width);
    // Must follow setTextWidth, because the wrap mode is chosen from the width just set.
    applyAlignment();
}

void TextBox::setSingleLine(bool on) {
    _singleLine = on;
    applyAlignment();
}

void TextBox::setText(const QString& text) {
    _hidden.clear();
    setPlainText(text);
    applyAlignment();
}

void TextBox::replaceText(const QString& text) {
    _hidden.clear();
    // The document keeps its default text option, so the alignment stays as it was.
    document()->setPlainText(text);
    update();
}

void TextBox::setElided(const QString& text, double room) {
    const QString shown = QFontMetricsF(font()).elidedText(text, Qt::ElideRight, qMax(0.0, room));
    if (toPlainText() != shown)
        replaceText(shown);
}

void TextBox::setHtml(const QString& html) {
    _hidden.clear();
    QGraphicsTextItem::setHtml(HtmlLimiter::limit(html));
    applyAlignment();
}

void TextBox::cutShown(int chars, int lines) {
    QTextDocument* doc = document();
    // One character a document position; paragraphs and <br> breaks count as lines.
    const QString raw = doc->toRawText();
    int cut = raw.size() > chars ? chars : -1;
    const int end = cut < 0 ? int(raw.size()) : cut;
    int breaks = 0;
    for (int i = 0; i < end; ++i) {
        const QChar c = raw.at(i);
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == QLatin1Char('\n')) {
            if (++breaks == lines) {
                cut = i;
                break;
            }
        }
    }
    // Still -1 means neither limit was reached, so no ellipsis is added.
    if (cut < 0)
        return;
    QTextCursor cursor(doc);
    cursor.setPosition(cut);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.insertText(QStringLiteral("…"));
}

void TextBox::applyAlignment() {
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(_align);
    // A word longer than the line (a pasted address) breaks rather than runs off the screen.
    option.setWrapMode(textWidth() < 0 || _singleLine ? QTextOption::NoWrap
                                                      : QTextOption::WrapAtWordBoundaryOrAnywhere);
    document()->setDefaultTextOption(option);
}

QRectF TextBox::boundingRect() const {
    QRectF r = QGraphicsTextItem::boundingRect();
    if (!_singleLine && textWidth() > 0 && r.width() > textWidth())
        r.setWidth(textWidth());
    return r;
}

void TextBox::setHiddenRanges(const QList<QPair<int, int>>& ranges) {
    _hidden = ranges;
    update();
}

void TextBox::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    const QRectF bounds = boundingRect();
    // Filled before the branch, so the background also shows where text is hidden.
    if (_background.alpha() > 0)
        painter->fillRect(bounds, _background);
    if (!_hidden.isEmpty()) {
        paintWithHidden(painter, option, widget);
        return;
    }
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
    painter->save();
    painter->setClipRect(bounds, Qt::IntersectClip);
    QGraphicsTextItem::paint(painter, &plain, widget);
    painter->restore();
}

void TextBox::paintWithHidden(QPainter* painter, const QStyleOptionGraphicsItem* option,
                              QWidget* widget) {
    // The text drawn as always, clipped around the places where the hidden stretches were laid
    // out: a clip of rectangles costs the painter next to nothing, and everything else stays
    // exactly where and how it was.
    QTextDocument* doc = document();
    doc->documentLayout()->documentSize(); // laid out, so that every block has its lines
    // characterCount includes the final paragraph separator: "abc" counts 4, so end is 3. The
    // range (1, 2) passes, while (2, 2) is skipped as reaching past the text.
    const int end = doc->characterCount() - 1;
    QRegion shown(boundingRect().toAlignedRect());
    for (const auto& [position, length] : std::as_const(_hidden)) {
        if (position < 0 || length <= 0 || position + length > end)
            continue;
        const QTextBlock block = doc->findBlock(position);
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        // Text lines count from the start of their block: position 25 in a block starting at 20
        // becomes 5.
        const int from = position - block.position();
        const int to = from + length;
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const int a = qMax(from, line.textStart());
            const int b = qMin(to, line.textStart() + line.textLength());
            if (a >= b)
                continue;
            const double x1 = line.cursorToX(a);
            const double x2 = line.cursorToX(b);
            // In right-to-left text x2 can lie left of x1, hence the minimum and the absolute
            // width.
            const QRectF place(layout->position().x() + qMin(x1, x2),
                               layout->position().y() + line.y(), qAbs(x2 - x1), line.height());
            shown -= place.toAlignedRect();
        }
    }
    painter->save();
    painter->setClipRegion(shown, Qt::IntersectClip);
    // The option is const, so the state flags that make the base class draw its frame are removed
    // from a copy.
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
    QGraphicsTextItem::paint(painter, &plain, widget);
    painter->restore();
}
