/*
 * Taps and keys go to the window of a signed-in client, and the tests read back the bar's text,
 * its geometry and the presses it raises. A new client is started on the question page before
 * every test row and stopped after it. Presses are watched in two places: the harness page
 * collects sends, while a listener on the stage collects what opens and closes the image chooser.
 * The keyboard simulation, clock and storage roots are shared by the whole process, so they are
 * set or reset around the tests.
 */
#include "QuestionHarness.h"
#include "SignedInClient.h"
#include "TestInput.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/ImgChooserCallback.h"
#include "images/ImgChooser.h"
#include "platform/SoftKeyboard.h"
#include "platform/StorageRoots.h"
#include "question/AnswerInput.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/SmilePage.h"
#include "ui/SmileRegistry.h"
#include "ui/TextArea.h"
#include "ui/TextBox.h"
#include "ui/TintEffect.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The answer bar on a signed-in client's question page (a harness that places it as the
// page does), driven through the window: typing, growing, sending, photos, smiles, a closed
// question and the soft keyboard.
class TestAnswerInput : public QObject {
    Q_OBJECT

    SignedInClient _client;
    // Borrowed from _client: set in start() and valid until cleanup() stops the client.
    Main* _main = nullptr;
    // The whole data map is kept, because the chooser's callback travels in its "func" entry.
    QList<QVariantMap> _stagePresses; // PRESS_BTN reaching the stage
    // A member, so that the directory exists until the test object is destroyed, which also
    // removes it from disk.
    QTemporaryDir _storage;

