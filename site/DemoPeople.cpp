#include "DemoPeople.h"

#include "Database.h"
#include "DemoPictures.h"
#include "DemoRandom.h"
#include "MemberStore.h"
#include "QuestionStore.h"
#include "SqlDate.h"

#include <QColor>
#include <QSqlQuery>

namespace {

struct Person {
    const char* lang;
    const char* name;
    const char* surname;
    int sex;
};

// Names in the community's languages and alphabets.
const Person people[] = {
    {"ru", "Иван", "Петров", 1},
    {"ru", "Мария", "Иванова", 2},
    {"ru", "Алексей", "Соколов", 1},
    {"ru", "Ольга", "Кузнецова", 2},
    {"ru", "Сергей", "Попов", 1},
    {"ru", "Наталья", "Лебедева", 2},
    {"ru", "Павел", "Новиков", 1},
    {"ru", "Екатерина", "Морозова", 2},
    {"ru", "Андрей", "Фёдоров", 1},
    {"ru", "Юлия", "Орлова", 2},
    {"ua", "Тарас", "Шевчук", 1},
    {"ua", "Оксана", "Мельник", 2},
    {"ua", "Богдан", "Бондаренко", 1},
    {"ua", "Ірина", "Ткаченко", 2},
    {"ua", "Юрій", "Кравченко", 1},
    {"en", "James", "Wilson", 1},
    {"en", "Olivia", "Brown", 2},
    {"en", "Liam", "O'Connor", 1},
    {"en", "Emma", "Taylor", 2},
    {"en", "Noah", "Davies", 1},
    {"en", "Ava", "Thompson", 2},
    {"en", "Lucas", "White", 1},
    {"es", "Carlos", "García", 1},
    {"es", "Lucía", "Fernández", 2},
    {"es", "Mateo", "López", 1},
    {"es", "Valentina", "Martínez", 2},
    {"es", "Diego", "Sánchez", 1},
    {"de", "Lukas", "Müller", 1},
    {"de", "Anna", "Schmidt", 2},
    {"de", "Felix", "Schneider", 1},
    {"de", "Lena", "Fischer", 2},
    {"de", "Jonas", "Becker", 1},
    {"en", "Γιώργος", "Νικολάου", 1},
    {"en", "Μαρία", "Γεωργίου", 2},
    {"en", "Haruto", "佐藤", 1},
    {"en", "Yui", "鈴木", 2},
    {"en", "Wei", "王", 1},
    {"en", "Li", "张", 2},
    {"ru", "Дарья", "Смирнова-Кох", 2},
    {"en", "Zoë", "Ångström", 2},
};
static_assert(sizeof(people) / sizeof(people[0]) == DemoPeople::EXTRA_MEMBERS);

struct Place {
    const char* country;
    const char* city;
};

const Place places[] = {
    {"Россия", "Москва"},
    {"Россия", "Санкт-Петербург"},
    {"Россия", "Казань"},
    {"Україна", "Київ"},
    {"Україна", "Львів"},
    {"United Kingdom", "London"},
    {"USA", "New York"},
    {"España", "Sevilla"},
    {"España", "Madrid"},
    {"Deutschland", "Berlin"},
    {"Deutschland", "München"},
    {"Ελλάδα", "Αθήνα"},
    {"日本", "京都"},
    {"中国", "上海"},
    {"", "Минск"},
    {"Canada", "Montréal"},
};

const char* statuses[] = {
    "Люблю путешествовать :)",
    "Учусь каждый день",
    "Спрашивайте — отвечу!",
    "Coffee first, questions later",
    "Always learning",
    "Ask me about <b>Qt</b> & C++",
    "Fotógrafa aficionada",
    "Immer neugierig",
    "Καλημέρα!",
    "猫が好き",
    "На даче до осени",
    "Читаю, пишу, отвечаю ;)",
};

} // namespace

DemoPeople::DemoPeople(Database& db, MemberStore& members, const QString& imgDir)
    : _db(db), _members(members), _imgDir(imgDir) {}

bool DemoPeople::fail(const QString& what) {
    _error = QStringLiteral("seeding people: %1").arg(what);
    return false;
}

bool DemoPeople::seed(const QList<qint64>& community, qint64 nowSecs) {
    if (community.isEmpty())
        return true;
    DemoRandom dice(90210);
    QuestionStore store(_db);
    const qint64 demo = community.first();
    const qint64 second = community.value(1);
    auto when = [&](qint64 daysBack) {
        return SqlDate::fromSecs(nowSecs - daysBack * 86400 - dice.below(86400));
    };

    QList<qint64> added;
    int n = 0;
    for (const Person& p : people) {
        Member m;
        m.lang = QString::fromLatin1(p.lang);
        m.name = QString::fromUtf8(p.name);
        m.surname = QString::fromUtf8(p.surname);
        m.sex = p.sex;
        m.bd = QStringLiteral("%1-%2-%3")
                   .arg(1950 + dice.below(55))
                   .arg(1 + dice.below(12), 2, 10, QLatin1Char('0'))
                   .arg(1 + dice.below(28), 2, 10, QLatin1Char('0'));
        m.email = QStringLiteral("member%1@example.org").arg(++n);
        m.rating = dice.between(-20, 250);
        m.soc = QStringList{"fb", "vk", "go", "tw", "ya"}.at(int(dice.below(5)));
        const qint64 id = _members.addMember(m);
        if (id <= 0)
            return fail(QStringLiteral("cannot add a member"));
        const QColor colour = QColor::fromHsv(int(dice.below(360)), 150 + int(dice.below(80)), 200);
        const QString initials = (m.name.left(1) + m.surname.left(1)).toUpper();
        if (!DemoPictures::savePng(DemoPictures::avatar(initials, colour, 128),
                                   _imgDir + QStringLiteral("/ava/%1.png").arg(id)) ||
            !_members.setAva(id, QStringLiteral("img/ava/%1.png").arg(id)))
            return fail(QStringLiteral("cannot draw an avatar"));
        added << id;
    }

    // Places for everyone, status lines for most.
    for (const qint64 id : community + added) {
        const Place& place = places[dice.below(std::size(places))];
        if (!_members.setPlace(id, QString::fromUtf8(place.country), QString::fromUtf8(place.city)))
            return fail(QStringLiteral("cannot set a place"));
        if (dice.percent(70) &&
            !_members.setStatus(id, QString::fromUtf8(statuses[dice.below(std::size(statuses))])))
            return fail(QStringLiteral("cannot set a status"));
    }

    // Everyone new follows the demo member, who follows three in four of them back; the
    // second member of the community has a following and followers of their own.
    for (int i = 0; i < added.size(); ++i) {
        const qint64 id = added.at(i);
        bool ok = store.followMember(id, demo, when(1 + i));
        if (i % 4 != 3)
            ok = ok && store.followMember(demo, id, when(2 + i));
        if (second > 0 && i % 3 != 2)
            ok = ok && store.followMember(id, second, when(3 + i));
        if (second > 0 && i % 4 != 0)
            ok = ok && store.followMember(second, id, when(4 + i));
        if (!ok)
            return fail(QStringLiteral("cannot follow a member"));
    }
    return true;
}
