/*
 * Runs the tag page end to end: a test queues the bytes of a reply, opens the page through a stage
 * event, and taps in the window like a finger. The scripted service hands out one queued reply for
 * each "tag" request and echoes the other requests. settle() then empties the request queue and
 * moves the virtual clock on, after which the strips, rows, recorded requests and navigations are
 * compared. A reply must be queued before the event or tap that asks for it, and states that last
 * only while loading must be read before settle().
 */
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "tags/LetterStrip.h"
#include "tags/Tag.h"
#include "tags/TagIndex.h"
#include "tags/TagRow.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/SimpleText.h"
#include "ui/TextBox.h"

#include <QGraphicsScene>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

// `cnt` and `sub` are JSON values rather than numbers so that a test can send them as text,
// booleans or null. The default count of 3 is where the " [3]" in the expected labels comes from.
QJsonObject tag(qint64 id, const QString& text, const QJsonValue& cnt = 3,
                const QJsonValue& sub = 0) {
    return QJsonObject{{"id", id}, {"text", text}, {"cnt", cnt}, {"sub", sub}};
}

// Ids run on from `firstId` in the order of the texts: with the default, the text at position 30
// gets id 31. Tests use this to tell from an id which record was tapped.
QJsonArray tags(const QStringList& texts, int firstId = 1) {
    QJsonArray a;
    for (int i = 0; i < texts.size(); ++i)
        a.append(tag(firstId + i, texts.at(i)));
    return a;
}

// "method" is inserted last, so it replaces one given in `fields`. Without fields the reply has no
// "tag" entry at all, which is one of the bad replies tested below.
QByteArray body(const QJsonObject& fields = {}) {
    QJsonObject o = fields;
    o.insert("method", "tag");
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray list(const QJsonArray& records) {
    return body({{"tag", records}});
}

// Letter records, as the service sends them in letter mode.
QJsonArray letters(const QStringList& keys) {
    QJsonArray a;
    for (const QString& k : keys)
        a.append(QJsonObject{{"id", 0}, {"text", k}, {"letter", k}, {"cnt", 5}, {"sub", 0}});
    return a;
}

// `count` texts under letter `letter`, several beginnings among them.
QStringList many(const QString& letter, int count) {
    // The second character goes round a to e, so each letter gets up to five beginnings: many("k",
    // 5000) starts with "ka tag 0000", and its entry 7 is "kc tag 0007". The texts are therefore
    // not in alphabetical order.
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << letter + QChar(u'a' + i % 5) + QStringLiteral(" tag %1").arg(i, 4, 10, QChar('0'));
    return texts;
}

} // namespace

// The tag browser in a signed-in client against a scripted service: its requests, the letter
// indexes and strips, the list and its rows, taps through the window, both orientations and
// replies that are wrong in every way.
class TestTagPage : public QObject {
    Q_OBJECT

    SignedInClient _client;
    // Set by init() once the client has started and nulled by cleanup() after it has stopped. The
    // helpers below use it unchecked, so they work only inside a test.
    Main* _main = nullptr;
    FakeService* _fake = nullptr;
    // First in, first out. Once it is empty, further "tag" requests get the plain echo instead of
    // a list.
    QList<QByteArray> _tagReplies;
    // The data of every CHANGE_PAGE event heard since open() last cleared it, so a size of 1 means
    // that one tap caused exactly one navigation.
    QList<QVariantMap> _navigations;

    // Null when the current page is not a tag page, for instance after a tap on a row has led
    // elsewhere.
    Tag* page() { return qobject_cast<Tag*>(_main->pages()->currentPage()); }
    QList<FakeService::Request> sent(const QString& method) { return _fake->requestsFor(method); }

