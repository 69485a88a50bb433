/*
 * Finds the words of a text box as laid out, with each one's text, document position and
 * rectangle, and puts a box back in place of an item that stood in for it. words() walks blocks,
 * then laid-out lines, then runs of non-space characters, so a word wrapped across two lines
 * yields two entries.
 */
#include "WordSplitter.h"

#include "TextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

QList<WordSplitter::Word> WordSplitter::words(const QGraphicsTextItem* box) {
    QList<Word> result;
    QTextDocument* doc = box ? box->document() : nullptr;
    if (!doc)
        return result;
    // Lays the document out now if it has not been yet, so every block has its lines.
    doc->documentLayout()->documentSize();
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || !block.isVisible())
            continue;
        const QString text = block.text();
        const QPointF origin = layout->position();
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            const int end = qMin(line.textStart() + line.textLength(), int(text.size()));
            int k = line.textStart();
            while (k < end) {
                while (k < end && text.at(k).isSpace())
                    ++k;
                const int start = k;
                while (k < end && !text.at(k).isSpace())
                    ++k;
                // Trailing spaces leave an empty run at the end of a line.
                if (start == k)
                    continue;
                // Right-to-left runs put the start on the right.
                const double a = line.cursorToX(start);
                const double b = line.cursorToX(k);
                Word w;
                w.text = text.mid(start, k - start);
                // Counted from the start of the document, while `start` counts within the block.
                w.position = block.position() + start;
                // In document coordinates; edges at 80 and 50 give x 50 and width 30.
                w.rect = QRectF(origin.x() + qMin(a, b), origin.y() + line.y(), qAbs(b - a),
                                line.height());
                result << w;
            }
        }
    }
    return result;
}

void WordSplitter::restore(QGraphicsItem* part, TextBox* box) {
    if (box && part && !box->parentItem() && part->parentItem()) {
        // The box joins the part's parent first, because stackBefore() works only between
        // siblings. A box that already has a parent stays put, and the part is deleted either way.
        box->setParentItem(part->parentItem());
        box->stackBefore(part);
    }
    delete part;
}
