#pragma once

#include "ui/ArtPart.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QRectF>
#include <QString>

class TextBox;

// What one row of the tag browser shows, drawn by `tagItem`: the tag and its number of
// questions on one line, and the follow mark `btn_sub` (frame 1 not followed, frame 2
// followed). Rows are cheap views: the page keeps only those near the visible window and
// gives each the record it shows at the moment (bind), so a list of thousands of tags costs
// no more than a screenful. A text too long for the row is cut with an ellipsis; the count
// always shows.
class TagRow : public QGraphicsObject {
    Q_OBJECT
public:
    explicit TagRow(QGraphicsItem* parent = nullptr);

    // Shows `text` with " [" `cnt` "]" after it, and the mark's frame.
    void bind(const QString& text, qint64 cnt, bool sub);
    // For a row that is a button (the question's): the mark's frame alone, and the label made
    // again in `family` (ChangeTF), which wraps at the label's width. Later labels are set
    // through the drawing's part "txt", which names the new box.
    void setMark(bool on);
    void setLabelFont(const QString& family);
    // The position in the page's list of shown records this row stands for; -1 when unused.
    int index() const { return _index; }
    void setIndex(int index) { _index = index; }

    // Stretches the row to `width`; the mark keeps its distance from the right edge and the
    // label's room grows with it.
    void setWidth(double width);
    double width() const;
    double height() const;
    // Where the mark shows, in the row's coordinates.
    QRectF markRect() const;

    QString label() const;
    int markFrame() const;
    ArtPart* drawing() const { return _art; }

    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    void refreshLabel();

    QPointer<ArtPart> _art;
    TextBox* _label = nullptr;
    double _drawnWidth = 0;
    double _drawnLabelWidth = 0;
    double _markX = 0;
    double _labelWidth = 0;
    QString _text;
    qint64 _cnt = 0;
    int _index = -1;
    // The label shows a record (not the drawing's sample).
    bool _bound = false;
    // The label is the button's own text, not a tag's.
    bool _plain = false;
};
