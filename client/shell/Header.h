#pragma once

#include "core/HeaderHandle.h"
#include "ui/VectorElement.h"

class ArtPart;
class QGraphicsRectItem;
class QSequentialAnimationGroup;
class TextBox;
class Timer;

// The bar across the top, made from the drawing "header": `bg`, the menu button `menu` at
// the left and the new-question button `btn` at the right, with the page title between
// them. A title longer than its room scrolls to and fro.
class Header : public VectorElement, public HeaderHandle {
    Q_OBJECT
public:
    // A title is made of a word and a tag's or a member's name from the service; one longer
    // than this is cut with "…" (it scrolls by anyway, and a megabyte of it would be laid out
    // as one line).
    static constexpr int MAX_TITLE_CHARS = 200;

    explicit Header(QGraphicsItem* parent = nullptr);

    // As shown: cut to MAX_TITLE_CHARS.
    QString title() const { return _title; }
    void setTitle(const QString& title);
    // The title's x inside the header, in design points (moves while a long title scrolls).
    double titleX() const;
    bool isTitleScrolling() const;
    double titleRoomLeft() const;
    double titleRoomWidth() const;
    // The bar's height in design points.
    double barHeight() const;
    // The header's height on screen: the bar's, scaled.
    double height() const override { return barHeight() * scale(); }
    double headerHeight() const override { return height(); }
    // The drawing, with its buttons `menu` and `btn`.
    ArtPart* art() const { return _art; }

protected:
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    void layout();
    void startScrolling();
    void stopScrolling();

    ArtPart* _art = nullptr;
    QGraphicsRectItem* _room = nullptr;
    TextBox* _txt = nullptr;
    QString _title;
    Timer* _scrollDelay = nullptr;
    QSequentialAnimationGroup* _scroll = nullptr;
};
