#pragma once

#include "ui/VectorElement.h"

class QGraphicsRectItem;
class QSequentialAnimationGroup;
class TextBox;

// The short message box every screen uses through TOAST. After 0.5 s it fades in over 1 s,
// stays for `time` seconds, fades out over 1 s and leaves the screen; a new toast starts
// the cycle over with its own text. It is created once and re-used, so leaving the screen
// only hides it.
class Toast : public VectorElement {
    Q_OBJECT
public:
    explicit Toast(QGraphicsItem* parent = nullptr);

    void showToast(const QString& text, int time = 3);
    // Centres the toast horizontally with its top at screenHeight / 1.5.
    void place();
    bool isShowing() const { return isVisible(); }
    QString text() const;

protected:
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override {}

private:
    void layout();
    QGraphicsRectItem* _bg = nullptr;
    TextBox* _txt = nullptr;
    QSequentialAnimationGroup* _anim = nullptr;
};
