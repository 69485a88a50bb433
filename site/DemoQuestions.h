#pragma once

#include <QList>
#include <QString>

class Database;

// The question side of the demo community: questions in several languages and alphabets with
// HTML titles and texts (a few long ones, entities, markup shown as text, one text carrying an
// <img> that must load nothing), polls of 2 to 10 variants with votes, answers and comments
// several levels deep with smile symbols, votes, best answers, tags, follows, views, and photos
// drawn into DATA/img/photos.
//
// Everything comes from one seeded DemoRandom, so the same members give the same content on
// every machine; only the dates move with the moment of seeding (the past months before it).
// The demo member gets several pages of each of their own feeds, with unread answers, unread
// comments, unread votes and unseen best answers.
//
// seed() writes into the caller's transaction (DemoSeeder's) and does not commit.
class DemoQuestions {
public:
    DemoQuestions(Database& db, const QString& imgDir);

    // members: the demo community, the demo member among them. nowSecs: the moment the dates
    // lead up to. False with errorString() on the first failed write.
    bool seed(qint64 demoMember, const QList<qint64>& members, qint64 nowSecs);
    QString errorString() const { return _error; }

    // The photo files drawn, relative to DATA/img.
    static QStringList photoFiles();

private:
    bool fail(const QString& what);

    Database& _db;
    QString _imgDir;
    QString _error;
};
