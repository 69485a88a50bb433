#pragma once

#include "ThreadBlock.h"
#include "ui/ArtPart.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>

// One option of a poll, drawn by `answerItemOpros`: a button to vote for it, or, once the
// member has voted (the record carries `count`), its result: a bar of its share with the count
// inside the bar (share of 50 % or more) or after it, and the share at the right. Fixed at
// creation; a vote makes the page load the thread again, with result rows.
//
// A vote button raises PRESS_BTN with BTN_VOTE_IN_OPROS and `text` = the option's id wherever
// it is tapped; a result row takes no tap. `count` null counts as 0; `percent` is held to
// 0..100.
class AnswerItemOpros : public ThreadBlock {
    Q_OBJECT
public:
    explicit AnswerItemOpros(const QJsonObject& record, QGraphicsItem* parent = nullptr);

    void click(const QPointF& point) override;

    int id() const { return _id; }
    const QString& text() const { return _text; }
    // -1 on a vote button.
    int count() const { return _count; }
    int percent() const { return _percent; }
    bool isResult() const { return _count >= 0; }
    // Whether the count shows inside the bar (txt_cnt) rather than after it (txt_cnt2).
    bool countInsideBar() const { return isResult() && _percent >= 50; }
    ArtPart* drawing() const { return _cont; }

protected:
    void init() override;
    void changeSize(double width, const QString& orientation) override;

private:
    void ensureDrawing();

    int _id = 0;
    QString _text;
    int _count = -1;
    int _percent = -1;
    QPointer<ArtPart> _cont;
};
