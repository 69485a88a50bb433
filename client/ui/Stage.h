#pragma once

#include "core/EventDispatcher.h"

#include <QGraphicsObject>

// The display root: the one item at the top of the scene that holds every layer, and the
// event bus on which shell-wide AppEvents are dispatched. It draws nothing itself.
class Stage : public QGraphicsObject, public EventDispatcher {
    Q_OBJECT
public:
    explicit Stage(QGraphicsItem* parent = nullptr) : QGraphicsObject(parent) {
        setFlag(QGraphicsItem::ItemHasNoContents);
    }
    // The layers go first: while they are torn down they still unsubscribe from this
    // dispatcher, which must outlive them.
    ~Stage() override {
        const auto children = childItems();
        for (QGraphicsItem* child : children)
            delete child;
    }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};
