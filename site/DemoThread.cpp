/*
 * Builds one long discussion in two passes. The first plans the rows in memory as Draft records,
 * choosing parent, author, text, time and photo, because a row's depth and author depend on rows
 * planned before it. The second writes them in the same order through QuestionStore, turning
 * parent indexes into database ids and adding photos and votes. Both passes draw from one seeded
 * DemoRandom, so adding, removing or moving a draw changes what follows it.
 */
#include "DemoThread.h"

#include "Database.h"
#include "DemoPictures.h"
#include "DemoQuestions.h"
#include "DemoRandom.h"
#include "QuestionStore.h"
#include "SqlDate.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Empty pieces are dropped, so a random pick from the list never gives a row without text.
QStringList lines(const char* list) {
    return QString::fromUtf8(list).split(u'|', Qt::SkipEmptyParts);
}

const char* answerLines =
    "Вот вид из моего окна: крыши и немного неба :)|У нас сегодня туман, ничего не видно :(|"
    "Окно во двор, зато тихо B)|Горы! Каждое утро как в первый раз :D|Вид на парковку, "
    "хвастаться нечем ;)|Море в трёх кварталах, если высунуться :P|Стройка напротив уже третий "
    "год :@|Берёзы и детская площадка|My window faces the river, sunsets are amazing :)|"
    "Just a brick wall, honestly xD|Snow again, in April :O|A small garden and a very loud "
    "cat|Mountains in the distance, clouds today :||Vista al mar desde Málaga :)|Blick auf den "
    "Dom, jeden Morgen ;)|Θέα στην Ακρόπολη, δεν το πιστεύω κι εγώ :D";
const char* commentLines =
    "Красота!|Завидую :)|А какой это город?|Не верю xD|У меня так же :(|Покажите ещё!|"
    "Wow :O|Where is this?|Same here ;)|Lucky you B)|¡Qué bonito!|Toll :)|Ωραίο!|+1|Согласен|"
    "А зимой как?|Ха-ха :D|Серьёзно? :P";
const char* longLine =
    "<p>Раньше жил на первом этаже и видел только ноги прохожих. Потом переехали на девятый, "
    "и первое время я просто сидел у окна по вечерам: огни города, поезда вдалеке, облака "
    "почти на уровне глаз.</p><p>Теперь привык, но иногда всё равно останавливаюсь и смотрю. "
    "Рекомендую всем хотя бы раз пожить повыше :)</p>";

// A planned row. parent is an index into the list of drafts, not a database id, and -1 marks an
// answer directly under the question; photo is an index into the photo files, -1 for none. id
// stays 0 until the row is written.
struct Draft {
    int parent = -1; // index of the row replied to
    int depth = 0;
    qint64 author = 0;
    QString text;
    qint64 created = 0;
    int photo = -1;
    qint64 id = 0;
};

} // namespace

DemoThread::DemoThread(Database& db, const QString& imgDir) : _db(db), _imgDir(imgDir) {}

// Returns 0, the failure value of seed(), so that a caller can record the message and leave in one
// statement.
qint64 DemoThread::fail(const QString& what) {
    _error = QStringLiteral("seeding the big thread: %1").arg(what);
    return 0;
}

