#include "DemoQuestions.h"

#include "Database.h"
#include "DemoPictures.h"
#include "DemoRandom.h"
#include "QuestionStore.h"
#include "SqlDate.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>

namespace {

// Texts are written with '|' between the items of a list.
QStringList items(const char* list) {
    return QString::fromUtf8(list).split(u'|', Qt::SkipEmptyParts);
}

// ---------------------------------------------------------------------------------------------
// The content

struct LanguageBank {
    const char* lang;
    const char* bodies;   // sentences of question texts
    const char* answers;  // answers
    const char* comments; // comments
};

const LanguageBank banks[] = {
    {"ru",
     "Заранее спасибо за советы!|Искал в интернете, но мнения расходятся.|Бюджет ограничен, "
     "хочется разумный вариант.|Буду рад любому опыту, даже плохому :)|Раньше никогда с этим не "
     "сталкивался.|Друзья советуют разное, я окончательно запутался.|Важно, чтобы хватило "
     "надолго.|Интересует мнение тех, кто пробовал <b>сам</b>.",
     "Я брал такой в прошлом году, полностью доволен :)|Смотрите отзывы на нескольких сайтах, а "
     "не на одном.|Лучше переплатить один раз, чем покупать дважды.|У меня была такая же "
     "проблема, помогла замена детали ;)|Спросите в местном сервисе, там обычно честно "
     "говорят.|Не торопитесь, подождите распродажи :D|Честно говоря, разницы почти нет.|Сам "
     "долго выбирал, в итоге взял самый простой вариант и не жалею.|Попробуйте сначала взять "
     "напрокат B)|Всё зависит от того, как часто будете пользоваться.",
     "Согласен :)|Спасибо, помогло!|А можно подробнее?|Не совсем так ;)|У меня было наоборот "
     ":(|xD точно|Поддерживаю!|А где вы брали?"},
    {"uk",
     "Дякую за поради!|Шукав в інтернеті, але думки різні.|Хочеться щось надійне.|Буду вдячний "
     "за досвід :)",
     "Я купував такий минулого року, задоволений :)|Краще заплатити один раз, ніж двічі.|Запитайте "
     "в сервісі, там підкажуть.|Різниці майже немає, чесно.|Почекайте на знижки ;)",
     "Згоден :)|Дякую!|А детальніше?|У мене навпаки :("},
    {"en",
     "Thanks in advance for any advice!|I searched online but opinions differ a lot.|My budget "
     "is limited, so I want something sensible.|Any experience is welcome, even a bad one "
     ":)|I have never dealt with this before.|Friends keep telling me different things.|It "
     "should last for years.|I'd love to hear from people who <i>actually</i> tried it.",
     "I bought one last year and I'm very happy with it :)|Read reviews on several sites, not "
     "just one.|Better to pay more once than to buy twice.|I had the same problem, replacing "
     "one part fixed it ;)|Ask at a local repair shop, they are usually honest.|Don't rush, "
     "wait for a sale :D|Honestly, there is hardly any difference.|I spent ages choosing and "
     "ended up with the simplest one, no regrets.|Try renting one first B)|It depends on how "
     "often you will use it.",
     "Agreed :)|Thanks, that helped!|Could you explain a bit more?|Not quite ;)|Mine was the "
     "opposite :(|xD so true|+1|Where did you get it?"},
    {"es",
     "¡Gracias de antemano!|He buscado en internet pero hay opiniones para todo.|No quiero "
     "gastar demasiado.|Cualquier experiencia me sirve :)",
     "Yo compré uno el año pasado y estoy encantado :)|Mejor pagar más una vez que comprar dos "
     "veces.|Pregunta en una tienda de reparaciones.|Sinceramente, casi no hay diferencia.|Espera "
     "a las rebajas ;)",
     "¡De acuerdo! :)|¡Gracias!|¿Puedes explicar más?|A mí me pasó lo contrario :("},
    {"de",
     "Danke im Voraus!|Im Internet findet man jede Meinung.|Das Budget ist begrenzt.|"
     "Erfahrungsberichte sind willkommen :)",
     "Ich habe letztes Jahr einen gekauft und bin zufrieden :)|Lieber einmal mehr zahlen als "
     "zweimal kaufen.|Frag in einer Werkstatt nach, die sind meist ehrlich.|Ehrlich gesagt gibt "
     "es kaum einen Unterschied.|Warte auf den Schlussverkauf ;)",
     "Stimmt :)|Danke, hat geholfen!|Kannst du das genauer erklären?|Bei mir war es umgekehrt "
     ":("},
    {"el",
     "Ευχαριστώ εκ των προτέρων!|Έψαξα στο διαδίκτυο αλλά οι απόψεις διαφέρουν.|Κάθε εμπειρία "
     "είναι ευπρόσδεκτη :)",
     "Αγόρασα ένα πέρσι και είμαι ευχαριστημένη :)|Καλύτερα να πληρώσεις μία φορά.|Ρώτα σε ένα "
     "τοπικό κατάστημα.|Ειλικρινά, δεν υπάρχει μεγάλη διαφορά ;)",
     "Συμφωνώ :)|Ευχαριστώ!|Μπορείς να εξηγήσεις;|Σε μένα ήταν ανάποδα :("},
    {"ja",
     "よろしくお願いします！|ネットで調べましたが、意見がいろいろです。|経験談を聞かせてください "
     ":)",
     "去年買いましたが、とても満足しています :)|口コミをいくつか比べてみてください。|"
     "一度高いものを買う方が結局安いです。|正直、あまり違いはありません ;)",
     "そうですね :)|ありがとうございます！|もう少し詳しく教えてください。|私は逆でした :("},
    {"zh", "先谢谢大家！|网上的说法不一样。|欢迎分享经验 :)",
     "我去年买了一个，非常满意 :)|多看几个网站的评价。|一次买好的，比买两次便宜。|说实话，"
     "差别不大 ;)",
     "同意 :)|谢谢！|能详细说说吗？|我正好相反 :("},
};

const LanguageBank& bank(const QString& lang) {
    for (const LanguageBank& b : banks) {
        if (lang == QLatin1String(b.lang))
            return b;
    }
    return banks[2];
}

// Questions written out in full: markup, entities, markup meant to be read as text, long
// titles, every alphabet of the community.
struct WrittenQuestion {
    const char* lang;
    const char* title;
    const char* text;
    const char* tags;
};

const WrittenQuestion writtenQuestions[] = {
    {"ru", "Почему <b>кот</b> спит по 16 часов в сутки?",
     "<p>Мой кот &laquo;Барсик&raquo; спит почти весь день, а ночью бегает по квартире. Это "
     "нормально? :)</p>",
     "животные"},
    // The title shows a tag as text; the text carries a real one that must load nothing.
    {"en", "What does &lt;img src=\"/etc/passwd\"&gt; do in a title?",
     "<p>Someone posted this in a forum: <img src=\"/etc/passwd\"> and nothing showed up. Is it "
     "dangerous for the readers?</p>",
     "programming"},
    {"en", "Is <i>Tom &amp; Jerry</i> still funny for kids today?",
     "<p>My kids prefer new cartoons. Do the old ones still work? ;)</p>", "movies|кино"},
    {"ru",
     "Подскажите, пожалуйста, как правильно подготовить старый деревянный дом на даче к зиме, "
     "если в нём нет отопления, а трубы водопровода проходят под полом и каждый год в феврале "
     "обязательно что-нибудь лопается, несмотря на все мои старания и советы соседей?",
     "<p>Дому лет сорок, фундамент ленточный. Воду на зиму сливаю, но, видимо, не до конца.</p>"
     "<p>Что ещё можно сделать своими руками?</p>",
     "дом|ремонт"},
    {"en",
     "I have been learning to play the guitar for three years, practising almost every evening "
     "after work, and I still cannot play a simple barre chord cleanly without buzzing strings "
     "&mdash; is there something fundamentally wrong with my technique, my hands, or maybe my "
     "instrument?",
     "<p>The guitar is a cheap acoustic one. My teacher says it is fine.</p>", "music"},
    {"de", "Wie heißt das &bdquo;Ding&ldquo; vorne an der Straßenbahn?",
     "<p>Dieses Gitter vor den Rädern&nbsp;&ndash; wozu dient es?</p>", "Straßenbahn"},
    {"el", "Τι σημαίνει η λέξη <b>«φιλότιμο»</b>;",
     "<p>Άκουσα ότι δεν μεταφράζεται σε άλλες γλώσσες. Ισχύει;</p>", "φιλοσοφία|Ελλάδα|языки"},
    {"ja", "日本語の<b>敬語</b>はどうやって覚えますか？",
     "<p>尊敬語と謙譲語の違いがよく分かりません。</p>", "日本語|языки"},
    {"zh", "<i>饺子</i>和包子有什么区别？", "<p>我总是分不清楚。</p>", "美食|中文"},
    {"es", "¿Por qué la <b>ñ</b> es tan importante en español?",
     "<p>Mi teclado no la tiene y mis amigos se ríen :D</p>", "языки"},
    {"uk", "Чим <b>борщ</b> відрізняється від звичайного супу?",
     "<p>Питання до справжніх господинь :)</p>", "кулинария"},
    {"ru", "<b>C++</b> или <i>Rust</i>&nbsp;&mdash; что учить первым?",
     "<p>Пишу на Python, хочу что-то &laquo;ближе к железу&raquo;.</p>", "programming|C++"},
    {"ru", "Сколько стоит &laquo;чашка кофе&raquo; в Вене&nbsp;&mdash; и почему так дорого?",
     "<p>Был в Вене в мае, цены удивили.</p>", "путешествия"},
    {"en", "Why is my snowman &#9731; melting from the inside?",
     "<p>It is &minus;5&deg;C outside!</p>", "outdoors"},
    {"ru", "Как пишется правильно: &laquo;в течение&raquo; или &laquo;в течении&raquo;?",
     "<p>Вечно путаюсь :(</p>", "языки"},
    {"en", "Is 100% cotton really better than 50/50 blends?",
     "<p>For T-shirts, mostly. Price is <b>not</b> the issue.</p>", "home"},
    {"ru", "Что означает <code>&lt;br/&gt;</code> в коде страницы?",
     "<p>Увидел в исходнике сайта, а что делает&nbsp;&mdash; не понял.</p>", "programming"},
    {"en", "How do I center a &lt;div&gt;? <b>Seriously</b>.",
     "<p>I have tried <i>everything</i> &mdash; flexbox, grid, margins&hellip;</p>", "programming"},
    {"ru", "Где в Санкт-Петербурге посмотреть <b>развод мостов</b>?",
     "<p>Приезжаем с детьми в июле, хотим не проспать :)</p>", "путешествия"},
    {"ru", "Можно ли кормить <i>ежа</i> молоком?", "<p>Каждый вечер приходит к крыльцу.</p>",
     "животные"},
    {"en", "What is the <b>Qt</b> way to parse JSON?",
     "<p>QJsonDocument or something else? Speed matters a little.</p>", "Qt|programming"},
    {"ru", "Почему хлеб в духовке не поднимается? :(",
     "<p>Дрожжи свежие, мука хорошая, а результат&nbsp;&mdash; кирпич.</p>", "кулинария"},
    {"ru", "Какой фильм посмотреть вечером всей семьёй?",
     "<p>Детям 7 и 12 лет, мультфильмы уже надоели.</p>", "кино"},
    {"es", "¿Dónde comer el mejor <i>gazpacho</i> en Sevilla?",
     "<p>Vamos en agosto, ¡con calor!</p>", "cocina|путешествия"},
    {"de", "Warum heißt der Kühlschrank nicht Kälteschrank?",
     "<p>Eine Frage, die mich seit Jahren beschäftigt ;)</p>", "языки"},
    {"el", "Ποιο είναι το καλύτερο νησί για οικογένειες;", "<p>Έχουμε δύο μικρά παιδιά.</p>",
     "Ελλάδα|путешествия"},
    {"ru", "Как приучить собаку не лаять на <b>почтальона</b>?",
     "<p>Почтальон уже боится к нам заходить.</p>", "животные"},
    {"en", "Running every day: good or bad for the knees?", "<p>I'm 40 and just started.</p>",
     "health"},
    {"ru", "Сколько воды нужно пить в день&nbsp;&mdash; правда ли <b>2&nbsp;литра</b>?",
     "<p>Или это миф?</p>", "здоровье"},
    {"uk", "Куди поїхати на вихідні з Києва?", "<p>Бажано недалеко, на машині.</p>",
     "Київ|путешествия"},
    {"ru", "Почему смайлики в разных чатах выглядят по-разному :-)?",
     "<p>Отправляю :D, а у друга совсем другая картинка.</p>", "техника"},
    {"en", "Best trails near the lake for an easy <i>weekend</i> hike?",
     "<p>Two adults, one dog, no climbing gear.</p>", "outdoors|travel"},
};

// Questions made from a pattern and the subjects that fit it.
struct QuestionPattern {
    const char* lang;
    const char* pattern; // %1 is the subject
    const char* subjects;
    const char* tags;
};

const char* ruThings = "велосипед|ноутбук|телевизор|рюкзак|чайник|смартфон|пылесос|роутер|"
                       "объектив|холодильник";
const char* ukThings = "телевізор|чайник|пилосос|ноутбук|велосипед";
const char* enThings = "bicycle|laptop|espresso machine|tent|guitar|camera lens|backpack|router";
const char* esThings = "portátil|teclado|horno|coche eléctrico|móvil";
const char* deThings = "Fahrradhelm|Laptop|Kaffeevollautomat|Rucksack|Staubsauger";
const char* elThings = "βιβλίο|ποδήλατο|λεξικό|κινητό";

const QuestionPattern patterns[] = {
    {"ru", "Как выбрать %1 и не переплатить?", ruThings, "техника"},
    {"ru", "Какой %1 посоветуете для дома?", ruThings, "техника|дом"},
    {"ru", "Стоит ли брать %1 с рук?", ruThings, "техника"},
    {"ru", "Где починить %1 в выходные?", ruThings, "ремонт"},
    {"ru", "Мой %1 странно шумит&nbsp;&mdash; это нормально?", ruThings, "ремонт|техника"},
    {"uk", "Як обрати %1 для дому?", ukThings, "побут"},
    {"uk", "Де полагодити %1 у Києві?", ukThings, "Київ|ремонт"},
    {"en", "How do I choose a good %1?", enThings, "gadgets"},
    {"en", "Is it worth fixing an old %1?", enThings, "gadgets"},
    {"en", "What's the best way to clean a %1?", enThings, "home"},
    {"en", "Which %1 would you take on a long trip?", enThings, "travel"},
    {"es", "¿Qué %1 me recomendáis para empezar?", esThings, "tecnología"},
    {"es", "¿Vale la pena comprar un %1 de segunda mano?", esThings, "tecnología"},
    {"de", "Welcher %1 lohnt sich für Anfänger?", deThings, "Technik"},
    {"de", "Lohnt es sich, einen alten %1 reparieren zu lassen?", deThings, "Technik"},
    {"el", "Ποιο %1 προτείνετε για αρχάριους;", elThings, "Ελλάδα"},
    {"el", "Πού να βρω καλό %1 στην Αθήνα;", elThings, "Ελλάδα"},
    {"ja", "%1のおすすめはありますか？", "日本語の教科書|京都の旅館|ラーメン屋|カメラ",
     "日本語|旅行"},
    {"zh", "怎么学好%1？", "中文|书法|围棋", "中文"},
};

struct WrittenPoll {
    const char* lang;
    const char* title;
    const char* variants;
};

const WrittenPoll polls[] = {
    {"ru", "Какое время года вы любите больше всего?", "Зима|Весна|Лето|Осень"},
    {"ru", "Чай или кофе?", "Чай|Кофе"},
    {"ru", "Сколько часов в день вы спите?", "Меньше 5|5–6|7–8|9 и больше"},
    {"ru", "Какой <b>язык программирования</b> вы выучили первым?",
     "C|C++|Pascal|Basic|Python|JavaScript|Java|PHP|Другой"},
    {"ru", "Где вы проведёте отпуск?", "На море|В горах|На даче|Дома|В другом городе"},
    {"ru", "Как вы добираетесь на работу?",
     "Пешком|На метро|На машине|На велосипеде|Работаю из дома"},
    {"ru", "Любимая начинка для пиццы?",
     "Пепперони|Грибы|Ананасы|Четыре сыра|Морепродукты|Маргарита|Ветчина|Оливки|Курица|Овощи"},
    {"ru", "Сколько у вас кошек?", "Ни одной|Одна|Две|Три и больше"},
    {"ru", "Последняя прочитанная книга: &laquo;бумажная&raquo; или электронная?",
     "Бумажная|Электронная|Аудиокнига"},
    {"ru", "Нужно ли переводить часы на летнее время?", "Да|Нет|Всё равно"},
    {"ru", "Что вы едите на завтрак?", "Кашу|Яичницу|Бутерброды|Ничего|Йогурт|Блины"},
    {"ru", "Какой ваш любимый жанр кино?",
     "Комедия|Драма|Фантастика|Ужасы|Документальное|Мультфильмы|Боевик"},
    {"uk", "Який борщ смачніший?", "Червоний|Зелений"},
    {"uk", "Скільки мов ви знаєте?", "Одну|Дві|Три|Чотири і більше"},
    {"en", "Tabs or spaces?", "Tabs|Spaces"},
    {"en", "How many cups of coffee do you drink a day?", "None|One|Two|Three|Four or more"},
    {"en", "Best <i>season</i> for a road trip?", "Spring|Summer|Autumn|Winter"},
    {"en", "Which pet would you choose?", "Cat|Dog|Parrot|Fish|Hamster|Turtle|None"},
    {"en", "Do you read the terms &amp; conditions?", "Always|Sometimes|Never"},
    {"en", "What time do you usually wake up?", "Before 6|6–7|7–8|8–9|After 9"},
    {"en", "Your favourite board game?",
     "Chess|Go|Monopoly|Scrabble|Catan|Carcassonne|Ticket to Ride|Backgammon"},
    {"en", "Paper books or e-readers?", "Paper|E-reader|Both"},
    {"es", "¿Tortilla de patatas con o sin cebolla?", "Con cebolla|Sin cebolla"},
    {"es", "¿Cuál es tu deporte favorito?", "Fútbol|Baloncesto|Tenis|Pádel|Ciclismo|Natación"},
    {"de", "Wie kommt ihr zur Arbeit?",
     "Zu Fuß|Mit dem Rad|Mit der Straßenbahn|Mit dem Auto|Homeoffice"},
    {"de", "Sommer- oder Winterurlaub?", "Sommer|Winter"},
    {"el", "Ποια είναι η αγαπημένη σας εποχή;", "Άνοιξη|Καλοκαίρι|Φθινόπωρο|Χειμώνας"},
    {"el", "Καφές φραπέ ή φρέντο;", "Φραπέ|Φρέντο|Ελληνικός"},
    {"ja", "好きな季節はどれですか？", "春|夏|秋|冬"},
    {"zh", "你喜欢吃甜的还是咸的豆腐脑？", "甜的|咸的"},
    {"en", "Which alphabet is the most beautiful? / Какой алфавит красивее?",
     "Latin|Кириллица|Ελληνικό αλφάβητο|かな|漢字|Other"},
    {"ru", "Сколько вкладок сейчас открыто в вашем браузере?",
     "1–5|6–20|21–100|Больше 100|Не считал"},
    {"en", "Which <b>Qt</b> version do you use?", "Qt 5|Qt 6.4|Qt 6.5 or later|Other"},
    {"ru", "Пользуетесь ли вы <b>смайликами</b> :)?", "Постоянно|Иногда|Никогда"},
};

// Tags a question may get besides its own, by language.
const char* extraTags(const QString& lang) {
    if (lang == u"ru")
        return "путешествия|кулинария|здоровье|спорт|дом";
    if (lang == u"uk")
        return "побут|путешествия";
    if (lang == u"en")
        return "travel|music|health|outdoors";
    if (lang == u"es")
        return "cocina|путешествия";
    if (lang == u"de")
        return "Fahrrad|Technik";
    if (lang == u"el")
        return "βιβλία|φιλοσοφία";
    if (lang == u"ja")
        return "旅行";
    return "美食";
}

// The tags the demo member follows.
const char* demoTags = "путешествия|кулинария|Qt|日本語|Ελλάδα|техника";

// ---------------------------------------------------------------------------------------------
// The plan: everything is decided in memory first and written in time order, so that ids grow
// with dates as they do on a live site.

struct QuestionDraft {
    QString lang;
    QString title;
    QString text;
    QStringList tags;
    QStringList variants;
    qint64 created = 0;
    qint64 author = 0;
    bool open = true;
    QList<int> photos; // landscape indexes
    qint64 id = 0;
    QList<qint64> variantIds;
};

struct AnswerDraft {
    int question = 0;
    int parent = -1; // index of the answer or comment replied to
    qint64 author = 0;
    QString text;
    qint64 created = 0;
    bool isRead = true;
    int variant = -1; // a poll vote
    int photo = -1;
    bool best = false;
    bool bestSeen = true;
    qint64 id = 0;
};

struct VoteDraft {
    int answer = 0;
    qint64 member = 0;
    int value = 1;
    qint64 created = 0;
    bool isRead = true;
};

// A moment after from, at most maxGap later and a minute clear of now.
qint64 later(DemoRandom& dice, qint64 from, qint64 now, qint64 maxGap) {
    const qint64 room = now - 60 - from;
    if (room <= 1)
        return from + 1;
    return from + dice.between(qMin<qint64>(room, 60), qMin(room, maxGap));
}

QString pick(DemoRandom& dice, const QStringList& list) {
    return list.isEmpty() ? QString() : list.at(int(dice.below(list.size())));
}

QString withSmile(DemoRandom& dice, QString text, const QStringList& smiles) {
    if (dice.percent(30))
        text += u' ' + pick(dice, smiles);
    return text;
}

QString markup(DemoRandom& dice, const QString& words) {
    const qint64 roll = dice.below(10);
    if (roll == 0)
        return QStringLiteral("<b>") + words + QStringLiteral("</b>");
    if (roll == 1)
        return QStringLiteral("<i>") + words + QStringLiteral("</i>");
    return words;
}

QList<QuestionDraft> questionDrafts(DemoRandom& dice) {
    QList<QuestionDraft> drafts;
    for (const WrittenQuestion& w : writtenQuestions) {
        QuestionDraft d;
        d.lang = QString::fromLatin1(w.lang);
        d.title = QString::fromUtf8(w.title);
        d.text = QString::fromUtf8(w.text);
        d.tags = items(w.tags);
        drafts << d;
    }
    for (const QuestionPattern& p : patterns) {
        for (const QString& subject : items(p.subjects)) {
            QuestionDraft d;
            d.lang = QString::fromLatin1(p.lang);
            d.title = QString::fromUtf8(p.pattern).arg(markup(dice, subject));
            const QStringList bodies = items(bank(d.lang).bodies);
            QStringList sentences;
            for (qint64 n = dice.between(1, 3); n > 0; --n)
                sentences << pick(dice, bodies);
            d.text = QStringLiteral("<p>") + sentences.join(u' ') + QStringLiteral("</p>");
            d.tags = items(p.tags);
            drafts << d;
        }
    }
    for (const WrittenPoll& w : polls) {
        QuestionDraft d;
        d.lang = QString::fromLatin1(w.lang);
        d.title = QString::fromUtf8(w.title);
        d.variants = items(w.variants);
        d.tags = QStringList{QStringLiteral("опросы")};
        drafts << d;
    }
    for (QuestionDraft& d : drafts) {
        if (dice.percent(35))
            d.tags << pick(dice, items(extraTags(d.lang)));
        d.tags.removeDuplicates();
    }
    // Shuffled, so that kinds and languages mix along the timeline.
    for (int i = int(drafts.size()) - 1; i > 0; --i)
        std::swap(drafts[i], drafts[int(dice.below(i + 1))]);
    return drafts;
}

} // namespace

