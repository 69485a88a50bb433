/*
 * Fits a tag's text, its count and the follow mark into a drawn row of changing width. The
 * constructor notes the drawing's own measurements, and setWidth derives the later positions from
 * them. Both bind, when the record differs, and setWidth, when the room differs, go through
 * refreshLabel to cut the text anew.
 */
#include "TagRow.h"

#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/ChangeTF.h"
#include "ui/TextBox.h"

#include <QFontMetricsF>

TagRow::TagRow(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setFlag(ItemHasNoContents);
    _art = ArtLoader::load(QStringLiteral("tagItem"), this);
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        _drawnWidth = bg->width();
    if (ArtPart* mark = _art->part(QStringLiteral("btn_sub")))
        _markX = mark->x();
    _label = _art->text(QStringLiteral("txt"));
    if (_label) {
        _drawnLabelWidth = _label->textWidth() > 0 ? _label->textWidth() : 0;
        _labelWidth = _drawnLabelWidth;
        _label->setSingleLine(true);
    }
}

void TagRow::bind(const QString& text, qint64 cnt, bool sub) {
    // A row given the same text and count again skips the measuring. The first bind must pass even
    // for an empty text and a count of 0, which equal the initial fields.
    if (!_bound || text != _text || cnt != _cnt) {
        _bound = true;
        _text = text;
        _cnt = cnt;
        refreshLabel();
    }
    if (_art)
        _art->gotoFrame(QStringLiteral("btn_sub"), sub ? 2 : 1);
}

void TagRow::setMark(bool on) {
    if (_art)
        _art->gotoFrame(QStringLiteral("btn_sub"), on ? 2 : 1);
}

void TagRow::setLabelFont(const QString& family) {
    if (!_label)
        return;
    // The label pointer must follow the new box. From here on _plain keeps setWidth from writing a
    // tag's text and count over the button's label.
    _label = ChangeTF::change(_label, _label->parentItem(), family);
    _plain = true;
}

void TagRow::refreshLabel() {
    if (!_label)
        return;
    // One line: a text that came with line breaks reads as words on the line.
    QString text = _text;
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    }
    const QString count = QStringLiteral(" [") + QString::number(_cnt) + QStringLiteral("]");
    const QFontMetricsF metrics(_label->font());
    // The count takes its room first: in a label 200 wide with a count 30 wide, the tag is cut at
    // 170.
    const double room = _labelWidth - metrics.horizontalAdvance(count);
    _label->setText(metrics.elidedText(text, Qt::ElideRight, qMax(0.0, room)) + count);
}

void TagRow::setWidth(double width) {
    if (!_art)
        return;
    // Measured from the drawn width, so repeated calls do not add up: drawn 300 wide with the mark
    // at 260, a width of 400 puts the mark at 360 and 300 brings it back.
    const double stretch = width - _drawnWidth;
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        bg->setWidth(width);
    if (ArtPart* mark = _art->part(QStringLiteral("btn_sub")))
        mark->setX(_markX + stretch);
    const double labelWidth = qMax(0.0, _drawnLabelWidth + stretch);
    // qFuzzyCompare is relative and does not work against 0, hence the 1 added to both sides.
    if (_label && !qFuzzyCompare(labelWidth + 1, _labelWidth + 1)) {
        _labelWidth = labelWidth;
        _label->setWrapWidth(labelWidth);
        if (!_plain)
            refreshLabel();
    }
}

double TagRow::width() const {
    ArtPart* bg = _art ? _art->part(QStringLiteral("bg")) : nullptr;
    return bg ? bg->width() : 0;
}

double TagRow::height() const {
    ArtPart* bg = _art ? _art->part(QStringLiteral("bg")) : nullptr;
    return bg ? bg->height() : 0;
}

QRectF TagRow::markRect() const {
    ArtPart* mark = _art ? _art->part(QStringLiteral("btn_sub")) : nullptr;
    if (!mark)
        return {};
    return mapRectFromItem(mark, mark->contentRect());
}

QString TagRow::label() const {
    return _label ? _label->toPlainText() : QString();
}

int TagRow::markFrame() const {
    ArtPart* mark = _art ? _art->part(QStringLiteral("btn_sub")) : nullptr;
    return mark ? mark->currentFrame() : 0;
}
