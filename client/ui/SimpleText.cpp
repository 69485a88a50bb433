#include "SimpleText.h"

#include "TextBox.h"
#include "core/DeviceInfo.h"

SimpleText::SimpleText(const QString& text, bool vector, uint color, uint background)
    : vector(vector) {
    _txtTitle = new TextBox(this);
    _txtTitle->setFormat(QStringLiteral("Myriad Pro"), 30, QColor::fromRgb(QRgb(color)),
                         Qt::AlignHCenter);
    if (background != NO_BACKGROUND)
        _txtTitle->setBackground(QColor::fromRgb(QRgb(background)));
    setText(text);
    rotate();
}

void SimpleText::setText(const QString& text) {
    _text = text;
    _txtTitle->setHtml(text);
}

void SimpleText::rotate(const AppEvent& event) {
    VectorElement::rotate(event);
    // Inside a page that is already scaled by the scale factor, undo our own scaling of the
    // letters; in both cases the box is then screenWidthVector() units of its own wide.
    const double s = DeviceInfo::scaleFactor > 0 ? DeviceInfo::scaleFactor : 1;
    _txtTitle->setScale(vector ? 1 / s : 1);
    _txtTitle->setPos(0, 0);
    // Before the screen is measured there is no width to wrap at; one line is better than a
    // column of single letters.
    const double width = DeviceInfo::screenWidthVector();
    _txtTitle->setWrapWidth(width > 0 ? width : -1);
}
