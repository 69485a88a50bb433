#include "WordSplitter.h"

#include "Layer.h"
#include "TextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QGraphicsScene>
#include <QTextBlock>
#include <QTextCursor>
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
                if (start == k)
                    continue;
                // Right-to-left runs put the start on the right.
                const double a = line.cursorToX(start);
                const double b = line.cursorToX(k);
                Word w;
                w.text = text.mid(start, k - start);
                w.position = block.position() + start;
                w.rect = QRectF(origin.x() + qMin(a, b), origin.y() + line.y(), qAbs(b - a),
                                line.height());
                result << w;
            }
        }
    }
    return result;
}

QGraphicsObject* WordSplitter::split(TextBox* box) {
    QGraphicsItem* parent = box ? box->parentItem() : nullptr;
    if (!parent)
        return nullptr;
    auto* container = new Layer(parent);
    container->stackBefore(box);
    container->setPos(box->pos());
    container->setTransform(box->transform());
    container->setTransformOriginPoint(box->transformOriginPoint());
    container->setRotation(box->rotation());
    container->setScale(box->scale());
    container->setOpacity(box->opacity());
    container->setZValue(box->zValue());
    container->setVisible(box->isVisible());

    QTextCursor source(box->document());
    for (const Word& w : words(box)) {
        auto* wordBox = new TextBox(container);
        wordBox->setFont(box->font());
        wordBox->setDefaultTextColor(box->defaultTextColor());
        wordBox->setText(w.text);
        // The word keeps its own look (the plain text of a box that showed HTML may still
        // carry the format of its first characters).
        source.setPosition(w.position + 1);
        QTextCursor all(wordBox->document());
        all.select(QTextCursor::Document);
        all.setCharFormat(source.charFormat());
        wordBox->setPos(w.rect.topLeft());
        wordBox->setProperty("position", w.position);
    }

    box->setParentItem(nullptr);
    if (box->scene())
        box->scene()->removeItem(box);
    return container;
}

void WordSplitter::restore(QGraphicsItem* part, TextBox* box) {
    if (box && part && !box->parentItem() && part->parentItem()) {
        box->setParentItem(part->parentItem());
        box->stackBefore(part);
    }
    delete part;
}
