/*
 * Works on QString's UTF-16 units, which matters wherever one character takes two of them.
 */
#include "TextRules.h"

qsizetype TextRules::characters(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only a complete pair is counted as one; a lone surrogate counts by itself.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

bool TextRules::hasBlank(const QString& text) {
    // Trimming first leaves blanks at the ends out of account.
    for (const QChar c : text.trimmed()) {
        if (c.isSpace())
            return true;
    }
    return false;
}

QString TextRules::withoutControls(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control || c == u'\n' || c == u'\t')
            out += c;
    }
    return out;
}
