#include "ArtTextAnchor.h"

#include "TextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

void ArtTextAnchor::attach(TextBox* box, double factor) {
    if (box && factor > 0)
        new ArtTextAnchor(box, factor);
}

ArtTextAnchor::ArtTextAnchor(TextBox* box, double factor)
    : QObject(box), _box(box), _factor(factor), _width(box->boundingRect().width()) {
    connect(box->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged,
            this, &ArtTextAnchor::sizeChanged);
}

void ArtTextAnchor::sizeChanged(const QSizeF& size) {
    // A box that code gave a wrap width keeps its left edge like any other wrapped box.
    if (_box->textWidth() >= 0) {
        _width = size.width();
        return;
    }
    // Shift along the box's own x axis so a turned label stays anchored too.
    const double dx = (_width - size.width()) * _factor;
    _width = size.width();
    _box->setPos(_box->pos() + _box->transform().map(QPointF(dx, 0)) -
                 _box->transform().map(QPointF(0, 0)));
}
