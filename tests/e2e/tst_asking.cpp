/*
 * Drives the client window through two flows and checks what comes out on screen, in the site's
 * database and in the requests recorded on the way. One relayed site serves the whole run, while a
 * fresh client is opened before a test and dropped after it. Taps and keys enter through the view.
 * Since the site answers in real time, the tests wait with a deadline for a page, a load or a
 * stored row before they go on.
 */
#include "FakeService.h"
#include "RelayedSite.h"
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "ask/NewQ.h"
#include "ask/OprosItem.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "feed/MainPage.h"
#include "platform/DeviceId.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "tags/LetterStrip.h"
#include "tags/Tag.h"
#include "tags/TagRow.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LineInput.h"
#include "ui/ScrollController.h"
#include "ui/TextArea.h"

#include <QGraphicsScene>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

// Asking and tags of the real client, signed in as the demo device, against the real site
// through a recording relay, with a finger and keys on the window in real time: a question
// with a poll asked from the header's button lands on its own page; a tag followed in the
// browser shows under the member's favourite tags.
class TestAsking : public QObject {
    Q_OBJECT

    RelayedSite _live;
    // Taken from _live after it has started, so it is null until initTestCase has run.
    FakeService* _relay = nullptr;
    std::unique_ptr<Main> _main;

    // Gives null when the current page is of another class, which lets callers use it as a check
    // and as a wait condition.
    template <class T> T* current() { return qobject_cast<T*>(_main->pages()->currentPage()); }
    // Joins the item's own bounds with its children's, because a group may have an empty rectangle
    // of its own. With empty own bounds and a child covering 0..100 by 0..40, the local centre is
    // (50, 20).
    static QPointF centreOf(QGraphicsItem* item) {
        return item->mapToScene(item->boundingRect() | item->childrenBoundingRect())
            .boundingRect()
            .center();
    }
    // A null item is recorded as a failure and leaves this helper before it is dereferenced.
    void tap(QGraphicsItem* item) {
        QVERIFY(item);
        viewTap(_main->view(), centreOf(item));
        // Lets the event loop run, so that the effects of this tap are handled before the next
        // one.
        QTest::qWait(20);
    }
    // Values are bound to the question marks in order. The query comes back before its first row,
    // so the caller has to call next() before reading.
    QSqlQuery siteQuery(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery query(QSqlDatabase::database(QStringLiteral("site-read")));
        query.prepare(sql);
        for (const QVariant& v : values)
            query.addBindValue(v);
        query.exec();
        return query;
    }
    void openTags(const QVariantMap& params) {
        QVariantMap data = params;
        // Inserted last, so it replaces a "page" that the caller may have put in params.
        data.insert(QStringLiteral("page"), Const::PAGE_TAG);
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, data));
        QTRY_VERIFY_WITH_TIMEOUT(current<Tag>() && current<Tag>()->isLoaded(), 20000);
    }

