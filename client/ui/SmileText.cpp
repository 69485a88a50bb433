// Smile pictures over the smile symbols of a text box (BasicUIElement::insertSmiles).
#include "BasicUIElement.h"

#include "Layer.h"
#include "SmileRegistry.h"
#include "TextBox.h"
#include "TextLeading.h"
#include "WordSplitter.h"
#include "core/AppInfo.h"

#include <QHash>

namespace {

// Room between the lines of a text with smiles: the pictures stand a little taller than the
// letters would.
constexpr double kSmileLeading = 10;

// The stand-in word of the found symbol at `index`: "s" and at least two digits.
QString token(int index) {
    return QStringLiteral("s") + QStringLiteral("%1").arg(index, 2, 10, QLatin1Char('0'));
}

// Whether the registry can draw `symbol`: a record whose picture arrived. A symbol without
// one stays as typed rather than turning into an empty hole.
bool hasPicture(const QString& symbol) {
    return !SmileRegistry::picture(symbol).isNull();
}

} // namespace

QGraphicsItem* BasicUIElement::insertSmiles(TextBox* textBox, QGraphicsItem* smileLayer) {
    QGraphicsItem* p = textBox ? textBox->parentItem() : nullptr;
    const auto unchanged = [p]() { return new Layer(p); };
    if (!p || !smileLayer || !SmileRegistry::arrived())
        return unchanged();

    const QString text = textBox->toPlainText();
    QStringList found;
    for (const QString& symbol : AppInfo::smileSymbols()) {
        // A record without a symbol would match every empty word (two blanks in a row).
        if (!symbol.trimmed().isEmpty() && text.contains(symbol) && hasPicture(symbol))
            found << symbol;
    }
    if (found.isEmpty())
        return unchanged();

    TextLeading::set(textBox, kSmileLeading);

    // Words at every single blank, so that joining them again gives back every other
    // character where it was; a word that is a symbol becomes the token of its place in the
    // found list. The token places are kept by offset in the new text: a member's own "s00"
    // stays a word.
    QStringList words = text.split(QLatin1Char(' '));
    QList<int> tokenOf(words.size(), -1);
    for (int i = 0; i < found.size(); ++i) {
        for (int k = 0; k < words.size(); ++k) {
            if (tokenOf.at(k) < 0 && words.at(k).trimmed() == found.at(i)) {
                words[k] = token(i);
                tokenOf[k] = i;
            }
        }
    }
    const QString joined = words.join(QLatin1Char(' '));
    const QString trimmed = joined.trimmed();
    int lead = 0;
    while (lead < joined.size() && joined.at(lead).isSpace())
        ++lead;
    QHash<int, int> tokenAt; // offset in the trimmed text → found index
    int offset = 0;
    for (int k = 0; k < words.size(); ++k) {
        if (tokenOf.at(k) >= 0)
            tokenAt.insert(offset - lead, tokenOf.at(k));
        offset += int(words.at(k).size()) + 1;
    }
    textBox->replaceText(trimmed);

    // One layout of the text says where every word stands. The token words stay in it, taking
    // their room, but the box leaves them out of its drawing; each one's picture goes over its
    // place. Nothing else of the text is touched.
    QList<QPair<int, int>> hidden;
    for (const WordSplitter::Word& word : WordSplitter::words(textBox)) {
        const auto it = tokenAt.constFind(word.position);
        if (it == tokenAt.constEnd() || word.text != token(*it))
            continue;
        hidden.append({word.position, int(word.text.size())});
        const QRectF rect = textBox->mapRectToItem(p, word.rect);
        QGraphicsObject* picture = SmileRegistry::smile(found.at(*it));
        picture->setParentItem(smileLayer);
        const QRectF target = smileLayer->mapRectFromItem(p, rect);
        const QRectF drawn = picture->childrenBoundingRect();
        const double s = drawn.height() > 0 ? target.height() / drawn.height() : 1;
        picture->setScale(s);
        picture->setPos(target.center().x() - (drawn.left() + drawn.width() / 2) * s,
                        target.top() - drawn.top() * s);
    }
    textBox->setHiddenRanges(hidden);
    return unchanged();
}
