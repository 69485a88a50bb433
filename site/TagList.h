#pragma once

#include <QJsonArray>
#include <QString>

class Database;

// Reads the tag lists that `tag` answers with. A record: id, text, cnt (the tag's questions)
// and sub (1 while the member follows it, else 0). Lists are in the order of their texts'
// characters, as the client's letter strips sort.
//
// A tag's letter is its first character upper-cased; the case rules are Unicode's, worked out
// here rather than in SQL, where they differ between databases.
class TagList {
public:
    explicit TagList(Database& db);

    // Every tag of the community.
    QJsonArray all(qint64 member) const;
    // The tags the member follows.
    QJsonArray followed(qint64 member) const;
    // The tags of one question.
    QJsonArray ofQuestion(qint64 questionId, qint64 member) const;
    // The tags of one member's questions.
    QJsonArray ofAuthor(qint64 author, qint64 member) const;
    // The tags whose letter is the first character of letter, upper-cased.
    QJsonArray byLetter(const QString& letter, qint64 member) const;
    // One record per letter of all tags, for the client's first strip: id 0, text and letter
    // the letter, cnt the number of its tags, sub 0.
    QJsonArray letters() const;

    int size() const;
    static QString letterOf(const QString& text);

private:
    QJsonArray read(const QString& where, const QVariantList& values, qint64 member) const;

    Database& _db;
};
