#pragma once

#include "ui/ArtPart.h"

#include <QGraphicsObject>
#include <QPointer>
#include <QString>

class LineInput;
class TextBox;

// One option of the poll editor, drawn by `oprosItem`: the option's one-line input and its
// three controls (move up, move down, delete) with their tap areas `txt_up`, `txt_down` and
// `txt_del`. The row does not react to touches itself: the poll panel's touch layer lies over
// the list, and the form asks the row which of its parts a tap hit (partAt) and acts by name.
//
// `id` is the row's index in the form's list of options; the form keeps it up to date.
class OprosItem : public QGraphicsObject {
    Q_OBJECT
public:
    // Names of the parts a tap can hit, as partAt answers them.
    static inline const QString TXT = QStringLiteral("txt");
    static inline const QString TXT_DEL = QStringLiteral("txt_del");
    static inline const QString TXT_UP = QStringLiteral("txt_up");
    static inline const QString TXT_DOWN = QStringLiteral("txt_down");

    explicit OprosItem(QGraphicsItem* parent = nullptr);

    int id() const { return _id; }
    void setId(int id) { _id = id; }

    QString text() const;
    void setText(const QString& text);
    LineInput* input() const { return _input; }
    ArtPart* drawing() const { return _art; }

    // Stretches the text background to `width` (the row's own units); the controls keep
    // their distance from its right edge and the input grows with it.
    void setWidth(double width);
    double width() const;
    double height() const;

    // Greys an arrow out (drawn in grey scale) or gives it back its colour.
    void greyUp(bool grey);
    void greyDown(bool grey);
    bool isUpGrey() const { return _upGrey; }
    bool isDownGrey() const { return _downGrey; }

    // The name of the row's part under `scenePos` (TXT_DEL, TXT_UP, TXT_DOWN or TXT), the
    // controls first; empty when the point hits none of them.
    QString partAt(const QPointF& scenePos) const;
    // Gives the option's input the keyboard focus, the caret at the end, and asks for the
    // soft keyboard.
    void focusInput();

    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

private:
    QGraphicsObject* namedPart(const QString& name) const;

    QPointer<ArtPart> _art;
    LineInput* _input = nullptr;
    TextBox* _box = nullptr;
    int _id = 0;
    // The drawing's width of the text background and of the input's window.
    double _drawnWidth = 0;
    double _drawnInputWidth = 0;
    // Where the controls stand in the drawing, to shift them by the stretch.
    QList<QPair<QGraphicsItem*, double>> _rightParts;
    bool _upGrey = false;
    bool _downGrey = false;
};