DemoQuestions::DemoQuestions(Database& db, const QString& imgDir) : _db(db), _imgDir(imgDir) {}

QStringList DemoQuestions::photoFiles() {
    QStringList files;
    for (int i = 0; i < DemoPictures::LANDSCAPES; ++i) {
        // Most as JPEG, as phones take them; the last two as PNG.
        const char* suffix = i < DemoPictures::LANDSCAPES - 2 ? "jpg" : "png";
        files << QStringLiteral("photos/landscape-%1.%2").arg(i + 1).arg(QLatin1String(suffix));
    }
    return files;
}

bool DemoQuestions::fail(const QString& what) {
    _error = QStringLiteral("seeding questions: %1").arg(what);
    return false;
}

bool DemoQuestions::seed(qint64 demoMember, const QList<qint64>& members, qint64 nowSecs) {
    if (members.size() < 2 || !members.contains(demoMember))
        return fail(QStringLiteral("the demo community has too few members"));
    DemoRandom dice(20240611);
    QuestionStore store(_db);
    QList<qint64> others = members;
    others.removeAll(demoMember);

    // Photos first: the rows point at the files.
    const QStringList files = photoFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QImage picture = DemoPictures::landscape(i);
        const QString path = _imgDir + u'/' + files.at(i);
        const bool saved = files.at(i).endsWith(QLatin1String(".png"))
                               ? DemoPictures::savePng(picture, path)
                               : DemoPictures::saveJpeg(picture, path);
        if (!saved)
            return fail(QStringLiteral("cannot write %1").arg(path));
    }

    QStringList smiles;
    QSqlQuery smileQuery = _db.run(QStringLiteral("SELECT symbol FROM smiles ORDER BY position"));
    while (smileQuery.isActive() && smileQuery.next())
        smiles << smileQuery.value(0).toString();
    if (smiles.isEmpty())
        smiles << QStringLiteral(":)");

    // --- Questions: newest a little before now, each older one 4 to 30 hours before the next.
    QList<QuestionDraft> questions = questionDrafts(dice);
    const int count = int(questions.size());
    qint64 t = nowSecs - dice.between(20 * 60, 3 * 3600);
    for (int i = count - 1; i >= 0; --i) {
        questions[i].created = t;
        t -= dice.between(4 * 3600, 30 * 3600);
    }
    for (int i = 0; i < count; ++i) {
        QuestionDraft& q = questions[i];
        // A quarter of all questions are the demo member's, so each of their feeds has pages.
        q.author = i % 4 == 1 ? demoMember : others.at(int(dice.below(others.size())));
        q.open = nowSecs - q.created < 30 * 86400 || !dice.percent(25);
        if (q.variants.isEmpty() && dice.percent(14)) {
            for (qint64 n = dice.between(1, 3); n > 0; --n)
                q.photos << int(dice.below(DemoPictures::LANDSCAPES));
        }
    }

    // --- Answers, comments and poll votes.
    QList<AnswerDraft> answers;
    QList<VoteDraft> votes;
    auto otherThan = [&](qint64 member) {
        qint64 m = member;
        while (m == member)
            m = members.at(int(dice.below(members.size())));
        return m;
    };
    auto addVotes = [&](int answer) {
        const AnswerDraft& a = answers.at(answer);
        QSet<qint64> voted{a.author};
        for (qint64 n = dice.between(0, 4); n > 0; --n) {
            const qint64 voter = members.at(int(dice.below(members.size())));
            if (voted.contains(voter))
                continue;
            voted.insert(voter);
            VoteDraft v;
            v.answer = answer;
            v.member = voter;
            v.value = dice.percent(80) ? 1 : -1;
            v.created = later(dice, a.created, nowSecs, 4 * 86400);
            v.isRead = a.author == demoMember ? !dice.percent(30) : dice.percent(80);
            votes << v;
        }
    };
    // A thread of comments under an answer, each level replying to the one above: by turns
    // another member and the answer's author, so that nobody replies to themselves.
    auto addThread = [&](int answer) {
        const QStringList lines =
            items(bank(questions.at(answers.at(answer).question).lang).comments);
        const qint64 answerAuthor = answers.at(answer).author;
        int parent = answer;
        const qint64 depth = dice.between(1, 4);
        for (qint64 level = 1; level <= depth; ++level) {
            // Copied: appending below may move the list's items.
            const AnswerDraft above = answers.at(parent);
            const bool toDemo = above.author == demoMember;
            AnswerDraft c;
            c.question = above.question;
            c.parent = parent;
            c.author = level % 2 == 0 ? answerAuthor : otherThan(answerAuthor);
            c.text = withSmile(dice, pick(dice, lines), smiles);
            c.created = later(dice, above.created, nowSecs, 2 * 86400);
            c.isRead = toDemo ? !dice.percent(55) : dice.percent(70);
            answers << c;
            const int comment = int(answers.size()) - 1;
            addVotes(comment);
            // Now and then a second reply to the same answer or comment.
            if (dice.percent(20)) {
                AnswerDraft sibling = c;
                sibling.author = otherThan(above.author);
                sibling.text = withSmile(dice, pick(dice, lines), smiles);
                sibling.created = later(dice, above.created, nowSecs, 3 * 86400);
                sibling.isRead = toDemo ? !dice.percent(55) : dice.percent(70);
                answers << sibling;
            }
            parent = comment;
        }
    };

    for (int qi = 0; qi < count; ++qi) {
        QuestionDraft& q = questions[qi];
        const bool own = q.author == demoMember;
        if (!q.variants.isEmpty()) {
            // Poll votes: a member's answer to a poll is the variant chosen.
            for (const qint64 voter : members) {
                const int chance = voter == demoMember ? 55 : 45;
                if (voter == q.author || !dice.percent(chance))
                    continue;
                AnswerDraft v;
                v.question = qi;
                v.author = voter;
                v.variant = int(dice.below(q.variants.size()));
                v.created = later(dice, q.created, nowSecs, 10 * 86400);
                v.isRead = true;
                answers << v;
            }
            continue;
        }
        if (!dice.percent(own ? 88 : 72))
            continue;
        const QStringList lines = items(bank(q.lang).answers);
        QList<int> top;
        QSet<qint64> answered{q.author};
        for (qint64 n = dice.between(1, 6); n > 0; --n) {
            const qint64 author = otherThan(q.author);
            if (answered.contains(author))
                continue;
            answered.insert(author);
            AnswerDraft a;
            a.question = qi;
            a.author = author;
            // Now and then a long answer, cut short in the feeds.
            if (dice.percent(15)) {
                QStringList parts;
                for (int k = 0; k < 4; ++k)
                    parts << pick(dice, lines);
                a.text = parts.join(u' ');
            } else {
                a.text = withSmile(dice, pick(dice, lines), smiles);
            }
            a.created = later(dice, q.created, nowSecs, 5 * 86400);
            a.isRead = own || dice.percent(70);
            if (dice.percent(6))
                a.photo = int(dice.below(DemoPictures::LANDSCAPES));
            answers << a;
            top << int(answers.size()) - 1;
        }
        // The demo member answers a good share of the others' questions.
        if (!own && !answered.contains(demoMember) && dice.percent(30)) {
            AnswerDraft a;
            a.question = qi;
            a.author = demoMember;
            a.text = withSmile(dice, pick(dice, lines), smiles);
            a.created = later(dice, q.created, nowSecs, 5 * 86400);
            a.isRead = dice.percent(70);
            answers << a;
            top << int(answers.size()) - 1;
        }
        std::sort(top.begin(), top.end(),
                  [&](int x, int y) { return answers.at(x).created < answers.at(y).created; });
        // Three in four of the demo member's answered questions have news: the latest answers.
        if (own && dice.percent(75)) {
            const qint64 unread = dice.between(1, 3);
            for (int k = 0; k < top.size() && k < unread; ++k)
                answers[top.at(top.size() - 1 - k)].isRead = false;
        }
        if (top.size() >= 2 && dice.percent(55)) {
            int best = top.at(int(dice.below(top.size())));
            for (const int a : top) {
                if (answers.at(a).author == demoMember && dice.percent(40))
                    best = a;
            }
            answers[best].best = true;
            answers[best].bestSeen = answers.at(best).author != demoMember || dice.percent(50);
        }
        for (const int a : top) {
            addVotes(a);
            const int chance = answers.at(a).author == demoMember ? 60 : 30;
            if (q.open && dice.percent(chance))
                addThread(a);
        }
    }

    // Written oldest first; a reply is always later than what it replies to, so its parent
    // has its id by then.
    QList<int> order(answers.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return answers.at(x).created < answers.at(y).created; });

    // --- Writing.
    for (QuestionDraft& q : questions) {
        const QString created = SqlDate::fromSecs(q.created);
        q.id = store.addQuestion(q.author, q.title, q.text, created, !q.variants.isEmpty());
        if (q.id <= 0)
            return fail(QStringLiteral("cannot add a question"));
        if (!q.open && !store.setOpen(q.id, false))
            return fail(QStringLiteral("cannot close a question"));
        for (int v = 0; v < q.variants.size(); ++v) {
            const qint64 id = store.addVariant(q.id, v + 1, q.variants.at(v));
            if (id <= 0)
                return fail(QStringLiteral("cannot add a poll variant"));
            q.variantIds << id;
        }
        for (const QString& tag : q.tags) {
            const qint64 tagId = store.tagId(tag);
            if (tagId <= 0 || !store.tagQuestion(q.id, tagId))
                return fail(QStringLiteral("cannot tag a question"));
        }
        for (int p = 0; p < q.photos.size(); ++p) {
            const qint64 photo = store.addPhoto(
                q.author, QStringLiteral("img/") + files.at(q.photos.at(p)), created);
            if (photo <= 0 || !store.attachPhoto(photo, q.id, 0, p + 1))
                return fail(QStringLiteral("cannot add a photo"));
        }
    }
    for (const int index : order) {
        AnswerDraft& a = answers[index];
        const QuestionDraft& q = questions.at(a.question);
        const QString created = SqlDate::fromSecs(a.created);
        if (a.variant >= 0) {
            a.id = store.addPollVote(q.id, q.variantIds.at(a.variant), a.author, created);
        } else {
            const qint64 parent = a.parent >= 0 ? answers.at(a.parent).id : 0;
            a.id = store.addAnswer(q.id, parent, a.author, a.text, created, a.isRead);
        }
        if (a.id <= 0)
            return fail(QStringLiteral("cannot add an answer"));
        if (a.best && !store.chooseBest(a.id, a.bestSeen))
            return fail(QStringLiteral("cannot choose a best answer"));
        if (a.photo >= 0) {
            const qint64 photo =
                store.addPhoto(a.author, QStringLiteral("img/") + files.at(a.photo), created);
            if (photo <= 0 || !store.attachPhoto(photo, 0, a.id, 1))
                return fail(QStringLiteral("cannot add a photo"));
        }
    }
    for (const VoteDraft& v : votes) {
        if (!store.addVote(answers.at(v.answer).id, v.member, v.value, SqlDate::fromSecs(v.created),
                           v.isRead))
            return fail(QStringLiteral("cannot add a vote"));
    }

    // --- Follows and views. The demo member's are many, for pages of their feeds.
    for (const qint64 member : members) {
        const bool demo = member == demoMember;
        const qint64 follows = demo ? 32 : dice.between(4, 12);
        const qint64 views = demo ? 48 : dice.between(10, 40);
        for (qint64 n = 0; n < follows; ++n) {
            const QuestionDraft& q = questions.at(int(dice.below(count)));
            if (!store.followQuestion(
                    member, q.id, SqlDate::fromSecs(later(dice, q.created, nowSecs, 20 * 86400))))
                return fail(QStringLiteral("cannot follow a question"));
        }
        for (qint64 n = 0; n < views; ++n) {
            const QuestionDraft& q = questions.at(int(dice.below(count)));
            if (!store.noteView(member, q.id,
                                SqlDate::fromSecs(later(dice, q.created, nowSecs, 30 * 86400))))
                return fail(QStringLiteral("cannot note a view"));
        }
        const QStringList tags = demo ? items(demoTags) : QStringList();
        for (const QString& tag : tags) {
            if (!store.followTag(member, store.tagId(tag), SqlDate::fromSecs(nowSecs - 86400)))
                return fail(QStringLiteral("cannot follow a tag"));
        }
        if (!demo) {
            for (qint64 n = dice.between(1, 4); n > 0; --n) {
                const QuestionDraft& q = questions.at(int(dice.below(count)));
                if (!q.tags.isEmpty() &&
                    !store.followTag(member, store.tagId(pick(dice, q.tags)),
                                     SqlDate::fromSecs(nowSecs - dice.between(1, 90) * 86400)))
                    return fail(QStringLiteral("cannot follow a tag"));
            }
        }
    }
    // The demo member follows the next three members and is followed by three more.
    for (int k = 0; k < others.size(); ++k) {
        const QString when = SqlDate::fromSecs(nowSecs - dice.between(1, 120) * 86400);
        const bool ok = k < 3   ? store.followMember(demoMember, others.at(k), when)
                        : k < 6 ? store.followMember(others.at(k), demoMember, when)
                                : store.followMember(others.at(k), others.at(0), when);
        if (!ok)
            return fail(QStringLiteral("cannot follow a member"));
    }
    // Guests' views: most questions are seen a few hundred times, some thousands.
    for (const QuestionDraft& q : questions) {
        const double r = dice.unit();
        if (!store.addGuestViews(q.id, qint64(r * r * r * 4000)))
            return fail(QStringLiteral("cannot count views"));
    }
    return true;
}
