#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>

// The interface texts the client asks for in `first`: word id to {language code: text}.
// The texts are data (data/dictionary.json, compiled in); this class only reads and serves them.
class Dictionary {
public:
    // Reads a file of the form {"385": {"ru": "...", "en": "...", ...}, ...}. Keys that are not
    // whole numbers and values that are not objects are skipped; within an entry only text
    // values are kept. A missing or broken file leaves the dictionary empty (and logs why), so
    // the site still starts and the client shows its "no dictionary" text.
    bool load(const QString& fileName);

    // Entries for the ids the dictionary has, keyed by the id in decimal; others are left out.
    QJsonObject entries(const QList<int>& ids) const;
    bool contains(int id) const { return _words.contains(id); }
    // The text of one word in a language, then in English, else fallback; for the site's own
    // pages.
    QString text(int id, const QString& lang, const QString& fallback = {}) const;
    int size() const { return int(_words.size()); }

    // Word ids from a comma-separated list; blanks around ids are allowed, junk entries
    // (not a whole number, negative, out of range) and repeats are dropped, and at most
    // MAX_IDS are taken.
    static QList<int> parseIdList(const QString& list);
    static constexpr int MAX_IDS = 1000;

private:
    QHash<int, QJsonObject> _words;
};
