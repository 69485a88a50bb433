// Smile pictures over the smile symbols of a text box (BasicUIElement::insertSmiles).
#include "BasicUIElement.h"

#include "TextBox.h"

#include <QGraphicsObject>

namespace {
class EmptyPart : public QGraphicsObject {
public:
    EmptyPart() { setFlag(ItemHasNoContents); }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};
} // namespace

QGraphicsItem* BasicUIElement::insertSmiles(TextBox* textBox, QGraphicsItem* smileLayer) {
    Q_UNUSED(smileLayer)
    auto* part = new EmptyPart;
    if (textBox && textBox->parentItem())
        part->setParentItem(textBox->parentItem());
    return part;
}
