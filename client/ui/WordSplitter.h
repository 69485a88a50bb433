#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QGraphicsItem;
class QGraphicsTextItem;
class TextBox;

// Where each word of a laid-out text box stands, from the box's own layout, so that single
// words can be left out of a drawing or covered (the smile pictures) exactly where they are.
// Words are the runs of non-blank characters of each laid-out line; a word that wraps over
// two lines counts once per line.
class WordSplitter {
public:
    struct Word {
        QString text;
        int position = 0; // of its first character in the box's document
        QRectF rect;      // in the box's own coordinates: the word's advance by its line's height
    };

    // The laid-out words of `box`, in document order.
    static QList<Word> words(const QGraphicsTextItem* box);

    // Ends the smile placing of BasicUIElement::insertSmiles: deletes the part it returned
    // and, should `box` have been taken out of the tree, puts it back into the part's parent
    // in the part's stacking slot.
    static void restore(QGraphicsItem* part, TextBox* box);
};
