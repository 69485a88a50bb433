/*
 * Spreads a fixed list of tag names over the questions already in the database and lets the demo
 * member follow some of them. seed() first collects the question ids, then takes each name in
 * turn, gets its tag id from QuestionStore and attaches it to questions drawn by a DemoRandom with
 * a fixed seed. The questions must therefore be seeded before.
 */
#include "DemoTags.h"

#include "Database.h"
#include "DemoRandom.h"
#include "QuestionStore.h"
#include "SqlDate.h"

#include <QDateTime>
#include <QSqlQuery>

DemoTags::DemoTags(Database& db) : _db(db) {}

// The pointers refer to string literals, which live as long as the program, so the list can be
// returned freely. The order counts: it decides which draws a name gets and which names are
// followed, so an insertion changes the result for the names after it.
QList<const char*> DemoTags::names() {
    return {// Cyrillic, a few sharing their beginnings, some with blanks, one-letter ones.
            "автомобили", "аквариум", "английский язык", "архитектура", "астрономия", "Я", "ё",
            "бег", "бизнес", "биология", "бокс", "велоспорт", "вино", "выпечка", "география",
            "гитара", "грибы", "дача", "дети", "дизайн", "домашние животные", "еда", "ёлка",
            "живопись", "игры", "история", "йога", "карьера", "кошки", "книги", "космос",
            "математика", "медицина", "мода", "Москва", "налоги", "настольные игры", "Новый год",
            "образование", "огород", "отпуск", "психология", "погода", "право", "рыбалка",
            "Санкт-Петербург", "сад", "собаки", "стихи", "театр", "туризм", "фотография", "футбол",
            "химия", "хоккей", "цветы", "чай", "шахматы", "экономика", "электроника", "юмор",
            // Latin, in both cases under one letter.
            "android", "Apple", "apple pie", "art", "astronomy", "Berlin", "books", "C", "chess",
            "cooking", "cycling", "design", "DIY", "dogs", "economics", "English", "football",
            "gardening", "Go", "history", "iPhone", "Java", "JavaScript", "Linux",
            "machine learning", "math", "New York", "photography", "physics", "Python", "R",
            "recipes", "Rust", "science", "SQL", "tea", "tennis", "X", "yoga", "zoology"};
}

bool DemoTags::seed(qint64 demoMember) {
    QList<qint64> questions;
    QSqlQuery query = _db.run(QStringLiteral("SELECT id FROM questions ORDER BY id"));
    while (query.isActive() && query.next())
        questions << query.value(0).toLongLong();
    // Without questions there is nothing to tag; this counts as success and no tags are created.
    if (questions.isEmpty())
        return true;
    DemoRandom dice(5150);
    QuestionStore store(_db);
    const QString since = SqlDate::fromSecs(QDateTime::currentSecsSinceEpoch() - 7 * 86400);
    int n = 0;
    for (const char* name : names()) {
        const qint64 tag = store.tagId(QString::fromUtf8(name));
        if (tag <= 0)
            return false;
        // One to four draws per tag. The same question can come up twice, so a tag may end up on
        // fewer different questions than were drawn.
        for (qint64 k = dice.between(1, 4); k > 0; --k) {
            if (!store.tagQuestion(questions.at(int(dice.below(questions.size()))), tag))
                return false;
        }
        // Each ninth name is followed, beginning with "бизнес" and "дача", dated a week back. A
        // demoMember of 0 ends the condition before anything is counted or followed.
        if (demoMember > 0 && ++n % 9 == 0 && !store.followTag(demoMember, tag, since))
            return false;
    }
    return true;
}