    // A failed QVERIFY in a helper returns from that helper only, and its caller carries on. This
    // is harmless here because start() is the last call in init(), and Qt Test skips the test
    // function once init() has failed.
    void start(const QSize& window = QSize(360, 640)) {
        QVERIFY(_client.start(window, SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        AppInfo::stage()->addEventListener(
            AppEvent::PRESS_BTN, _main, [this](const AppEvent& e) { _stagePresses << e.data(); });
        // Keys and focus need an active window; without the wait below, the first hasFocus()
        // checks could run too early.
        _main->view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_main->view()));
        go(Const::PAGE_QUESTION, {{"id", 7}});
        QVERIFY(page());
        QCOMPARE(_main->pages()->currentPage(), page());
    }
    // deleteLater() waits for the event loop, which a running test does not return to. Flushing
    // the deferred deletes here destroys whatever the page change released before the next check
    // looks at it.
    void go(const QString& name, const QVariantMap& params = {}) {
        QVariantMap data = params;
        data.insert("page", name);
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, data));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Looked up on every call, never stored, because a page change can put another harness in its
    // place. bar() gives null without a page, but part() and the helpers built on it need one.
    QuestionHarness* page() const { return QuestionHarness::last(); }
    AnswerInput* bar() const { return page() ? page()->bar() : nullptr; }
    ArtPart* part(const QString& path) const { return bar()->drawing()->part(path); }
    QGraphicsView* view() const { return _main->view(); }
    // The children's rectangle is joined in because an item that only groups others can have an
    // empty rectangle of its own, and the tap would then miss what is drawn.
    static QPointF centreOf(QGraphicsItem* item) {
        const QRectF r = item->boundingRect() | item->childrenBoundingRect();
        return item->mapToScene(r).boundingRect().center();
    }
    void tap(const QString& path) { viewTap(view(), centreOf(part(path))); }
    // Types `text` into the box the way a member does: a tap into it, then the keys, with
    // Return for each line break.
    void type(const QString& text) {
        // The tap gives the box the focus, without which the keys would go elsewhere.
        tap("txt_bg");
        // split() keeps empty parts, so blank lines survive: "a\n\nb" becomes three parts and
        // therefore two Returns.
        const QStringList lines = text.split('\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(view(), Qt::Key_Return);
            QTest::keyClicks(view(), lines.at(i));
        }
    }
    // Where the bar's bottom stands on the screen, in scene points.
    double barBottom() const { return bar()->scenePos().y() + bar()->height(); }
    // Measured in the drawing's own units, before scaling to the screen. It can be compared with
    // INPUT_HEIGHT but not with barBottom(), which is in scene points.
    double boxHeight() const { return part("txt_bg")->height(); }
    double lineHeight() const { return bar()->textArea()->linesHeight(1); }
    static QString lines(int n) {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << QString("line %1").arg(i + 1);
        return l.join('\n');
    }
    // Opens the image chooser from the photo button and confirms a choice as its OK does:
    // the callback the bar handed over gets the choice, and the chooser goes.
    void choose(const QString& key, const QVariantList& ids) {
        // Read before the tap, as the callback below may replace the bar's key and the check needs
        // the one handed over.
        const QString handedKey = bar()->key();
        tap("btn_img");
        QVERIFY(_main->imgChooserShown());
        QCOMPARE(_main->imgChooser()->key(), handedKey);
        // The callback is taken from the recorded press. It has to be checked before the call,
        // since lastChooserFunc() returns an empty one when no chooser was opened.
        ImgChooserCallback func = lastChooserFunc();
        QVERIFY(func);
        func({{"key", key}, {"id", ids}});
        // This press only closes the chooser; the choice itself has already gone through the
        // callback.
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::PRESS_BTN, {{"btn", Const::BTN_IMG_SELECT}}));
        QVERIFY(!_main->imgChooserShown());
    }
    // Searched from the newest press backwards, because a test can open the chooser twice. On the
    // second opening the list holds chooser, select, chooser, and index 2 is the one wanted.
    ImgChooserCallback lastChooserFunc() const {
        for (int i = _stagePresses.size() - 1; i >= 0; --i) {
            if (_stagePresses.at(i).value("btn") == Const::BTN_IMG_CHOOSER)
                return _stagePresses.at(i).value("func").value<ImgChooserCallback>();
        }
        return {};
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
        // Has to come before the first start(), which opens the question page and expects a
        // harness there.
        QuestionHarness::registerAsQuestionPage();
        // The chooser looks at a device without pictures, never at this machine's.
        QVERIFY(_storage.isValid());
        StorageRoots::setOverride({_storage.path()});
        StorageRoots::setUserDirectory(_storage.path());
    }
    void cleanupTestCase() {
        StorageRoots::setOverride({});
        StorageRoots::setUserDirectory({});
    }
    void init() {
        // The keyboard is one shared instance, and a test may end with it still shown, as
        // showKeyboardForAComment() does. Resetting it on both sides keeps one row's keyboard from
        // lifting the bar in the next.
        SoftKeyboard::instance()->endSimulation();
        // Cleared before start(), so that the list holds presses of the new client only.
        _stagePresses.clear();
        start();
    }
    void cleanup() {
        SoftKeyboard::instance()->endSimulation();
        _client.stop();
        _main = nullptr;
    }

    void opensEmptyAtTheBottom() {
        QCOMPARE(bar()->text(), QString());
        // start() loads the client with word ids, so labels read as "w" and a number, and the
        // check does not depend on any wording.
        QCOMPARE(bar()->drawing()->text("btn/txt")->toPlainText(), QStringLiteral("w321"));
        QCOMPARE(part("btn_img")->currentFrame(), 1);
        QCOMPARE(barBottom(), DeviceInfo::screenHeight);
        // Scaled to the screen: the band spans its width.
        QCOMPARE(part("bg")->mapRectToScene(part("bg")->contentRect()).width(),
                 DeviceInfo::screenWidth);
        QCOMPARE(boxHeight(), AnswerInput::INPUT_HEIGHT);
    }

    // The text itself is never cut: five lines are all kept, but the box stops growing at four and
    // scrolls.
    void growsWithItsLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("laidOut"); // lines the box is as high as
        QTest::newRow("one") << lines(1) << 1;
        QTest::newRow("two") << lines(2) << 2;
        QTest::newRow("three") << lines(3) << 3;
        QTest::newRow("four") << lines(4) << 4;
        QTest::newRow("five stays at four") << lines(5) << 4;
        QTest::newRow("seven stays at four") << lines(7) << 4;
        // Wrapped lines count as lines.
        QTest::newRow("one long paragraph") << QString("word ").repeated(40).trimmed() << 4;
    }
    void growsWithItsLines() {
        QFETCH(QString, text);
        QFETCH(int, laidOut);
        // The height of one line is asked from the text area, so the expected sizes follow the
        // font in use.
        const double one = lineHeight();
        type(text);
        QCOMPARE(bar()->text(), text);
        QCOMPARE(boxHeight(), qMax(laidOut * one + 50, AnswerInput::INPUT_HEIGHT));
        // It grows upwards: the bottom stays at the screen's bottom.
        QCOMPARE(barBottom(), DeviceInfo::screenHeight);
        // All of the text shows while it fits; past that the caret's line stays in view.
        TextArea* area = bar()->textArea();
        // Half a unit is allowed for rounding. Up to four lines the window must hold them all,
        // beyond that it must hold four.
        QVERIFY(area->window().height() >= qMin(area->lineCount(), 4) * one - 0.5);
        const QRectF caret = area->caretRect();
        QVERIFY(area->isCaretShown());
        // The caret's rectangle is relative to the visible window, so staying between 0 and the
        // window's height means it can be seen.
        QVERIFY(caret.top() >= -0.5 && caret.bottom() <= area->window().height() + 0.5);
        // Scrolling has to start with the fifth line and not before.
        QCOMPARE(area->scrollY() > 0, area->lineCount() > 4);
        // Scrolled, it shows four whole lines: none cut at the top.
        if (area->lineCount() > 4) {
            QCOMPARE(area->window().height(), 4 * one);
            // The remainder is zero when the top edge falls between two lines. The small addition
            // guards against rounding just below a multiple: with lines of 40, a scrollY of
            // 119.9999999 would leave almost 40, but with 1e-6 added it leaves about 0.0000009.
            QCOMPARE(std::fmod(area->scrollY() + 1e-6, one) < 1e-3, true);
        }
    }

    void tapOnTheBoxMarginFocusesTheText() {
        // Just inside the box's bottom left corner, below the text's window.
        auto margin = [this]() {
            ArtPart* box = part("txt_bg");
            // Worked out at each call, because the box has grown between the two taps and its
            // bottom edge has moved.
            return box->mapToScene(QPointF(6, boxHeight() - 4));
        };
        viewTap(view(), margin());
        QVERIFY(bar()->textBox()->hasFocus());
        type(lines(4));
        // A tap on the page takes the focus away; the grown box's margin gives it back.
        viewTap(view(), {100, 200});
        QVERIFY(!bar()->textBox()->hasFocus());
        viewTap(view(), margin());
        QVERIFY(bar()->textBox()->hasFocus());
        QTest::keyClicks(view(), "!");
        // The "!" arriving at the very end shows that the tap in the margin leaves the caret
        // behind the last character.
        QCOMPARE(bar()->text(), lines(4) + "!");
    }

    void shrinksAsLinesGo() {
        type(lines(2));
        const double two = bar()->height();
        // Created after the first two lines are typed, so their growth is not counted.
        QSignalSpy changed(bar(), &AnswerInput::heightChanged);
        QTest::keyClick(view(), Qt::Key_Return);
        QTest::keyClicks(view(), "three");
        QTest::keyClick(view(), Qt::Key_Return);
        QTest::keyClicks(view(), "four");
        QVERIFY(bar()->height() > two);
        // One signal for each Return that adds a line, the third and the fourth. Letters that stay
        // on their line change no height and must raise none.
        QCOMPARE(changed.count(), 2);
        // Back to two lines: as high as two lines were.
        for (int i = 0; i < QString("three\nfour").size() + 1; ++i)
            QTest::keyClick(view(), Qt::Key_Backspace);
        // Eleven backspaces were sent: ten for "three\nfour" and one for the break in front of it.
        QCOMPARE(bar()->text(), lines(2));
        QCOMPARE(bar()->height(), two);
        QCOMPARE(barBottom(), DeviceInfo::screenHeight);
        // And a send leaves it as low as an empty bar.
        tap("btn");
        QCOMPARE(boxHeight(), AnswerInput::INPUT_HEIGHT);
        QCOMPARE(barBottom(), DeviceInfo::screenHeight);
    }

    // Blanks only decide whether there is anything to send. "  my answer  " goes out with its
    // blanks intact, while a text of nothing but blanks and breaks is refused.
    void sendsAsTypedOrNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("sent");
        QTest::newRow("a word") << "answer" << true;
        QTest::newRow("blanks kept") << "  my answer  " << true;
        QTest::newRow("line breaks kept") << "first\nsecond" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("only blanks") << "    " << false;
        QTest::newRow("blanks and line breaks") << "  \n \n  " << false;
    }
    void sendsAsTypedOrNothing() {
        QFETCH(QString, text);
        QFETCH(bool, sent);
        // type("") would still tap the box, so the empty row skips it and tries the bar just as it
        // opened.
        if (!text.isEmpty())
            type(text);
        tap("btn");
        QCOMPARE(page()->presses().size(), sent ? 1 : 0);
        if (sent) {
            const QVariantMap press = page()->presses().first();
            QCOMPARE(press.value("btn").toString(), Const::BTN_NEW_ANSWER);
            QCOMPARE(press.value("text").toString(), text);
            QCOMPARE(press.value("img").toList(), QVariantList());
            QCOMPARE(bar()->text(), QString());
        } else {
            // Refused text stays for the member to mend.
            QCOMPARE(bar()->text(), text);
        }
        // Sends go to the page only, never to the shell.
        for (const QVariantMap& p : qAsConst(_stagePresses))
            QVERIFY(p.value("btn") != Const::BTN_NEW_ANSWER);
    }

    // Frame 1 is the button without photos and frame 2 the button with some. The label gives their
    // number and stays empty for none.
    void photoButtonShowsTheChoice_data() {
        QTest::addColumn<QVariantList>("ids");
        QTest::addColumn<int>("frame");
        QTest::addColumn<QString>("label");
        QTest::newRow("none") << QVariantList{} << 1 << "";
        QTest::newRow("one") << QVariantList{41} << 2 << "1";
        // Ids may be numbers or strings, and the bar has to hand back the list as it got it.
        QTest::newRow("three") << QVariantList{41, "42", 43} << 2 << "3";
    }
    void photoButtonShowsTheChoice() {
        QFETCH(QVariantList, ids);
        QFETCH(int, frame);
        QFETCH(QString, label);
        choose("choice-1", ids);
        QCOMPARE(_stagePresses.first().value("btn").toString(), Const::BTN_IMG_CHOOSER);
        // The bar has no earlier choice yet, so the chooser is opened with an empty key.
        QCOMPARE(_stagePresses.first().value("key").toString(), QString());
        QCOMPARE(part("btn_img")->currentFrame(), frame);
        QCOMPARE(bar()->drawing()->text("btn_img/txt")->toPlainText(), label);
        QCOMPARE(bar()->photoIds(), ids);
        // The next opening hands the chooser its key back.
        choose("choice-2", {});
        // choose() has itself checked that the chooser was given "choice-1" this time. An empty
        // list returns the button to frame 1 even though it comes with a new key.
        QCOMPARE(part("btn_img")->currentFrame(), 1);
        QCOMPARE(_main->pages()->currentPage(), page());
    }

    void sendCarriesThePhotosAndResets() {
        choose("k", {7, 8});
        type("look at these");
        tap("btn");
        QCOMPARE(page()->presses().size(), 1);
        QCOMPARE(page()->presses().first().value("img").toList(), (QVariantList{7, 8}));
        QCOMPARE(bar()->text(), QString());
        QCOMPARE(bar()->photoIds(), QVariantList());
        QCOMPARE(part("btn_img")->currentFrame(), 1);
        QCOMPARE(bar()->drawing()->text("btn_img/txt")->toPlainText(), QString());
        // The key goes together with the photos; otherwise the next opening would hand the chooser
        // the choice that was already sent.
        QCOMPARE(bar()->key(), QString());
        // A second send carries no photos.
        type("and more");
        tap("btn");
        QCOMPARE(page()->presses().last().value("img").toList(), QVariantList());
    }

    void chooserAnsweringLateIsHarmless() {
        tap("btn_img");
        // Held in a local variable, so the callback is still there to call after the page that
        // gave it out has been left.
        ImgChooserCallback func = lastChooserFunc();
        // Closes the chooser without calling back, which leaves the answer outstanding.
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::PRESS_BTN, {{"btn", Const::BTN_IMG_SELECT}}));
        go(Const::PAGE_MAIN);
        go(Const::PAGE_QUESTION, {{"id", 8}});
        QVERIFY(page());
        // The call must neither touch a bar that may be gone nor land in the one now showing.
        func({{"key", "late"}, {"id", QVariantList{1}}});
        // The new page's bar never asked: it has nothing.
        QCOMPARE(bar()->key(), QString());
    }

    void draftComesBack() {
        choose("k9", {3});
        type("my answer");
        tap("btn");
        // Copied before the draft is restored, since it supplies the text and photos put back
        // below. The key is passed separately.
        const QVariantMap posted = page()->presses().first();
        // The post failed: the page puts it back.
        bar()->setDraft(posted.value("text").toString(), "k9", posted.value("img").toList());
        QCOMPARE(bar()->text(), QStringLiteral("my answer"));
        QCOMPARE(part("btn_img")->currentFrame(), 2);
        // The member carries on typing where the draft ends.
        tap("txt_bg");
        QTest::keyClicks(view(), "!");
        tap("btn");
        QCOMPARE(page()->presses().size(), 2);
        QCOMPARE(page()->presses().last().value("text").toString(), QStringLiteral("my answer!"));
        QCOMPARE(page()->presses().last().value("img").toList(), QVariantList{3});
    }

    void draftPutBackAtOnceStays() {
        // A page that refuses the post on the spot puts it back while it hears of it.
        bar()->addEventListener(AppEvent::PRESS_BTN, page(), [this](const AppEvent& e) {
            // This runs inside the send, while the press is still being delivered. The bar
            // therefore has to empty itself before it raises the press: clearing afterwards would
            // wipe out the draft set here.
            bar()->setDraft(e.data().value("text").toString(), "k", e.data().value("img").toList());
        });
        type("refused");
        tap("btn");
        QCOMPARE(bar()->text(), QStringLiteral("refused"));
        QCOMPARE(bar()->key(), QStringLiteral("k"));
    }

    void closedQuestionCannotSend() {
        type("draft");
        // Closing replaces the member's unsent draft with the notice checked below.
        bar()->closedQuestion();
        QVERIFY(bar()->isClosed());
        QCOMPARE(bar()->text(), QStringLiteral("w75"));
        QVERIFY(!part("btn_smile")->isVisible());
        auto* grey = qobject_cast<TintEffect*>(part("btn")->graphicsEffect());
        QVERIFY(grey);
        // The send button stays in place under a full-strength tint, so the tap that follows still
        // lands on it and must raise no press.
        QCOMPARE(grey->strength(), 1.0);
        tap("btn");
        QVERIFY(page()->presses().isEmpty());
        // Read-only: no caret, and typing changes nothing.
        tap("txt_bg");
        QTest::keyClicks(view(), "more");
        QCOMPARE(bar()->text(), QStringLiteral("w75"));
        QVERIFY(!bar()->textArea()->isCaretShown());
        // A post that fails after the question was closed may still try to restore its text, which
        // must not overwrite the notice.
        bar()->setDraft("put back");
        QCOMPARE(bar()->text(), QStringLiteral("w75"));
        // The photo button is left as it was.
        QVERIFY(part("btn_img")->isVisible());
        // The chooser still opens and its choice is still shown, even though nothing can be sent.
        choose("k", {4});
        QCOMPARE(part("btn_img")->currentFrame(), 2);
    }

    // The bar stands on the keyboard when there is room: with the keyboard's top at 400, its
    // bottom is at 400. With the top at 120, a taller bar would start above the screen, so it is
    // held at y 0. It stays at the screen's bottom in landscape, with a hidden keyboard or when
    // the keyboard's rectangle is empty.
    void followsTheKeyboard_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QRectF>("keyboard");
        QTest::addColumn<QString>("where"); // "above", "top" or "bottom"
        QTest::newRow("portrait") << QSize(360, 640) << true << QRectF(0, 400, 360, 240) << "above";
        QTest::newRow("reported at the top")
            << QSize(360, 640) << true << QRectF(0, 0, 360, 640) << "top";
        QTest::newRow("taller than the room above it")
            << QSize(360, 640) << true << QRectF(0, 120, 360, 520) << "top";
        QTest::newRow("place unknown") << QSize(360, 640) << true << QRectF() << "bottom";
        QTest::newRow("landscape")
            << QSize(640, 360) << true << QRectF(0, 200, 640, 160) << "bottom";
        QTest::newRow("hidden") << QSize(360, 640) << false << QRectF(0, 400, 360, 240) << "bottom";
    }
    void followsTheKeyboard() {
        QFETCH(QSize, window);
        QFETCH(bool, visible);
        QFETCH(QRectF, keyboard);
        QFETCH(QString, where);
        // start() opens every row in portrait, so only the landscape row resizes. The resize
        // arrives through events, and typing has to wait until DeviceInfo has the new width.
        if (window != view()->size()) {
            view()->resize(window);
            QTRY_COMPARE(DeviceInfo::screenWidth, double(window.width()));
        }
        type("hello");
        SoftKeyboard::instance()->simulate(visible, keyboard);
        if (where == "above")
            QCOMPARE(barBottom(), keyboard.top());
        else if (where == "top")
            QCOMPARE(bar()->y(), 0.0);
        else
            QCOMPARE(barBottom(), DeviceInfo::screenHeight);
        // Growing keeps the bottom where it was.
        const double bottom = barBottom();
        QTest::keyClick(view(), Qt::Key_Return);
        QTest::keyClicks(view(), "second line");
        // A bar held at the top has no room to grow upwards, so its bottom is allowed to move.
        if (where != "top")
            QCOMPARE(barBottom(), bottom);
        // The keyboard goes: back to the bottom.
        SoftKeyboard::instance()->simulate(false);
        QCOMPARE(barBottom(), DeviceInfo::screenHeight);
    }

    void showKeyboardForAComment() {
        // The keyboard is hidden but its place is already set, so showKeyboard() alone has to
        // bring it up and lift the bar to 380.
        SoftKeyboard::instance()->simulate(false, QRectF(0, 380, 360, 260));
        QVERIFY(!bar()->textBox()->hasFocus());
        bar()->showKeyboard();
        QVERIFY(SoftKeyboard::instance()->isVisible());
        QVERIFY(bar()->textBox()->hasFocus());
        QVERIFY(bar()->textArea()->isCaretShown());
        QCOMPARE(barBottom(), 380.0);
        // No tap comes before these keys: the focus given by showKeyboard() has to be enough.
        QTest::keyClicks(view(), "comment");
        QCOMPARE(bar()->text(), QStringLiteral("comment"));
    }

    void smileFromThePicker() {
        // Symbols and pictures are matched by position, so both lists need the same length and
        // order: ":(" goes with the second picture.
        AppInfo::setAllSmile(QJsonArray{QJsonObject{{"symbol", ":)"}, {"path", "a.png"}},
                                        QJsonObject{{"symbol", ":("}, {"path", "b.png"}}});
        QPixmap happy(20, 20), sad(20, 20);
        happy.fill(Qt::yellow);
        sad.fill(Qt::blue);
        SmileRegistry::setPictures({happy, sad});
        type("hi");
        tap("btn_smile");
        SmilePage* picker = _main->smilePicker();
        QVERIFY(picker);
        // The picker writes straight into the box it was given, so it has to be this bar's.
        QCOMPARE(picker->tf(), bar()->textBox());
        QCOMPARE(picker->smiles().size(), 2);
        viewTap(view(), centreOf(picker->smiles().at(1)));
        // The picker is removed by a deferred delete, which has to be flushed before the check
        // that it has gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!_main->smilePicker());
        // The symbol is set off by a blank on each side: "hi" becomes "hi :( ", and the next word
        // can follow directly.
        QCOMPARE(bar()->text(), QStringLiteral("hi :( "));
        // The caret is behind the smile: typing goes on after it.
        QCoreApplication::processEvents();
        QTest::keyClicks(view(), "ok");
        QCOMPARE(bar()->text(), QStringLiteral("hi :( ok"));
        // The back key closes the picker only.
        tap("btn_smile");
        QVERIFY(_main->smilePicker());
        // Escape plays the part of the device's back key. The picker must use it up, or the page
        // behind would be left as well.
        QTest::keyClick(view(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!_main->smilePicker());
        QCOMPARE(_main->pages()->currentPage(), page());
        QCOMPARE(bar()->text(), QStringLiteral("hi :( ok"));
    }

    void heightPerOrientation_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("portrait") << QSize(360, 640);
        QTest::newRow("landscape") << QSize(640, 360);
    }
    void heightPerOrientation() {
        QFETCH(QSize, window);
        if (window != view()->size()) {
            view()->resize(window);
            QTRY_COMPARE(DeviceInfo::screenWidth, double(window.width()));
        }
        const bool portrait = DeviceInfo::isPortrait();
        const double scale = DeviceInfo::scaleFactor;
        const QRectF box = part("txt_bg")->mapRectToParent(part("txt_bg")->contentRect());
        // Two mappings are needed because the background lies inside the button and the button is
        // itself scaled in landscape. The result is in the drawing's units, like the box.
        const QRectF send = part("btn")->mapRectToParent(
            part("btn/bg")->mapRectToParent(part("btn/bg")->contentRect()));
        const QRectF photo = part("btn_img")->mapRectToParent(part("btn_img")->contentRect());
        // The screen's width in the drawing's units: 360 points at a scale of 0.5 would give 720,
        // and a portrait box 700 wide.
        const double W = DeviceInfo::screenWidth / scale;
        // In portrait the buttons stand below the box, so the send button sets the height. In
        // landscape they stand beside it and the box does.
        QCOMPARE(bar()->height(), ((portrait ? send.bottom() : box.bottom()) + 10) * scale);
        QCOMPARE(barBottom(), DeviceInfo::screenHeight);
        QCOMPARE(box.topLeft(), QPointF(10, 10));
        QCOMPARE(send.right(), W - 10);
        if (portrait) {
            QCOMPARE(part("btn")->scale(), 1.0);
            QCOMPARE(box.width(), W - 20);
            QCOMPARE(send.top(), box.bottom() + 10);
            QCOMPARE(photo.left(), 10.0);
            QCOMPARE(photo.center().y(), send.center().y());
        } else {
            QCOMPARE(part("btn")->scale(), 0.8);
            // The 30 is three gaps of 10: left of the box, between box and button, and right of
            // the button.
            QCOMPARE(box.width(), W - 30 - send.width());
            QCOMPARE(send.top(), box.top());
            QCOMPARE(photo.top(), send.bottom() + 10);
            // Everything stands within the bar's height.
            QVERIFY(photo.bottom() <= bar()->height() / scale);
        }
        // The smile button sits in the box's top right corner.
        const QRectF smile = part("btn_smile")->mapRectToParent(part("btn_smile")->contentRect());
        QCOMPARE(smile.topRight(), QPointF(box.right() - 10, box.top() + 10));
    }

    void worksAfterAPageChange() {
        type("before");
        go(Const::PAGE_NEWS);
        go(Const::PAGE_BACK);
        // Going back has to return to the same harness with its bar and draft, not to a newly
        // built page.
        QCOMPARE(_main->pages()->currentPage(), page());
        QCOMPARE(bar()->text(), QStringLiteral("before"));
        QCOMPARE(barBottom(), DeviceInfo::screenHeight);
        tap("txt_bg");
        // The leading blank belongs to the typed text. The result also shows that the tap left the
        // caret behind "before".
        QTest::keyClicks(view(), " and after");
        tap("btn");
        QCOMPARE(page()->presses().size(), 1);
        QCOMPARE(page()->presses().first().value("text").toString(),
                 QStringLiteral("before and after"));
    }
};

// The client's view is a widget and the smiles are pixmaps, so these tests need a full GUI
// application.
QTEST_MAIN(TestAnswerInput)
#include "tst_answerinput.moc"