private slots:
    void initTestCase() {
        Fonts::install();
        QVERIFY2(_live.start(), qPrintable(_live.error()));
        _relay = _live.relay();
    }
    void init() {
        _main = _live.openClient();
        QVERIFY(_main);
        // Typed text goes to the scene's focused item, which needs an active window.
        _main->view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_main->view()));
    }
    void cleanup() { _main.reset(); }
    void cleanupTestCase() { _live.stop(); }

    void askAPollAndLandOnIt() {
        QList<QVariantMap> navigations;
        // Registered before the first tap, so that the opening of the form is recorded too.
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, this,
                                           [&](const AppEvent& e) { navigations << e.data(); });
        tap(_main->header()->art()->part(QStringLiteral("btn")));
        NewQ* form = current<NewQ>();
        QVERIFY(form);

        tap(form->titleInput());
        QTest::keyClicks(_main->view()->viewport(),
                         QStringLiteral("Tea or coffee in the morning?"));
        // Moves the keyboard focus out of the title, so that the next keys land in the question's
        // text.
        tap(form->drawing()->part(QStringLiteral("txt_bg2")));
        QTest::keyClicks(_main->view()->viewport(), QStringLiteral("Asking for a friend."));
        tap(form->drawing()->part(QStringLiteral("btn_opros")));
        tap(form->drawing()->part(QStringLiteral("opros/btn_var")));
        // The middle option stays blank: inputs 0 and 2 are filled, and the site must store Tea
        // and Coffee with no gap or empty variant between them.
        const QStringList options = {QStringLiteral("Tea"), QString(), QStringLiteral("Coffee")};
        for (int i = 0; i < options.size(); ++i) {
            if (options.at(i).isEmpty())
                continue;
            tap(form->opros().at(i)->input());
            QTest::keyClicks(_main->view()->viewport(), options.at(i));
        }
        tap(form->drawing()->part(QStringLiteral("opros/btn")));
        tap(form->drawing()->part(QStringLiteral("btn")));

        QTRY_COMPARE_WITH_TIMEOUT(_main->pages()->currentName(), Const::PAGE_QUESTION, 20000);
        // The header's button opened the form, the reply the question.
        QCOMPARE(navigations.size(), 2);
        QCOMPARE(navigations[0].value(QStringLiteral("page")).toString(), Const::PAGE_NEW_QUESTION);
        QCOMPARE(navigations[1].value(QStringLiteral("page")).toString(), Const::PAGE_QUESTION);
        // A missing id converts to 0, so the check below catches that as well.
        const qint64 id = navigations[1].value(QStringLiteral("id")).toLongLong();
        QVERIFY(id > 0);
        QSqlQuery q = siteQuery(QStringLiteral("SELECT title, text, member_id FROM questions"
                                               " WHERE id = ?"),
                                {id});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Tea or coffee in the morning?"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("Asking for a friend."));
        QCOMPARE(q.value(2).toInt(), 1);
        QStringList variants;
        // The query runs once, in the loop's first clause; next() then steps to a row before the
        // body reads it.
        for (QSqlQuery v = siteQuery(QStringLiteral("SELECT text FROM poll_variants WHERE"
                                                    " question_id = ? ORDER BY position"),
                                     {id});
             v.next();)
            variants << v.value(0).toString();
        QCOMPARE(variants, (QStringList{QStringLiteral("Tea"), QStringLiteral("Coffee")}));
        // One request proves that the tap sent the question once. Two options were filled and no
        // photo was chosen, so neither var-3 nor upload1 may appear.
        const auto sent = _relay->requestsFor(QStringLiteral("new_q"));
        QCOMPARE(sent.size(), 1);
        QVERIFY(!sent[0].has(QStringLiteral("var-3")));
        QVERIFY(!sent[0].has(QStringLiteral("upload1")));
    }

    void followATagAndFindItInFavourites() {
        openTags({});
        Tag* tags = current<Tag>();
        // The demo community is large enough for letter mode.
        QVERIFY(tags->isLetterMode());
        LetterStrip* strip = tags->strip1();
        const int letter = int(strip->keys().indexOf(QStringLiteral("G")));
        QVERIFY(letter >= 0);
        // The button's place is measured next, and a strip still in motion would carry another
        // letter under the finger.
        QTRY_VERIFY_WITH_TIMEOUT(!strip->scroll()->isMoving(), 5000);
        if (!strip->mask()->sceneBoundingRect().contains(centreOf(strip->buttonOf(letter))))
            strip->scrollTo(letter * (strip->buttonSize().width() + LetterStrip::GAP));
        tap(strip->buttonOf(letter));
        QTRY_VERIFY_WITH_TIMEOUT(!tags->isLoadingLetter() && !tags->shown().isEmpty(), 20000);

        // The first tag of the letter that the member does not follow yet.
        int entry = -1;
        for (int i = 0; i < tags->shown().size() && entry < 0; ++i) {
            // A row may be null and is then passed over. Mark frame 1 means not followed, 2
            // followed.
            TagRow* row = tags->rowOf(i);
            if (row && row->markFrame() == 1)
                entry = i;
        }
        QVERIFY(entry >= 0);
        // shown() holds positions in allTag(), not records: if shown()[2] is 17, the third row
        // displays allTag()[17].
        const QJsonObject record = tags->allTag().at(tags->shown().at(entry));
        const QString text = record.value(QStringLiteral("text")).toString();
        const qint64 tagId = record.value(QStringLiteral("id")).toInteger();
        TagRow* row = tags->rowOf(entry);
        viewTap(_main->view(), row->mapToScene(row->markRect().center()));
        QCOMPARE(tags->rowOf(entry)->markFrame(), 2);
        auto followed = [&] {
            QSqlQuery q = siteQuery(QStringLiteral("SELECT COUNT(*) FROM tag_follows WHERE"
                                                   " member_id = 1 AND tag_id = ?"),
                                    {tagId});
            return q.next() && q.value(0).toInt() == 1;
        };
        // The mark changes at once but the site stores the follow later, and the favourites opened
        // next depend on that stored row.
        QTRY_VERIFY_WITH_TIMEOUT(followed(), 20000);

        openTags({{QStringLiteral("type"), Tag::FAV}});
        Tag* fav = current<Tag>();
        QCOMPARE(_main->headerTitle(), AppInfo::word(406));
        // Built in display order, so an index in this list is also a row number for the scroll and
        // for rowOf below.
        QStringList texts;
        for (int position : fav->shown())
            texts << fav->allTag().at(position).value(QStringLiteral("text")).toString();
        QVERIFY2(texts.contains(text), qPrintable(texts.join(", ")));
        const int at = int(texts.indexOf(text));
        fav->scrollController()->scrollTo(QPointF(0, at * fav->rowPitch()));
        QVERIFY(fav->rowOf(at));
        QCOMPARE(fav->rowOf(at)->markFrame(), 2);
    }
};

QTEST_MAIN(TestAsking)
#include "tst_asking.moc"
