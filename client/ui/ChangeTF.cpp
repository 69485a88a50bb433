/*
 * Copies the old box's state into a new TextBox, hangs that in the container, and only then
 * detaches the old box and schedules its deletion.
 */
#include "ChangeTF.h"

#include "TextBox.h"

#include <QGraphicsScene>

TextBox* ChangeTF::change(TextBox* oldBox, QGraphicsItem* container, const QString& font) {
    if (!oldBox)
        return nullptr;
    if (!container)
        container = oldBox->parentItem();

    auto* box = new TextBox;
    box->setFormat(font.isEmpty() ? oldBox->family() : font, oldBox->fontSize(), oldBox->color(),
                   oldBox->alignment());
    box->setBackground(oldBox->background());
    // Multiline and word-wrapped at the old box's width (a one-line box's width is its text's).
    const double width =
        oldBox->textWidth() >= 0 ? oldBox->textWidth() : oldBox->boundingRect().width();
    box->setWrapWidth(width);
    box->setText(oldBox->toPlainText());
    box->setObjectName(oldBox->objectName());
    box->setPos(oldBox->pos());
    box->setTransform(oldBox->transform());
    box->setScale(oldBox->scale());
    box->setRotation(oldBox->rotation());
    box->setZValue(oldBox->zValue());
    box->setOpacity(oldBox->opacity());
    // isVisible() would also be false under a hidden ancestor, and the new box would stay hidden
    // once that ancestor is shown.
    box->setVisible(oldBox->isVisibleTo(oldBox->parentItem()));

    box->setParentItem(container);
    // stackBefore works only between siblings, so this must run before the old box loses its
    // parent.
    if (container && oldBox->parentItem() == container)
        box->stackBefore(oldBox);

    oldBox->setParentItem(nullptr);
    if (QGraphicsScene* scene = oldBox->scene())
        scene->removeItem(oldBox);
    oldBox->deleteLater();
    return box;
}
