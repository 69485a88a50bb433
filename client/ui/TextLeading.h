#pragma once

#include <QObject>

class QTextDocument;
class QGraphicsTextItem;

// Extra room between the lines of a text box that stays with the box: once set, every text
// put into the box later (setText, setHtml, typing) gets it too. Qt keeps line spacing in each
// block's format, and setting new text makes new blocks with the default format, so a small
// helper owned by the box's document puts the spacing back after every change.
//
// The room is added below each line, the last one included, so a box of n lines grows by
// n × leading. A box that gets another document loses its leading with the old one.
class TextLeading : public QObject {
    Q_OBJECT
public:
    // Sets the leading of `box` (design or screen points, the box's own units). Does nothing
    // for a null box.
    static void set(QGraphicsTextItem* box, double leading);
    // The leading set on `box`; 0 when none was.
    static double of(const QGraphicsTextItem* box);

private:
    TextLeading(QTextDocument* document, double leading);
    void apply();

    QTextDocument* _document;
    double _leading;
    bool _applying = false;
};
