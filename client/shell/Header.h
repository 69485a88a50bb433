#pragma once

#include "ui/VectorElement.h"

class QGraphicsRectItem;
class QSequentialAnimationGroup;
class TextBox;
class HeaderButton;
class Timer;

// The bar across the top: the menu button at the left, the current page's title, and the
// new-question button at the right.
class Header : public VectorElement {
    Q_OBJECT
public:
    static constexpr double BAR_HEIGHT = 100;

    explicit Header(QGraphicsItem* parent = nullptr);

    QString title() const { return _title; }
    void setTitle(const QString& title);
    // The title's x inside the header, in design points (moves while a long title scrolls).
    double titleX() const;
    bool isTitleScrolling() const;
    double titleRoomLeft() const;

protected:
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    void layout();
    void startScrolling();
    void stopScrolling();

    QGraphicsRectItem* _bg = nullptr;
    HeaderButton* _menu = nullptr;
    HeaderButton* _btn = nullptr;
    QGraphicsRectItem* _room = nullptr;
    TextBox* _txt = nullptr;
    QString _title;
    Timer* _scrollDelay = nullptr;
    QSequentialAnimationGroup* _scroll = nullptr;
};
