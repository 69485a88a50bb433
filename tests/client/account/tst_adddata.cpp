// Profile completion: what the member already has is shown locked, the checks run in order
// with a red pulse on the first that fails, and add_data carries what the member gave.
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "account/AddData.h"
#include "api/Api.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LineInput.h"
#include "ui/LoaderCircle.h"
#include "ui/Selector.h"
#include "ui/TextBox.h"
#include "ui/TintEffect.h"

#include <QDate>
#include <QPainter>
#include <QtTest>

namespace {

// For an ArtPart the content rectangle is taken instead of the bounding one, so that taps and
// layout checks go by what the part holds.
QRectF sceneRectOf(QGraphicsObject* item) {
    const auto* part = qobject_cast<ArtPart*>(item);
    return item->mapRectToScene(part ? part->contentRect() : item->boundingRect());
}

// How red `item` is drawn now: the strength of a red tint on it, 0 for none.
double redness(QGraphicsItem* item) {
    // An item without an effect, with another kind of effect or with a tint of another colour
    // counts as not red.
    const auto* fx = item ? qobject_cast<TintEffect*>(item->graphicsEffect()) : nullptr;
    return fx && fx->color() == QColor(Qt::red) ? fx->strength() : 0;
}

} // namespace

// Each test calls open() to start a client whose user record has chosen gaps, then acts through
// the view and reads the page, the API queue or the requests the fake service got. Time is
// virtual, so the pulse stands still until a test advances the clock. The client and page belong
// to one test row; cleanup() ends them before the next.
class TestAddData : public QObject {
    Q_OBJECT

    SignedInClient _client;
    // Set by open() and null again after cleanup(), so the helpers below need open() first.
    Main* _main = nullptr;

