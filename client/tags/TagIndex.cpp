/*
 * Files the positions of tag records under upper-cased keys of one and two characters, so that a
 * letter leads straight to its records. A build walks the reply once and appends each position,
 * which keeps reply order within a key while the maps sort the keys. The two helpers measure
 * characters for the keys, stepping over a surrogate pair as one.
 */
#include "TagIndex.h"

#include "TagRecord.h"

namespace {

// Code units of the first `count` characters of `text` (fewer when it is shorter).
qsizetype unitsOf(const QString& text, int count) {
    qsizetype at = 0;
    for (int n = 0; n < count && at < text.size(); ++n) {
        // A step of two needs both halves; a lone surrogate counts as one character. An emoji
        // followed by "a" gives 3 units for a count of 2.
        const bool pair = text.at(at).isHighSurrogate() && at + 1 < text.size() &&
                          text.at(at + 1).isLowSurrogate();
        at += pair ? 2 : 1;
    }
    return at;
}

// Whether `text` holds at least `count` characters.
bool holds(const QString& text, int count) {
    qsizetype at = 0;
    for (int n = 0; n < count; ++n) {
        if (at >= text.size())
            return false;
        at += text.at(at).isHighSurrogate() && at + 1 < text.size() &&
                      text.at(at + 1).isLowSurrogate()
                  ? 2
                  : 1;
    }
    return true;
}

} // namespace

QString TagIndex::letterOf(const QString& text) {
    return text.left(unitsOf(text, 1)).toUpper();
}

QString TagIndex::beginningOf(const QString& text) {
    if (!holds(text, 2))
        return {};
    return text.left(unitsOf(text, 2)).toUpper();
}

void TagIndex::clear() {
    _letters1.clear();
    _letters2.clear();
    _beginnings.clear();
    _allTagId.clear();
}

void TagIndex::build(const QList<QJsonObject>& records) {
    _letters1.clear();
    _letters2.clear();
    _beginnings.clear();
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject& r = records.at(i);
        _allTagId.insert(TagRecord::id(r), i);
        const QString text = TagRecord::text(r);
        const QString letter = letterOf(text);
        // A record without text can be found by id but stands under no letter.
        if (letter.isEmpty())
            continue;
        _letters1[letter].append(i);
        const QString beginning = beginningOf(text);
        if (beginning.isEmpty())
            continue;
        _letters2[beginning].append(i);
        // The map serves as a sorted set: a beginning shared by several records is listed once.
        _beginnings[letter].insert(beginning, true);
    }
}

QStringList TagIndex::beginningsOf(const QString& letter) const {
    return _beginnings.value(letter).keys();
}
