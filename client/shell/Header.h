#pragma once

#include "ui/VectorElement.h"

class QGraphicsRectItem;
class TextBox;
class HeaderButton;

// The bar across the top: the menu button at the left, the current page's title, and the
// new-question button at the right.
class Header : public VectorElement {
    Q_OBJECT
public:
    static constexpr double BAR_HEIGHT = 100;

    explicit Header(QGraphicsItem* parent = nullptr);

    QString title() const { return _title; }
    void setTitle(const QString& title);

protected:
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    QGraphicsRectItem* _bg = nullptr;
    HeaderButton* _menu = nullptr;
    HeaderButton* _btn = nullptr;
    QGraphicsRectItem* _room = nullptr;
    TextBox* _txt = nullptr;
    QString _title;
};