    // Null once another page is current, such as the feed after sending.
    AddData* page() const { return qobject_cast<AddData*>(_main->pages()->currentPage()); }
    // The demo member's start-up with the profile given: the client lands on this page.
    void open(const QString& email, const QJsonValue& sex, const QString& bd,
              const QSize& window = QSize(360, 640)) {
        // Starts from the linked member's ordinary first reply and replaces just the three fields
        // this page asks for.
        QJsonObject first = SignedInClient::withWordIds(SignedInClient::linkedFirst());
        QJsonObject user = first.value("user").toObject();
        user.insert("email", email);
        user.insert("sex", sex);
        user.insert("bd", bd);
        first.insert("user", user);
        // Set before start(), so that it is in place when the client begins to send. Requests
        // other than add_data get the service's usual echo.
        _client.setScript([](const FakeService::Request& r) {
            // The site refuses; the page goes on all the same.
            if (r.method() == "add_data")
                return FakeService::json(R"({"method":"add_data","error":"no"})");
            return FakeService::json(FakeService::echo(r));
        });
        QVERIFY(_client.start(window, first));
        _main = _client.main();
        QVERIFY(page());
    }
    void tapSend() { viewTap(_main->view(), sceneRectOf(page()->drawing()->part("btn")).center()); }
    // The keys go to the view, which hands them to the focused item, so typing has to wait until
    // the text box has the focus.
    void typeEmail(const QString& text) {
        viewTap(_main->view(), sceneRectOf(page()->emailInput()).center());
        QTRY_VERIFY(page()->emailInput()->textBox()->hasFocus());
        QTest::keyClicks(_main->view(), text);
    }
    // Counts what has reached the service; a request still in the queue is not among them.
    QList<FakeService::Request> sent() const { return _client.service()->requestsFor("add_data"); }

private slots:
    // Virtual time is switched on before the first client starts, so that its animations run by
    // Clock::advance().
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    void emailRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "ann.lee_1-x@mail.example.org" << true;
        QTest::newRow("two letters at the end") << "a@b.cd" << true;
        QTest::newRow("four letters at the end") << "a@b.info" << true;
        QTest::newRow("five letters: its first four count") << "a@b.local" << true;
        QTest::newRow("one letter at the end") << "a@b.c" << false;
        QTest::newRow("capital after the at sign") << "ann@Example.org" << false;
        QTest::newRow("capital just before the at sign") << "annA@example.org" << false;
        QTest::newRow("capitals before a valid stretch") << "ANN ann@example.org" << true;
        QTest::newRow("anything around it") << "<ann@example.org>!" << true;
        QTest::newRow("no at sign") << "ann.example.org" << false;
        QTest::newRow("nothing before the at sign") << "@example.org" << false;
        QTest::newRow("no dot after the at sign") << "ann@example" << false;
        QTest::newRow("digits at the end") << "ann@example.12" << false;
        QTest::newRow("plus before the at sign") << "a+b@example.org" << true;
        QTest::newRow("plus just before the at sign") << "ab+@example.org" << false;
        QTest::newRow("underscore after the at sign") << "a@ex_ample.org" << false;
        QTest::newRow("cyrillic") << "аня@пример.рф" << false;
        QTest::newRow("empty") << "" << false;
    }
    void emailRule() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(AddData::isEmail(text), valid);
    }

    // The first three columns are the record, the last three what the page should show.
    // `shownEmail` does not tell whether the field is locked, as a refused address is shown but
    // stays open.
    void lockedFromRecord_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QJsonValue>("sex");
        QTest::addColumn<QString>("bd");
        QTest::addColumn<QString>("shownEmail");
        QTest::addColumn<int>("sexIndex"); // 0: open
        QTest::addColumn<QString>("date"); // "day.month.year"; empty: open
        QTest::newRow("lacks only the e-mail") << "" << QJsonValue(2) << "1990-04-07"
                                               << "" << 2 << "7.4.1990";
        QTest::newRow("lacks only the sex") << "ann@example.org" << QJsonValue(0) << "1990-04-07"
                                            << "ann@example.org" << 0 << "7.4.1990";
        // The sex may arrive as a JSON string; "1" must choose and lock the same entry as the
        // number 1.
        QTest::newRow("sex as text") << "ann@example.org" << QJsonValue("1") << "0000-00-00"
                                     << "ann@example.org" << 1 << "";
        QTest::newRow("lacks everything") << "" << QJsonValue(0) << "0000-00-00"
                                          << "" << 0 << "";
        // What the form could not send as it stands is left to the member.
        QTest::newRow("an e-mail the rule refuses")
            << "Ann@Example.ORG" << QJsonValue(2) << "0000-00-00"
            << "Ann@Example.ORG" << 2 << "";
        QTest::newRow("a sex of no choice") << "" << QJsonValue(7) << "0000-00-00"
                                            << "" << 0 << "";
        QTest::newRow("a date that is none") << "" << QJsonValue(1) << "1990-13-40"
                                             << "" << 1 << "";
        // 1901 lies outside the 81 years on offer, yet it is a real date: the selector must show
        // and lock it all the same.
        QTest::newRow("a year before the offered ones") << "" << QJsonValue(1) << "1901-01-02"
                                                        << "" << 1 << "2.1.1901";
    }
    void lockedFromRecord() {
        QFETCH(QString, email);
        QFETCH(QJsonValue, sex);
        QFETCH(QString, bd);
        QFETCH(QString, shownEmail);
        QFETCH(int, sexIndex);
        QFETCH(QString, date);
        open(email, sex, bd);
        AddData* p = page();
        ArtPart* art = p->drawing();
        const bool emailLocked = !shownEmail.isEmpty() && AddData::isEmail(shownEmail);
        QCOMPARE(p->emailInput()->text(), shownEmail);
        QCOMPARE(p->isEmailLocked(), emailLocked);
        QCOMPARE(art->part("block_email")->opacity(), emailLocked ? 0.7 : 1.0);
        // Besides looking dimmed, a locked field must refuse the cursor and typing; an open one
        // must accept them.
        QCOMPARE(p->emailInput()->textBox()->textInteractionFlags() == Qt::NoTextInteraction,
                 emailLocked);
        QCOMPARE(p->sexSelector()->index(), sexIndex);
        QCOMPARE(p->sexSelector()->isDisabled(), sexIndex > 0);
        QCOMPARE(art->part("block_pol")->opacity(), sexIndex > 0 ? 0.7 : 1.0);
        const bool dateLocked = !date.isEmpty();
        QCOMPARE(art->part("block_bd")->opacity(), dateLocked ? 0.7 : 1.0);
        // The three date selectors lock together, never one by one.
        for (Selector* s : {p->daySelector(), p->monthSelector(), p->yearSelector()})
            QCOMPARE(s->isDisabled(), dateLocked);
        if (dateLocked) {
            // Days and months are shown without a leading zero: "1990-04-07" gives 7, 4 and 1990.
            const QStringList dmy = date.split('.');
            QCOMPARE(p->daySelector()->value(), dmy.at(0));
            QCOMPARE(p->monthSelector()->value(), dmy.at(1));
            QCOMPARE(p->yearSelector()->value(), dmy.at(2));
        } else {
            QCOMPARE(p->daySelector()->index(), 0);
        }
        // A locked selector's arrows take no taps.
        if (sexIndex > 0) {
            // On an open selector this arrow moves to the next entry, as oneRequestAtATime()
            // relies on, so an unchanged index shows that the tap was ignored.
            ArtPart* right = p->sexSelector()->drawing()->part("btnRight");
            viewTap(_main->view(), sceneRectOf(right).center());
            QCOMPARE(p->sexSelector()->index(), sexIndex);
        }
    }

    void selectors() {
        open("", 0, "0000-00-00");
        const int year = QDate::currentDate().year();
        const QStringList years = page()->yearSelector()->values();
        // Both ends count: from 80 years ago to this year makes 81. In 2025 that would be 1945 to
        // 2025.
        QCOMPARE(years.size(), 81);
        QCOMPARE(years.first(), QString::number(year - 80));
        QCOMPARE(years.last(), QString::number(year));
        QCOMPARE(page()->daySelector()->values().size(), 31);
        QCOMPARE(page()->monthSelector()->values().size(), 12);
        // The first reply passed through withWordIds(), so labels are compared as word ids and do
        // not depend on a language's wording.
        QCOMPARE(page()->sexSelector()->values(), (QStringList{"w399", "w400"}));
        QCOMPARE(page()->drawing()->text("txt")->toPlainText(), QStringLiteral("w204"));
        QCOMPARE(page()->drawing()->text("btn/txt")->toPlainText(), QStringLiteral("w54"));
        QVERIFY(!page()->progress()->isVisible());
    }

    // The checks in order: the first that fails pulses, nothing is sent.
    void checks_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("sex");
        QTest::addColumn<QList<int>>("date"); // day, month, year index
        QTest::addColumn<QString>("pulses");  // "email", "sex", "date" or "" (sent)
        // Selector indexes count from 1, with 0 for no choice: this is day 5, March and the tenth
        // year on offer.
        const QList<int> full{5, 3, 10};
        // Everything is missing here, and only the e-mail may pulse: this row proves that the
        // checks stop at the first failure.
        QTest::newRow("no e-mail") << "" << 0 << QList<int>{} << "email";
        QTest::newRow("only blanks") << "   " << 1 << full << "email";
        QTest::newRow("capital after the at sign") << "a@B.org" << 1 << full << "email";
        QTest::newRow("one letter at the end") << "a@b.c" << 1 << full << "email";
        QTest::newRow("no sex") << "a@b.org" << 0 << full << "sex";
        QTest::newRow("day but no month") << "a@b.org" << 2 << QList<int>{5, 0, 10} << "date";
        QTest::newRow("no year") << "a@b.org" << 2 << QList<int>{5, 3, 0} << "date";
        // The blanks around the address are typed on purpose; the request must carry it without
        // them.
        QTest::newRow("all given") << " a@b.org " << 2 << full << "";
    }
    void checks() {
        QFETCH(QString, email);
        QFETCH(int, sex);
        QFETCH(QList<int>, date);
        QFETCH(QString, pulses);
        open("", 0, "0000-00-00");
        AddData* p = page();
        if (!email.isEmpty())
            typeEmail(email);
        p->sexSelector()->setIndex(sex);
        const QList<Selector*> dates{p->daySelector(), p->monthSelector(), p->yearSelector()};
        // An empty list leaves all three selectors without a choice.
        for (int i = 0; i < date.size(); ++i)
            dates.at(i)->setIndex(date.at(i));
        tapSend();
        auto selectorRed = [](Selector* s) { return redness(s->drawing()->part("txt_bg")); };
        // Read right after the tap, before the clock moves, so the pulse is still at full
        // strength.
        QCOMPARE(redness(p->emailField()), pulses == "email" ? 1.0 : 0.0);
        QCOMPARE(selectorRed(p->sexSelector()), pulses == "sex" ? 1.0 : 0.0);
        // The date fails as a whole: with only the month missing, the day and year selectors turn
        // red too.
        for (Selector* s : dates)
            QCOMPARE(selectorRed(s), pulses == "date" ? 1.0 : 0.0);
        // The red fades away within a second.
        Clock::advance(1000);
        QCOMPARE(redness(p->emailField()), 0.0);
        QCOMPARE(selectorRed(p->sexSelector()), 0.0);
        // A failed check must leave nothing waiting in the queue or under way, and the member
        // stays on the page. The rest of the test is for the row that sends.
        if (!pulses.isEmpty()) {
            QCOMPARE(Api::instance()->queueLength(), 0);
            QVERIFY(!Api::instance()->inFlight());
            QCOMPARE(_main->pages()->currentPage(), p);
            return;
        }
        // The loader shows as soon as the tap is accepted, before the queue has been pumped.
        QVERIFY(p->progress()->isVisible());
        QVERIFY(pumpQueue([&] { return sent().size() == 1; }));
        const FakeService::Request r = sent().first();
        QCOMPARE(r.value("email"), QStringLiteral("a@b.org"));
        QCOMPARE(r.value("pol"), QStringLiteral("2"));
        // Index 10 is the tenth year, nine after the first: in 2025, 1945 + 9 gives 1954 and the
        // date "1954-03-05", padded to two digits.
        const int year = QDate::currentDate().year() - 80 + 9;
        QCOMPARE(r.value("bd"), QStringLiteral("%1-03-05").arg(year));
        // Whatever the answer, the feed; the user record keeps what it had.
        QTRY_COMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        // The service refused the data, so the address typed must not have found its way into the
        // local record.
        QCOMPARE(AppInfo::user().value("email").toString(), QString());
    }

    // The pulse shows red on the white field, on screen.
    void pulseIsRedOnScreen() {
        open("", 0, "0000-00-00");
        const QRectF field = sceneRectOf(page()->emailField());
        // Near the left edge at half height; the field is empty, so no text covers the point.
        const QPoint inside = (field.topLeft() + QPointF(20, field.height() / 2)).toPoint();
        auto pixel = [&] {
            QImage shot(_main->view()->size(), QImage::Format_RGB32);
            QPainter painter(&shot);
            // Source and target rectangles are equal, so one scene unit is one pixel and a scene
            // position can be used directly as an image position.
            _main->scene()->render(&painter, QRectF(shot.rect()), QRectF(shot.rect()));
            painter.end();
            return QColor(shot.pixel(inside));
        };
        QCOMPARE(pixel(), QColor(Qt::white));
        tapSend();
        const QColor red = pixel();
        // Limits instead of exact red leave room for slight differences in how the tint is
        // blended.
        QVERIFY2(red.red() > 200 && red.green() < 40 && red.blue() < 40, qPrintable(red.name()));
        Clock::advance(1000);
        QCOMPARE(pixel(), QColor(Qt::white));
    }

    // One tap, one request: taps while it is under way send nothing more.
    void oneRequestAtATime() {
        // The e-mail and date are locked by the record, so the sex is the only thing left to
        // choose before sending.
        open("ann@example.org", 0, "1980-02-03");
        // The sex chosen with the selector's right arrow, as a member does.
        ArtPart* right = page()->sexSelector()->drawing()->part("btnRight");
        viewTap(_main->view(), sceneRectOf(right).center());
        QCOMPARE(page()->sexSelector()->index(), 1);
        // The second tap comes before the queue is pumped, while the first request is still
        // waiting.
        tapSend();
        tapSend();
        QVERIFY(pumpQueue([&] { return !sent().isEmpty(); }));
        QTRY_COMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        // Counted once the feed has opened, so that the whole exchange is covered and not just its
        // first request.
        QCOMPARE(sent().size(), 1);
        // Locked values are sent along with the chosen one, the date in the form the record had.
        QCOMPARE(sent().first().value("bd"), QStringLiteral("1980-02-03"));
        QCOMPARE(sent().first().value("pol"), QStringLiteral("1"));
    }

    void layout_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("portrait") << QSize(360, 640);
        QTest::newRow("landscape") << QSize(640, 360);
    }
    // Opens the page in each orientation and compares scene positions, with half a pixel of
    // tolerance for scaling.
    void layout() {
        QFETCH(QSize, window);
        open("", 0, "0000-00-00", window);
        AddData* p = page();
        const bool portrait = window.width() < window.height();
        const double w = window.width();
        const QRectF sex = sceneRectOf(p->sexSelector());
        const QRectF d = sceneRectOf(p->daySelector());
        const QRectF m = sceneRectOf(p->monthSelector());
        const QRectF y = sceneRectOf(p->yearSelector());
        // The side margin is 30 units of the drawing, scaled to the window like the rest of the
        // page.
        const double margin = 30 * DeviceInfo::scaleFactor;
        if (portrait) {
            // Upright, the sex selector ends at the right margin, and day, month and year are
            // centred one below the other.
            QVERIFY(qAbs(sex.right() - (w - margin)) < 0.5);
            for (const QRectF& r : {d, m, y})
                QVERIFY(qAbs(r.center().x() - w / 2) < 0.5);
            QVERIFY(d.bottom() < m.top() && m.bottom() < y.top());
        } else {
            // Lying, the sex selector is centred, and the date selectors share one row: day at the
            // left margin, month in the middle, year at the right margin.
            QVERIFY(qAbs(sex.center().x() - w / 2) < 0.5);
            QVERIFY(qAbs(d.left() - margin) < 0.5);
            QVERIFY(qAbs(m.center().x() - w / 2) < 0.5);
            QVERIFY(qAbs(y.right() - (w - margin)) < 0.5);
            QCOMPARE(d.top(), m.top());
            QVERIFY(d.right() < m.left() && m.right() < y.left());
        }
        // The separating line of each block runs from margin to margin in both orientations.
        for (const char* block : {"block_email", "block_pol", "block_bd"}) {
            const QRectF line = sceneRectOf(p->drawing()->part(QString(block) + "/line"));
            QVERIFY(qAbs(line.left() - margin) < 0.5 && qAbs(line.right() - (w - margin)) < 0.5);
        }
        const QRectF line = sceneRectOf(p->drawing()->part("block_bd/line"));
        const QRectF btn = sceneRectOf(p->drawing()->part("btn"));
        QVERIFY(qAbs(btn.center().x() - w / 2) < 0.5);
        // The button keeps two safe zones of distance from the last line, and must still end
        // inside the window, which is tightest at a height of 360.
        QVERIFY(qAbs(btn.top() - line.bottom() - 2 * AppInfo::SAFE_ZONE * DeviceInfo::scaleFactor) <
                0.5);
        QVERIFY(btn.bottom() <= window.height());
        // Pictures are saved only when the variable names a folder; each orientation gets its own
        // file, so the rows do not overwrite each other.
        const QString dir = qEnvironmentVariable("VOPRAMO_SHOTS");
        if (!dir.isEmpty())
            _main->view()->grab().save(dir + "/account-adddata-" +
                                       (portrait ? "portrait" : "landscape") + ".png");
    }
};

// The test class is declared in this source file, so the moc output has to be included after it
// for its slots to be found and linked.
QTEST_MAIN(TestAddData)
#include "tst_adddata.moc"