qint64 DemoThread::seed(const QList<qint64>& members, qint64 nowSecs) {
    // The asker is the second member, and someoneBut() needs another member to choose from, or its
    // loop would not end.
    if (members.size() < 3)
        return fail(QStringLiteral("the demo community has too few members"));
    DemoRandom dice(777001);
    QuestionStore store(_db);
    const QStringList files = DemoQuestions::photoFiles();
    for (const QString& file : files) {
        // The photos part of the questions draws them; an older folder may lack them.
        const QString path = _imgDir + u'/' + file;
        if (!QFile::exists(path)) {
            // The variant is the file's place in the list, so a file gets the same landscape
            // whenever it has to be drawn again.
            const int variant = int(files.indexOf(file));
            const bool saved = file.endsWith(QLatin1String(".png"))
                                   ? DemoPictures::savePng(DemoPictures::landscape(variant), path)
                                   : DemoPictures::saveJpeg(DemoPictures::landscape(variant), path);
            if (!saved)
                return fail(QStringLiteral("cannot write %1").arg(path));
        }
    }

    const qint64 asker = members.at(1);
    // A minute clear of now at both ends of the span.
    const qint64 start = nowSecs - SPAN_SECONDS + 60;
    const QString created = SqlDate::fromSecs(start);
    const qint64 questionId = store.addQuestion(
        asker, QStringLiteral("<b>Большая ветка</b>: покажите вид из вашего окна :)"),
        QStringLiteral("<p>Давайте соберём в одной ветке виды из окон со всего света. Фото "
                       "приветствуются, комментарии&nbsp;&mdash; тоже!</p>"
                       "<p>Show us the view from your window &#127961;</p>"),
        created);
    if (questionId <= 0)
        return fail(QStringLiteral("cannot add the question"));
    for (int p = 0; p < 2; ++p) {
        const qint64 photo = store.addPhoto(asker, QStringLiteral("img/") + files.at(p), created);
        // The two ids name the owner, a question or an answer, with 0 for the one that does not
        // apply; the last argument counts from 1.
        if (photo <= 0 || !store.attachPhoto(photo, questionId, 0, p + 1))
            return fail(QStringLiteral("cannot add a photo"));
    }
    const qint64 tag = store.tagId(QStringLiteral("фото"));
    if (tag <= 0 || !store.tagQuestion(questionId, tag))
        return fail(QStringLiteral("cannot tag the question"));

    const QStringList answers = lines(answerLines);
    const QStringList comments = lines(commentLines);
    QList<Draft> rows;
    rows.reserve(ROWS);
    // With a depth of 50 the chains take rows 300 to 349 and 700 to 749.
    const int chainStarts[] = {300, 700};
    auto inChain = [&](int i) {
        for (const int s : chainStarts) {
            if (i >= s && i < s + CHAIN_DEPTH)
                return true;
        }
        return false;
    };
    // Draws until it finds somebody else. It keeps people from answering their own question,
    // replying to themselves or voting for their own answer.
    auto someoneBut = [&](qint64 member) {
        qint64 m = member;
        while (m == member)
            m = members.at(int(dice.below(members.size())));
        return m;
    };
    for (int i = 0; i < ROWS; ++i) {
        Draft d;
        bool chainHead = false;
        for (const int s : chainStarts)
            chainHead = chainHead || i == s;
        // Row 299 is an answer at depth 0, so the head at 300 has depth 1 and row 349 reaches
        // depth 50.
        if (inChain(i)) {
            // Each link of a chain replies to the one before; the head to the answer before it.
            d.parent = i - 1;
        } else if (i > 10 && !inChain(i + 1) && dice.percent(26)) {
            // (The row before a chain stays an answer: the chain hangs under it.)
            // A reply to one of the recent rows that is not too deep already.
            for (int tries = 0; tries < 8 && d.parent < 0; ++tries) {
                // Looks back at most 60 rows and never before row 0: for row 11 the candidates are
                // 10 down to 0, for row 500 they are 499 down to 440. Chain rows are refused, and
                // the depth limit keeps these replies at level 6 or less. Right after a chain most
                // candidates are refused: row 350 can use just 290 to 299. If eight tries find
                // nothing, the row becomes an answer.
                const int candidate = i - 1 - int(dice.below(qMin(i, 60)));
                if (!inChain(candidate) && rows.at(candidate).depth < 6)
                    d.parent = candidate;
            }
        }
        // Guards the chain depth against a change of the constants or of the conditions above.
        if (chainHead && rows.at(i - 1).depth != 0)
            return fail(QStringLiteral("a chain must start under an answer"));
        d.depth = d.parent >= 0 ? rows.at(d.parent).depth + 1 : 0;
        d.author = d.parent >= 0 ? someoneBut(rows.at(d.parent).author) : someoneBut(asker);
        const QStringList& bank = d.parent >= 0 ? comments : answers;
        d.text = d.parent < 0 && dice.percent(8) ? QString::fromUtf8(longLine)
                                                 : bank.at(int(dice.below(bank.size())));
        // Multiplying before dividing keeps the step at 172.62 seconds instead of cutting it to
        // 172. The first row comes a minute after the question, the last one 233 seconds before
        // nowSecs, so its votes, 30 seconds later, are not in the future either.
        d.created = start + 60 + qint64(i) * (SPAN_SECONDS - 180) / ROWS;
        if (dice.percent(12))
            d.photo = int(dice.below(files.size()));
        rows << d;
    }
    // The reference matters: the id stored in the draft is what later replies read. A parent
    // always has a lower index than its reply, so its id is known by then.
    for (Draft& d : rows) {
        const QString when = SqlDate::fromSecs(d.created);
        const qint64 parent = d.parent >= 0 ? rows.at(d.parent).id : 0;
        d.id = store.addAnswer(questionId, parent, d.author, d.text, when, true);
        if (d.id <= 0)
            return fail(QStringLiteral("cannot add a row"));
        if (d.photo >= 0) {
            const qint64 photo =
                store.addPhoto(d.author, QStringLiteral("img/") + files.at(d.photo), when);
            if (photo <= 0 || !store.attachPhoto(photo, 0, d.id, 1))
                return fail(QStringLiteral("cannot add a photo"));
        }
        if (d.parent < 0) {
            // Zero to three votes, for answers but not for comments; about 85 in 100 are +1 and
            // the rest -1.
            for (qint64 n = dice.between(0, 3); n > 0; --n) {
                const qint64 voter = someoneBut(d.author);
                if (!store.addVote(d.id, voter, dice.percent(85) ? 1 : -1,
                                   SqlDate::fromSecs(d.created + 30), true))
                    return fail(QStringLiteral("cannot add a vote"));
            }
        }
    }
    if (!store.addGuestViews(questionId, 5400))
        return fail(QStringLiteral("cannot count views"));
    // Stored in the same transaction as the thread, so the key never names a question that was
    // rolled back.
    if (!_db.setMeta(metaKey(), QString::number(questionId)))
        return fail(QStringLiteral("cannot note the thread"));
    return questionId;
}
