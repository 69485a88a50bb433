#pragma once

#include "ui/VectorElement.h"

class QPropertyAnimation;
class TextBox;
class Timer;

// The on-screen debug log, shown only when DEBUG is set: timestamped lines, white on black,
// 70% opaque, never in the way of a touch. Each new line raises it above everything and,
// a second later, slides it so the newest line is in view.
class LogPanel : public VectorElement {
    Q_OBJECT
public:
    explicit LogPanel(QGraphicsItem* parent = nullptr);

    void toLog(const QString& text);
    QString text() const;

protected:
    void rotate(const AppEvent&) override {}
    void desctructor() override {}

private:
    void slide();
    TextBox* _txt = nullptr;
    QString _all;
    QPropertyAnimation* _anim = nullptr;
    Timer* _delay = nullptr;
};
