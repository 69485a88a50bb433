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

    // Unread counts of the badges at the member's questions and answers.
    int unreadAnswer() const { return _unreadAnswer; }
    void setUnreadAnswer(int n) { _unreadAnswer = n; }
    int unreadComment() const { return _unreadComment; }
    void setUnreadComment(int n) { _unreadComment = n; }

protected:
    int _unreadAnswer = 0;
    int _unreadComment = 0;

    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
};
