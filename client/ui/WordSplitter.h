#pragma once

#include <QList>
#include <QRectF>
#include <QString>

class QGraphicsItem;
class QGraphicsObject;
class QGraphicsTextItem;
class TextBox;

// Turns a laid-out text box into one box per word, each standing exactly where its word
// stood, so that single words can be hidden or covered (the smile pictures) in a bitmap copy.
// Words are the runs of non-blank characters of each laid-out line; a word that wraps over
// two lines gives a box per line.
class WordSplitter {
public:
    struct Word {
        QString text;
        int position = 0; // of its first character in the box's document
        QRectF rect;      // in the box's own coordinates: the word's advance by its line's height
    };

    // The laid-out words of `box`, in document order.
    static QList<Word> words(const QGraphicsTextItem* box);

    // Puts a container of word boxes (TextBox, in `box`'s font and in the character format
    // of their word, each with the int property "position" of Word) into `box`'s place in
    // its parent, with `box`'s position, transform and stacking slot, and takes `box` out of
    // the parent and the scene. The parent owns the container; `box` is kept, not deleted:
    // give it back with restore(). Null (and nothing changes) when `box` has no parent.
    static QGraphicsObject* split(TextBox* box);

    // Undoes split(): puts `box` back into the parent of `part`, in `part`'s stacking slot,
    // and deletes `part`. Also takes the empty part that insertSmiles returns when nothing
    // was split: `box` then still stands in its parent and only `part` goes.
    static void restore(QGraphicsItem* part, TextBox* box);
};
