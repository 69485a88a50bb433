/*
 * Builds the row from its drawing, recording the drawn widths and control positions once, in the
 * constructor. Later resizing works from those records, so repeated calls do not add up. Taps are
 * resolved by name through namedPart, which answers with the input where the drawing had its text
 * box.
 */
#include "OprosItem.h"

#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/Effects.h"
#include "ui/LineInput.h"
#include "ui/TextBox.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QTextCursor>

namespace {

// The controls at the right end of the row, which keep their distance from the right edge.
const QStringList& rightPartNames() {
    // Each control is listed with its tap area, so both shift by the same amount and a tap still
    // lands on what is drawn.
    static const QStringList names = {
        QStringLiteral("btn_up"), QStringLiteral("btn_down"), QStringLiteral("btn_del"),
        OprosItem::TXT_UP,        OprosItem::TXT_DOWN,        OprosItem::TXT_DEL,
    };
    return names;
}

} // namespace

OprosItem::OprosItem(QGraphicsItem* parent) : QGraphicsObject(parent) {
    setFlag(ItemHasNoContents);
    _art = ArtLoader::load(QStringLiteral("oprosItem"), this);
    if (ArtPart* bg = _art->part(QStringLiteral("txt_bg")))
        _drawnWidth = bg->width();
    _box = _art->text(TXT);
    // A drawing without this text box leaves the input null; text() then answers an empty string
    // and setText() does nothing.
    if (_box) {
        _box->setText(QString());
        _input = new LineInput(_box);
        _drawnInputWidth = _input->windowWidth();
    }
    for (const QString& name : rightPartNames()) {
        if (QGraphicsObject* part = _art->item(name))
            _rightParts << qMakePair(static_cast<QGraphicsItem*>(part), part->x());
    }
    // The delete control always shows its active look.
    _art->gotoFrame(QStringLiteral("btn_del"), 2);
}

QString OprosItem::text() const {
    return _input ? _input->text() : QString();
}

void OprosItem::setText(const QString& text) {
    if (_box)
        _box->setText(text);
}

void OprosItem::setWidth(double width) {
    if (!_art)
        return;
    // Measured from the drawn width, not the current one. Drawn 600 wide, setWidth(700) moves a
    // control from x 560 to 660; a following setWidth(650) puts it at 610.
    const double stretch = width - _drawnWidth;
    if (ArtPart* bg = _art->part(QStringLiteral("txt_bg")))
        bg->setWidth(width);
    for (const auto& [part, x] : std::as_const(_rightParts))
        part->setX(x + stretch);
    if (_input)
        _input->setWindowWidth(qMax(0.0, _drawnInputWidth + stretch));
}

double OprosItem::width() const {
    ArtPart* bg = _art ? _art->part(QStringLiteral("txt_bg")) : nullptr;
    return bg ? bg->width() : 0;
}

double OprosItem::height() const {
    ArtPart* bg = _art ? _art->part(QStringLiteral("txt_bg")) : nullptr;
    return bg ? bg->height() : 0;
}

void OprosItem::greyUp(bool grey) {
    // Kept even if the arrow is absent from the drawing. Grey changes only the look: partAt still
    // reports the arrow's tap area.
    _upGrey = grey;
    if (QGraphicsObject* arrow = _art ? _art->item(QStringLiteral("btn_up")) : nullptr)
        Effects::grey(arrow, grey);
}

void OprosItem::greyDown(bool grey) {
    _downGrey = grey;
    if (QGraphicsObject* arrow = _art ? _art->item(QStringLiteral("btn_down")) : nullptr)
        Effects::grey(arrow, grey);
}

QGraphicsObject* OprosItem::namedPart(const QString& name) const {
    if (!_art)
        return nullptr;
    // The input took the text box's place in the row.
    if (name == TXT)
        return _input;
    return _art->item(name);
}

QString OprosItem::partAt(const QPointF& scenePos) const {
    for (const QString& name : {TXT_DEL, TXT_UP, TXT_DOWN, TXT}) {
        QGraphicsObject* part = namedPart(name);
        if (!part || !part->isVisible())
            continue;
        // Compared in scene coordinates, so the row's position and scale are already accounted
        // for.
        if (part->sceneBoundingRect().contains(scenePos))
            return name;
    }
    return {};
}

void OprosItem::focusInput() {
    if (!_box)
        return;
    _box->setFocus(Qt::MouseFocusReason);
    QTextCursor cursor = _box->textCursor();
    cursor.movePosition(QTextCursor::End);
    // textCursor() returned a copy, so the caret moves only once it is set back.
    _box->setTextCursor(cursor);
    QGuiApplication::inputMethod()->show();
}
