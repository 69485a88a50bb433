#pragma once

#include "SimplePage.h"

// A page laid out in design points and scaled as a whole by the scale factor.
class VectorPage : public SimplePage {
    Q_OBJECT
public:
    explicit VectorPage(QGraphicsItem* parent = nullptr) : SimplePage(parent) {}

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    void placeProgress();
};
