#pragma once

#include "ui/VectorPage.h"

class QGraphicsSvgItem;
class TextBox;

// The start screen: the logo, the turning progress circle and the site's short address,
// which opens in the system's browser on a tap. It stays hidden behind the first real page
// for the rest of the run.
class Preloader : public VectorPage {
    Q_OBJECT
public:
    explicit Preloader(QGraphicsItem* parent = nullptr);
    TextBox* addressText() const { return _address; }

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    QGraphicsSvgItem* _logo = nullptr;
    TextBox* _address = nullptr;
};
