#pragma once

#include "ui/SimplePage.h"

// The side menu that slides in from the left. It leaves INDENT screen points uncovered in
// portrait and covers half the screen in landscape.
class Menu : public SimplePage {
    Q_OBJECT
public:
    static constexpr double INDENT = 100;

    explicit Menu(QGraphicsItem* parent = nullptr);
    double width() const;
    void changeLang() {}

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
};
