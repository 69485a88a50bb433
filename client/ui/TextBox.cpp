#include "TextBox.h"

#include "Fonts.h"
#include "SafeTextDocument.h"
#include "core/HtmlLimiter.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextOption>

TextBox::TextBox(QGraphicsItem* parent) : QGraphicsTextItem(parent) {
    setDocument(new SafeTextDocument(this));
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
    applyAlignment();
}

void TextBox::setSingleLine(bool on) {
    _singleLine = on;
    applyAlignment();
}

void TextBox::setText(const QString& text) {
    setPlainText(text);
    applyAlignment();
}

void TextBox::setHtml(const QString& html) {
    QGraphicsTextItem::setHtml(HtmlLimiter::limit(html));
    applyAlignment();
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

void TextBox::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    const QRectF bounds = boundingRect();
    if (_background.alpha() > 0)
        painter->fillRect(bounds, _background);
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
    painter->save();
    painter->setClipRect(bounds, Qt::IntersectClip);
    QGraphicsTextItem::paint(painter, &plain, widget);
    painter->restore();
}
