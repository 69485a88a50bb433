#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The letter indexes of the tag browser, built from the records of one reply: each record's
// position under its first character upper-cased (`letters1`), and under its first two
// characters upper-cased when it has two (`letters2`), in reply order; and each tag's position
// by its id. Keys are kept in the order of their character codes, which is the strips' order.
//
// A character is a Unicode code point: an emoji or any letter outside the basic plane is one
// character, never half of one. Upper-casing may give a key of more than one character (ß is
// SS); the beginnings under a letter are those of the records filed under that letter, so the
// two levels always agree.
class TagIndex {
public:
    // The first character of `text`, upper-cased; empty for an empty text.
    static QString letterOf(const QString& text);
    // The first two characters of `text`, upper-cased; empty for a text of fewer.
    static QString beginningOf(const QString& text);

    void build(const QList<QJsonObject>& records);
    void clear();

    const QMap<QString, QList<int>>& letters1() const { return _letters1; }
    const QMap<QString, QList<int>>& letters2() const { return _letters2; }
    // Position of the last record with that id.
    const QHash<qint64, int>& allTagId() const { return _allTagId; }

    // The first letters, by character codes.
    QStringList letterKeys() const { return _letters1.keys(); }
    // The beginnings of the records under `letter`, by character codes.
    QStringList beginningsOf(const QString& letter) const;

private:
    QMap<QString, QList<int>> _letters1;
    QMap<QString, QList<int>> _letters2;
    QHash<qint64, int> _allTagId;
    QHash<QString, QMap<QString, bool>> _beginnings;
};
