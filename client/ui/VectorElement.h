#pragma once

#include "BasicUIElement.h"

// An element laid out in design points and scaled as a whole by the scale factor.
class VectorElement : public BasicUIElement {
    Q_OBJECT
public:
    explicit VectorElement(QGraphicsItem* parent = nullptr) : BasicUIElement(parent) {}

protected:
    void rotate(const AppEvent& event = AppEvent()) override;
};