    // Where an item shows on screen, its parts included.
    static QRectF rectOf(QGraphicsItem* item) {
        return item->mapToScene(item->boundingRect() | item->childrenBoundingRect()).boundingRect();
    }
    static QPointF centreOf(QGraphicsItem* item) { return rectOf(item).center(); }
    // Waits for the answers first and moves the clock second, because an answer may start a slide.
    // The clock is virtual, so the 1000 ms pass without real waiting.
    void settle() {
        QVERIFY(pumpQueue([] { return Api::instance()->queueLength() == 0; }, 300));
        // Let the slides and glides come to rest.
        Clock::advance(1000);
    }
    // Opens the page the way the client itself does, by an event on the stage, and returns when
    // the reply has been taken in. "page" is inserted after the parameters are copied, so they
    // cannot redirect it.
    void open(const QByteArray& reply, const QVariantMap& params = {}) {
        _tagReplies << reply;
        QVariantMap data = params;
        data.insert("page", Const::PAGE_TAG);
        // Forgets the requests made before this page, so that sent() counts from the opening on.
        _fake->clear();
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, data));
        // deleteLater() normally waits for the event loop; this destroys at once what the page
        // change has given up, before the new page is looked at.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(page());
        settle();
        QVERIFY(page()->isLoaded());
        // The listener added in init() also hears the event sent above, so its entry is dropped
        // here.
        _navigations.clear();
    }
    // A tap on key `key` of strip 1 or 2, brought into view first.
    void tapKey(int strip, const QString& key) {
        LetterStrip* s = strip == 1 ? page()->strip1() : page()->strip2();
        const int index = int(s->keys().indexOf(key));
        QVERIFY2(index >= 0, qPrintable(key));
        // Where the key starts along the strip: each key before it takes one button and one gap,
        // so the key at index 3 starts after three of both. Width counts for a row of keys, height
        // for a column.
        const double along =
            index * (s->isHorizontal() ? s->buttonSize().width() : s->buttonSize().height()) +
            index * LetterStrip::GAP;
        // A button far from the window may not exist, and one that exists may lie outside the
        // mask, where a tap would miss it. Either case needs a scroll first.
        if (!s->buttonOf(index) ||
            !s->mask()->sceneBoundingRect().contains(centreOf(s->buttonOf(index)))) {
            const QSizeF size = s->size();
            // The furthest the strip can scroll: its whole length less the part that shows. The
            // last keys start beyond this point, so qMin() holds the target at the end.
            const double end =
                (s->isHorizontal() ? size.width() : size.height()) - s->viewportLength();
            s->scrollTo(qMin(along, end));
        }
        QVERIFY(s->buttonOf(index));
        viewTap(_main->view(), centreOf(s->buttonOf(index)));
        settle();
    }
    // What the rows display, in list order. An entry whose row does not exist gives "?", so a
    // comparison fails at that entry instead of following a null pointer.
    QStringList labels() {
        QStringList out;
        for (int i = 0; i < page()->shown().size(); ++i) {
            TagRow* row = page()->rowOf(i);
            out << (row ? row->label() : QStringLiteral("?"));
        }
        return out;
    }
    // Reads the data, not the rows, so entries outside the window count too. shown() holds
    // positions in allTag(), not ids or texts, and its order is the order of the list.
    QStringList shownTexts() {
        QStringList out;
        for (int position : page()->shown())
            out << page()->allTag().at(position).value("text").toString();
        return out;
    }
    // The point of list entry `index` at design x `x` within the row; null when off screen.
    QPointF rowPoint(int index, double x) {
        TagRow* row = page()->rowOf(index);
        if (!row)
            return {};
        return row->mapToScene(QPointF(x, row->height() / 2));
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    // Runs before every data row, so each one starts with a new client and no replies left over
    // from the row before.
    void init() {
        _tagReplies.clear();
        // The queue is looked at when a request arrives, not when the script is set, so a test can
        // add replies halfway through, as letterMode() does.
        _client.setScript([this](const FakeService::Request& r) {
            if (r.method() == "tag" && !_tagReplies.isEmpty())
                return FakeService::json(_tagReplies.takeFirst());
            return FakeService::json(FakeService::echo(r));
        });
        // The window starts upright at 360 by 640. With word ids in place of the client's words,
        // the tests compare texts such as "w403".
        QVERIFY(_client.start(QSize(360, 640),
                              SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        _fake = _client.service();
        settle();
        // Added after start-up has settled, so the client's first navigation is not recorded.
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, this,
                                           [this](const AppEvent& e) { _navigations << e.data(); });
    }
    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    // The letter indexes: one key for small and capital letters, beginnings of two
    // characters, none for a one-character tag, whole characters beyond the basic plane.
    void letterIndex_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("letters");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QStringList>("beginnings");
        QTest::addColumn<QList<int>>("underLetter");
        // Positions count from zero while the record ids start at 1, so the expected {0, 1, 2} are
        // places in the list of texts.
        QTest::newRow("small and capital a")
            << QStringList{"apple", "Apple pie", "art"} << QStringList{"A"} << "A"
            << QStringList{"AP", "AR"} << QList<int>{0, 1, 2};
        // "C" has no second character and adds no beginning, yet it still belongs to its letter:
        // position 0 is listed under C beside "chess".
        QTest::newRow("one-character tag")
            << QStringList{"C", "chess", "Я"} << QStringList{"C", "Я"} << "C" << QStringList{"CH"}
            << QList<int>{0, 1};
        // This emoji takes two UTF-16 units, so cutting after one QChar would split it. The second
        // character may be a space, and a letter in that place is made a capital: "😀x" gives "😀X".
        QTest::newRow("emoji are one character")
            << QStringList{"😀 fun", "😀x"} << QStringList{"😀"} << "😀" << QStringList{"😀 ", "😀X"}
            << QList<int>{0, 1};
        QTest::newRow("empty text is under no letter")
            << QStringList{"", "b"} << QStringList{"B"} << "B" << QStringList{} << QList<int>{1};
        // Plain code order, not the alphabet: "1" is U+0031, "A" U+0041, "B" U+0042, "Ё" U+0401
        // and "Б" U+0411, so Ё comes before Б.
        QTest::newRow("letters by character codes")
            << QStringList{"b", "ё", "a", "Б", "1x"} << QStringList{"1", "A", "B", "Ё", "Б"} << "1"
            << QStringList{"1X"} << QList<int>{4};
    }
    void letterIndex() {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, letters);
        QFETCH(QString, letter);
        QFETCH(QStringList, beginnings);
        QFETCH(QList<int>, underLetter);
        QList<QJsonObject> records;
        for (int i = 0; i < texts.size(); ++i)
            records << tag(i + 1, texts.at(i));
        TagIndex index;
        index.build(records);
        QCOMPARE(index.letterKeys(), letters);
        QCOMPARE(index.beginningsOf(letter), beginnings);
        QCOMPARE(index.letters1().value(letter), underLetter);
        // Checks the two indexes against each other: a text filed under a beginning must also have
        // the chosen letter as its own.
        for (const QString& b : beginnings) {
            for (int position : index.letters2().value(b))
                QCOMPARE(TagIndex::letterOf(texts.at(position)), letter);
        }
    }

    // What each kind asks for, and the title the page manager gives it.
    void requests_data() {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("title");
        QTest::newRow("all tags") << QVariantMap{} << ""
                                  << ""
                                  << "w346";
        QTest::newRow("followed tags") << QVariantMap{{"type", 406}} << "406"
                                       << ""
                                       << "w406";
        QTest::newRow("a question's tags") << QVariantMap{{"type", 408}, {"id", 12}} << "408"
                                           << "12"
                                           << "w408";
        // The type may be a word as well as a number, and the member's name is added to the same
        // title word that the list of all tags has.
        QTest::newRow("a member's tags")
            << QVariantMap{{"type", "tag_on_id"}, {"id", 5}, {"name", "Bo Li"}} << "tag_on_id"
            << "5"
            << "w346: Bo Li";
    }
    void requests() {
        QFETCH(QVariantMap, params);
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(QString, title);
        open(list(tags({"a"})), params);
        const auto r = sent("tag");
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value("type"), type);
        // A missing parameter and an empty one both read as "", so has() is needed to prove that
        // "type" is left out when none was given.
        QCOMPARE(r[0].has("type"), !type.isEmpty());
        QCOMPARE(r[0].value("id"), id);
        QCOMPARE(_main->headerTitle(), title);
        QVERIFY(!page()->progress()->isVisible());
    }

    // Without a choice: up to fifty tags all show, sorted by their texts; one more and the
    // member is asked to choose a letter.
    void fiftyAndFiftyOne_data() {
        QTest::addColumn<int>("count");
        QTest::newRow("fifty") << 50;
        QTest::newRow("fifty-one") << 51;
    }
    void fiftyAndFiftyOne() {
        QFETCH(int, count);
        QStringList texts;
        // Counts down and alternates the first letter, so the reply is far from sorted: "Btag50",
        // "btag49", "Btag48" and so on. Sorting by character codes puts "Btag10" first, since "1"
        // comes before "2" and capitals before small letters.
        for (int i = count; i > 0; --i)
            texts << QStringLiteral("%1tag").arg(QChar(i % 2 ? u'b' : u'B')) + QString::number(i);
        open(list(tags(texts)));
        if (count > Tag::MAX_UNCHOSEN) {
            // Above the limit not even the first fifty are listed; the prompt stands in place of
            // the list.
            QVERIFY(page()->shown().isEmpty());
            QVERIFY(page()->chooseSymbol()->isVisible());
            QCOMPARE(page()->chooseSymbol()->text(), QStringLiteral("w403"));
            return;
        }
        QVERIFY(!page()->chooseSymbol()->isVisible());
        QStringList sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(shownTexts(), sorted);
        // Capitals first, by character codes.
        QVERIFY(shownTexts().first().startsWith('B'));
        QCOMPARE(page()->rowOf(0)->label(), sorted.first() + " [3]");
    }

    // Choosing through the strips: a letter, then a beginning, then each again.
    void stripsNarrowTheList() {
        open(list(tags({"apple", "Apple pie", "art", "Berlin", "books", "bee", "C"})));
        QCOMPARE(page()->strip1()->keys(), (QStringList{"A", "B", "C"}));
        QVERIFY(page()->strip2()->isEmpty());
        QCOMPARE(shownTexts().size(), 7);

        tapKey(1, "A");
        QCOMPARE(page()->activeLetter(), QStringLiteral("A"));
        QCOMPARE(page()->activeList(), 1);
        // Frame 2 marks the chosen key and frame 1 one that is not chosen. Choosing B later must
        // put A back to frame 1.
        QCOMPARE(page()->strip1()->buttonOf(0)->currentFrame(), 2);
        QCOMPARE(page()->strip2()->keys(), (QStringList{"AP", "AR"}));
        // Under a letter the tags keep the order of the reply. By character codes "Apple pie"
        // would come first, as it does when nothing is chosen.
        QCOMPARE(shownTexts(), (QStringList{"apple", "Apple pie", "art"}));

        tapKey(2, "AP");
        QCOMPARE(page()->activeLetter(), QStringLiteral("AP"));
        QCOMPARE(page()->activeList(), 2);
        QCOMPARE(shownTexts(), (QStringList{"apple", "Apple pie"}));
        // The list lies under strip 2.
        QVERIFY(rectOf(page()->rowOf(0)).top() >=
                page()->strip2()->mask()->sceneBoundingRect().bottom());

        // Tapping the chosen beginning again goes back one level, to the letter, and not to the
        // full list.
        tapKey(2, "AP");
        QCOMPARE(page()->activeLetter(), QStringLiteral("A"));
        QCOMPARE(shownTexts(), (QStringList{"apple", "Apple pie", "art"}));

        tapKey(1, "B");
        QCOMPARE(page()->strip1()->buttonOf(0)->currentFrame(), 1);
        QCOMPARE(page()->strip2()->keys(), (QStringList{"BE", "BO"}));
        QCOMPARE(shownTexts(), (QStringList{"Berlin", "books", "bee"}));

        // Giving up the letter also empties strip 2, and the seven tags, being under the limit,
        // all show again.
        tapKey(1, "B");
        QCOMPARE(page()->activeLetter(), QString());
        QVERIFY(page()->strip2()->isEmpty());
        QCOMPARE(shownTexts().size(), 7);
    }

    // A letter whose tags share one beginning gets no strip 2: the list follows strip 1.
    void oneBeginningNoSecondStrip() {
        open(list(tags({"apple", "Apple pie", "X"})));
        tapKey(1, "A");
        // Both texts fall under "AP", so a choice between beginnings would change nothing.
        QVERIFY(page()->strip2()->isEmpty());
        QVERIFY(!page()->strip2()->mask()->isVisible());
        QCOMPARE(shownTexts(), (QStringList{"apple", "Apple pie"}));
        const double stripBottom = page()->strip1()->mask()->sceneBoundingRect().bottom();
        const double rowTop = rectOf(page()->rowOf(0)).top();
        // The gap is measured to the mask of strip 1, which shows that a hidden strip 2 takes up
        // no room. Both sides are rounded because the positions are fractions.
        QCOMPARE(qRound(rowTop - stripBottom), qRound(2 * AppInfo::SAFE_ZONE * 0.5));
    }

    // A tap on a row's mark flips only that mark, tells the service, and leaves the list
    // where it was scrolled; a tap elsewhere on a row opens the tag's feed.
    void markFlipsInPlace() {
        QJsonArray records = tags(many("a", 40));
        // Replaces the record that would have had id 31. The unusual id 731 proves which tag was
        // sent, the followed state differs from the neighbours', and the text still starts with
        // "a", so all 40 stay under the letter at their places.
        records[30] = tag(731, "ab lang", "12", "1");
        open(list(records));
        tapKey(1, "A");
        QCOMPARE(page()->shown().size(), 40);
        // A finger drags the list, held still before each release, until the row shows.
        ScrollController* c = page()->scrollController();
        const QRectF window = c->viewport()->sceneBoundingRect();
        const QPointF from = window.center() + QPointF(0, 120);
        // The whole row has to lie inside the list's window; a row can exist while it is partly or
        // wholly out of view.
        auto inView = [&] {
            return page()->rowOf(30) && window.contains(rectOf(page()->rowOf(30)));
        };
        // Each round drags up by 240 and holds for 300 ms before letting go, so that the list is
        // not thrown past the row. The 3000 ms let it come to rest, and twelve rounds bound the
        // loop.
        for (int i = 0; i < 12 && !inView(); ++i) {
            viewDrag(_main->view(), from, from - QPointF(0, 240), 10, 16, false);
            Clock::advance(300);
            viewRelease(_main->view(), from - QPointF(0, 240));
            Clock::advance(3000);
        }
        QVERIFY(inView());
        const double scrolled = c->position().y();
        QVERIFY(scrolled > 0);
        TagRow* row = page()->rowOf(30);
        QCOMPARE(row->markFrame(), 2);
        QCOMPARE(row->label(), QStringLiteral("ab lang [12]"));
        viewTap(_main->view(), row->mapToScene(row->markRect().center()));
        settle();
        QCOMPARE(sent("tag_sub").size(), 1);
        QCOMPARE(sent("tag_sub")[0].value("id"), QStringLiteral("731"));
        // The row is asked for again after each flip instead of using `row`, so the test holds
        // even if the page builds its rows anew. Row 29 must still show the unfollowed frame.
        QCOMPARE(page()->rowOf(30)->markFrame(), 1);
        QCOMPARE(page()->rowOf(29)->markFrame(), 1);
        QCOMPARE(c->position().y(), scrolled);
        QCOMPARE(page()->allTag().at(30).value("sub").toString(), QStringLiteral("0"));
        viewTap(_main->view(),
                page()->rowOf(30)->mapToScene(page()->rowOf(30)->markRect().center()));
        settle();
        QCOMPARE(page()->rowOf(30)->markFrame(), 2);
        QCOMPARE(page()->allTag().at(30).value("sub").toString(), QStringLiteral("1"));

        // The same row at x 100 is clear of the mark, so this tap opens the feed and flips
        // nothing.
        viewTap(_main->view(), rowPoint(30, 100));
        QCOMPARE(_navigations.size(), 1);
        QCOMPARE(_navigations[0].value("page").toString(), Const::PAGE_MAIN);
        QCOMPARE(_navigations[0].value("type").toInt(), 404);
        QCOMPARE(_navigations[0].value("id").toLongLong(), 731);
        QCOMPARE(_navigations[0].value("text").toString(), QStringLiteral("ab lang"));
        QCOMPARE(_main->headerTitle(), QStringLiteral("w404: ab lang"));
    }

    // In letter mode the letters build strip 1 and stay there; each chosen letter asks for its
    // tags while the list waits hidden.
    void letterMode() {
        open(list(letters({"A", "B", "Я"})));
        QVERIFY(page()->isLetterMode());
        QCOMPARE(page()->strip1()->keys(), (QStringList{"A", "B", "Я"}));
        QVERIFY(page()->shown().isEmpty());
        QVERIFY(page()->chooseSymbol()->isVisible());

        // Queued before the tap, because the tap itself sends the request for the letter's tags.
        _tagReplies << list(tags({"apple", "art", "Apple pie"}));
        const LetterStrip* s1 = page()->strip1();
        // Taps directly, since tapKey() settles before it returns and the loading state checked
        // next would already be over.
        viewTap(_main->view(), centreOf(s1->buttonOf(0)));
        QVERIFY(page()->isLoadingLetter());
        QVERIFY(page()->progress()->isVisible());
        QVERIFY(!page()->content()->isVisible());
        settle();
        const auto r = sent("tag");
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[1].value("type"), QStringLiteral("tag_by_letter"));
        QCOMPARE(r[1].value("letter"), QStringLiteral("A"));
        QVERIFY(!page()->isLoadingLetter());
        QVERIFY(page()->content()->isVisible());
        QCOMPARE(page()->strip1()->keys(), (QStringList{"A", "B", "Я"}));
        QCOMPARE(page()->strip2()->keys(), (QStringList{"AP", "AR"}));
        QCOMPARE(shownTexts(), (QStringList{"apple", "art", "Apple pie"}));

        // With no letter chosen there is no full list to return to in this mode, so the prompt
        // comes back even though three tags have been loaded.
        tapKey(1, "A");
        QVERIFY(page()->shown().isEmpty());
        QVERIFY(page()->chooseSymbol()->isVisible());
        QVERIFY(page()->strip2()->isEmpty());
        QCOMPARE(page()->strip1()->keys(), (QStringList{"A", "B", "Я"}));
    }

    // The question's own button: its mark and label follow the question's `sub`, and a tap
    // tells the service and flips both.
    void questionButton_data() {
        QTest::addColumn<QJsonValue>("sub");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("label");
        QTest::newRow("followed") << QJsonValue(1) << 2 << "w410";
        QTest::newRow("followed, as text") << QJsonValue("1") << 2 << "w410";
        QTest::newRow("not followed") << QJsonValue(0) << 1 << "w409";
    }
    void questionButton() {
        QFETCH(QJsonValue, sub);
        QFETCH(int, frame);
        QFETCH(QString, label);
        // The question travels in the same reply as the tags, beside the "tag" list, and its own
        // `sub` sets the button.
        open(body({{"tag", tags({"tea", "coffee"})},
                   {"question", QJsonObject{{"id", 44}, {"sub", sub}}}}),
             {{"type", 408}, {"id", 44}});
        TagRow* button = page()->questionButton();
        QVERIFY(button->isVisible());
        QCOMPARE(button->markFrame(), frame);
        QCOMPARE(button->drawing()->text("txt")->toPlainText(), label);
        QCOMPARE(button->drawing()->text("txt")->family(), QStringLiteral("Myriad Pro Light"));
        // Above the list.
        QVERIFY(rectOf(button).bottom() <= rectOf(page()->rowOf(0)).top());
        viewTap(_main->view(), centreOf(button));
        settle();
        QCOMPARE(sent("q_sub").size(), 1);
        QCOMPARE(sent("q_sub")[0].value("id"), QStringLiteral("44"));
        // Frame 2 goes with "w410" and frame 1 with "w409", before and after the tap, so mark and
        // label have to change together.
        QCOMPARE(button->markFrame(), frame == 2 ? 1 : 2);
        QCOMPARE(button->drawing()->text("txt")->toPlainText(),
                 frame == 2 ? QStringLiteral("w409") : QStringLiteral("w410"));
    }

    // Replies that are wrong in every way: the page shows what it can and stays usable.
    void badReplies_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("noTags");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("nothing") << body() << true << QStringList();
        QTest::newRow("tag is no list") << body({{"tag", "many"}}) << true << QStringList();
        QTest::newRow("empty list") << list(QJsonArray()) << true << QStringList();
        // Seven entries give four rows: 17, "text" and null are not objects and are skipped. A
        // missing text becomes empty, the number 42 becomes "42", and a count that is no number
        // becomes 0. The two empty texts sort first, in the order of the reply: " [4]" for id 1,
        // then " [0]" for id 4.
        QTest::newRow("records without text, count no number")
            << list(QJsonArray{QJsonObject{{"id", 1}, {"cnt", 4}},
                               QJsonObject{{"id", 2}, {"text", "tea"}, {"cnt", "lots"}},
                               QJsonObject{{"id", 3}, {"text", 42}, {"cnt", QJsonValue()}}, 17,
                               "text", QJsonValue(), QJsonObject{{"id", 4}}})
            << false << QStringList{" [4]", " [0]", "42 [0]", "tea [0]"};
        QTest::newRow("sub of every shape")
            << list(QJsonArray{tag(1, "a", 1, "1"), tag(2, "b", 1, true), tag(3, "c", 1, 2)})
            << false << QStringList{"a [1]", "b [1]", "c [1]"};
        QTest::newRow("text with line breaks")
            << list(QJsonArray{tag(1, "two\nlines")}) << false << QStringList{"two lines [3]"};
    }
    void badReplies() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, noTags);
        QFETCH(QStringList, labels);
        open(reply);
        // noTags() must exist exactly when there is nothing to list, so a reply with even one
        // usable record must not bring it up.
        QCOMPARE(page()->noTags() != nullptr, noTags);
        if (noTags)
            QCOMPARE(page()->noTags()->text(), QStringLiteral("w411"));
        // The fetched `labels` hides the method of the same name, hence `this->`.
        QCOMPARE(this->labels(), labels);
        if (!labels.isEmpty()) {
            // A tap on the first row shows that the page still works after a faulty reply, even
            // when that row's text is empty.
            viewTap(_main->view(), rowPoint(0, 100));
            QCOMPARE(_navigations.size(), 1);
        }
    }

    // A very long title is cut with an ellipsis and keeps its count.
    void longTextIsCut() {
        const QString longText = QString(300, u'ш');
        open(list(QJsonArray{tag(1, longText, 987)}));
        const QString label = page()->rowOf(0)->label();
        // Uncut, the label would have 306 characters: 300 letters and the six of " [987]". Only
        // the text is shortened, and the count follows the ellipsis whole.
        QVERIFY(label.endsWith(QStringLiteral("… [987]")));
        QVERIFY(label.size() < 100);
    }

    // Thousands of tags under one letter: rows only near the window, and the last one still
    // answers a tap once the list is dragged to its end.
    void thousandsOfTags() {
        QJsonArray records = tags(many("k", 5000));
        // Each letter adds 300 tags, with ids going on from the current size: 5001, 5301 and 5601.
        // The starting id is worked out once per letter, before the inner loop begins to append.
        for (const char* letter : {"A", "B", "Щ"})
            for (const QJsonValue& v :
                 tags(many(QString::fromUtf8(letter), 300), int(records.size()) + 1))
                records.append(v);
        open(list(records));
        QVERIFY(page()->chooseSymbol()->isVisible());
        tapKey(1, "K");
        QCOMPARE(page()->shown().size(), 5000);
        int rows = 0;
        for (int i = 0; i < 5000; ++i)
            rows += page()->rowOf(i) ? 1 : 0;
        QVERIFY2(rows < 60, qPrintable(QString::number(rows)));
        page()->scrollController()->scrollToBottom();
        QVERIFY(page()->rowOf(4999));
        // Counted again at the far end, because rows left behind at the top would push the total
        // up while the new ones are made.
        rows = 0;
        for (int i = 0; i < 5000; ++i)
            rows += page()->rowOf(i) ? 1 : 0;
        QVERIFY(rows < 60);
        viewTap(_main->view(), rowPoint(4999, 100));
        QCOMPARE(_navigations.size(), 1);
        // The ids of the first 5000 records start at 1, so list entry 4999 has id 5000.
        QCOMPARE(_navigations[0].value("id").toInt(), 5000);
    }

    // Strip 1 keeps its place when the list changes; strip 2 only while it was tapped last;
    // the list goes back to its top unless a mark was flipped.
    void stripPositionsAreKept() {
        QStringList texts;
        // А to Я are 32 neighbouring codes, and each letter gets two texts, such as "Аа0" and
        // "Аг1". That makes strip 1 long enough to scroll.
        for (QChar c = u'А'; c <= u'Я'; c = QChar(c.unicode() + 1))
            for (int j = 0; j < 2; ++j)
                texts << QString(c) + QChar(u'а' + j * 3) + QString::number(j);
        // Twenty more for Щ, with second letters а to у. The two it already has, а and г, are
        // among them, so strip 2 gets 20 keys and not 22.
        for (int j = 0; j < 20; ++j)
            texts << QStringLiteral("Щ") + QChar(u'а' + j) + QStringLiteral("x");
        open(list(tags(texts)));
        LetterStrip* s1 = page()->strip1();
        // Without this check the comparisons below could pass on a strip that has no room to move.
        QVERIFY(s1->scrolls());
        tapKey(1, "Щ");
        const double at1 = s1->position();
        QVERIFY(at1 > 0);
        LetterStrip* s2 = page()->strip2();
        QCOMPARE(s2->keys().size(), 20);
        tapKey(2, s2->keys().last());
        const double at2 = s2->position();
        QVERIFY(at2 > 0);
        QCOMPARE(s1->position(), at1);
        // Strip 2 was tapped last: another beginning keeps its place.
        tapKey(2, s2->keys().at(s2->keys().size() - 2));
        QCOMPARE(s2->position(), at2);
        QCOMPARE(s1->position(), at1);
    }

    // The first layout of the strips slides strip 1 back from 200 design points.
    void firstLayoutHint() {
        QStringList texts;
        for (QChar c = u'А'; c <= u'Я'; c = QChar(c.unicode() + 1))
            texts << QString(c) + QStringLiteral("x");
        // open() is not used here because it settles before it returns, and the slide would be
        // over before anything could watch it.
        _tagReplies << list(tags(texts));
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_TAG}}));
        QVERIFY(page());
        LetterStrip* s1 = page()->strip1();
        // Attached once the page exists and before the reply is taken in, so it hears the slide
        // from its first step.
        QSignalSpy slide(s1->scroll(), &ScrollController::positionChanged);
        settle();
        QVERIFY(page()->isLoaded());
        // More than two reported positions mean a glide; a single jump back to the start would
        // report fewer.
        QVERIFY(slide.size() > 2);
        const double start = slide.first().first().toPointF().x();
        // The first report may already be a step into the slide, so a range is allowed: above 100
        // and up to 200 for a jump of 200.
        QVERIFY2(start > Tag::HINT_JUMP / 2 && start <= Tag::HINT_JUMP,
                 qPrintable(QString::number(start)));
        QCOMPARE(slide.last().first().toPointF().x(), 0.0);
        QCOMPARE(s1->position(), 0.0);
        // Only once.
        tapKey(1, texts.first().left(1));
        QCOMPARE(s1->position(), 0.0);
    }

    // Landscape: strips in columns at the left, the list beside them; a turn brings both strips
    // back to their start and keeps the choice.
    void landscapeColumns() {
        open(list(tags({"apple", "Apple pie", "art", "Berlin", "books", "bee", "C"})));
        tapKey(1, "A");
        _main->view()->resize(640, 360);
        // The new size reaches DeviceInfo through events, so the test waits for it before it looks
        // at the layout.
        QTRY_COMPARE(DeviceInfo::screenWidth, 640.0);
        settle();
        LetterStrip* s1 = page()->strip1();
        LetterStrip* s2 = page()->strip2();
        QVERIFY(!s1->isHorizontal());
        QVERIFY(!s2->isHorizontal());
        const QRectF m1 = s1->mask()->sceneBoundingRect();
        const QRectF m2 = s2->mask()->sceneBoundingRect();
        // The strips now lie side by side, so the gap is measured from the right edge of the first
        // to the left edge of the second.
        QCOMPARE(qRound(m2.left() - m1.right()), qRound(2 * AppInfo::SAFE_ZONE * 0.5));
        QVERIFY(m1.height() > m1.width());
        const QRectF row = rectOf(page()->rowOf(0));
        QVERIFY(row.left() > m2.right());
        QCOMPARE(qRound(row.right()), qRound(640 - AppInfo::SAFE_ZONE * 0.5));
        QCOMPARE(page()->activeLetter(), QStringLiteral("A"));
        QCOMPARE(s1->position(), 0.0);
        // Taps still find their buttons and rows.
        tapKey(2, "AR");
        QCOMPARE(shownTexts(), QStringList{"art"});
        viewTap(_main->view(), rowPoint(0, 100));
        QCOMPARE(_navigations.size(), 1);
    }
};

// The test class is declared in a source file, so its meta-object code is included below by hand;
// QtTest finds the private slots through it.
QTEST_MAIN(TestTagPage)
#include "tst_tagpage.moc"
