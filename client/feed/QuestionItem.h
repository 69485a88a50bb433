#pragma once

#include "QuestionRow.h"

#include <QPointer>

// A question in the feed: the author's avatar in the left column, the title beside it and
// the footer (date, author, views, answers) below, no higher than MIN_Y_FOOTER. Shown as a
// bitmap copy per orientation; the page decides what a tap opens.
class QuestionItem : public QuestionRow {
    Q_OBJECT
public:
    // The avatar column: the title starts this far from the row's left edge.
    static constexpr double TITLE_X = 130;

    explicit QuestionItem(const QJsonObject& record, QGraphicsItem* parent = nullptr);

    // The title's text box; null while the row has no drawing.
    TextBox* titleBox() const { return _titleBox; }

protected:
    void makeTexts() override;
    void changeSize(double width, const QString& orientation) override;

private:
    QPointer<TextBox> _titleBox;
};
