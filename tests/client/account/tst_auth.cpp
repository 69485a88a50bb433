// Code sign-in: the code typed through the window goes to the site as typed; an accepted
// code opens the feed, any other answer leaves the page as it was.
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "account/Auth.h"
#include "api/Api.h"
#include "core/AppEvent.h"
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
#include "ui/TextBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

// Drives the sign-in page from outside, through taps and keys on the view, and checks what reaches
// a scripted service and which page is current afterwards. A test that confirms a code first sets
// the scripted answer, then opens the page, enters the code and confirms it. Requests and replies
// move while pumpQueue runs, so results are checked only after it reports its condition met. Each
// test and each data row starts its own client, and cleanup stops it.
class TestAuth : public QObject {
    Q_OBJECT

    SignedInClient _client;
    // Taken from _client in open() and set back to null in cleanup(), so page() and the input
    // helpers work only between the two.
    Main* _main = nullptr;
    // Read anew for each request, through the captured this. It is not reset between tests, so
    // every test that confirms a code sets its own.
    QByteArray _answer; // the body of confirm_auth_code's replies

    // Gives null when the current page is not an Auth, as after an accepted code.
    Auth* page() const { return qobject_cast<Auth*>(_main->pages()->currentPage()); }
    QPointF centreOf(const QString& path) const {
        ArtPart* part = page()->drawing()->part(path);
        return part->mapRectToScene(part->contentRect()).center();
    }
    void open(const QSize& window = QSize(360, 640)) {
        _client.setScript([this](const FakeService::Request& r) {
            if (r.method() == "confirm_auth_code")
                return FakeService::json(_answer);
            return FakeService::json(FakeService::echo(r));
        });
        QVERIFY(
            _client.start(window, SignedInClient::withWordIds(SignedInClient::newDeviceFirst())));
        _main = _client.main();
        // _main has to be set before this point, because page() looks up the current page through
        // it.
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, {{"page", "auth"}}));
        QVERIFY(page());
    }
    // Taps the input and types `code`, as a member does.
    void type(const QString& code) {
        const QRectF field = page()->input()->mapRectToScene(page()->input()->boundingRect());
        viewTap(_main->view(), field.center());
        // Keys go to the view, which passes them to the item with focus, so typing waits until the
        // input has it. With an empty code the method only focuses the input.
        QTRY_VERIFY(page()->input()->textBox()->hasFocus());
        QTest::keyClicks(_main->view(), code);
    }
    void tapConfirm() { viewTap(_main->view(), centreOf("input_block/btn")); }
    QList<FakeService::Request> confirms() const {
        return _client.service()->requestsFor("confirm_auth_code");
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    // Runs after each test function and each data row, also when one fails.
    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    void layout_data() {
        QTest::addColumn<QSize>("window");
        QTest::newRow("portrait") << QSize(360, 640);
        QTest::newRow("landscape") << QSize(640, 360);
    }
    void layout() {
        QFETCH(QSize, window);
        open(window);
        ArtPart* art = page()->drawing();
        const QRectF block =
            art->part("input_block")->mapRectToScene(art->part("input_block")->contentRect());
        // At a height of 640 the block's top belongs at 256, at 360 it belongs at 144; half a
        // pixel of rounding is allowed.
        QVERIFY(qAbs(block.top() - 0.4 * window.height()) < 0.5);
        QVERIFY(qAbs(block.center().x() - window.width() / 2.0) < 0.5);
        const QRectF logo = art->part("logo")->mapRectToScene(art->part("logo")->contentRect());
        QVERIFY(qAbs(logo.top() - 0.07 * window.height()) < 0.5);
        QVERIFY(logo.bottom() < block.top());
        TextBox* hint = art->text("txt_hint");
        QCOMPARE(hint->toPlainText(), QStringLiteral("w385"));
        QVERIFY(hint->mapRectToScene(hint->boundingRect()).bottom() <= window.height());
        QVERIFY(!page()->progress()->isVisible());
    }

    void answers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("accepted");
        // The number 1 and the text "1" both count as acceptance; the rows with 0, no code or
        // other text do not.
        QTest::newRow("1") << QByteArray(R"({"method":"confirm_auth_code","code":1})") << true;
        QTest::newRow("\"1\"") << QByteArray(R"({"method":"confirm_auth_code","code":"1"})")
                               << true;
        QTest::newRow("0") << QByteArray(R"({"method":"confirm_auth_code","code":0})") << false;
        QTest::newRow("no code") << QByteArray(R"({"method":"confirm_auth_code"})") << false;
        QTest::newRow("junk") << QByteArray(R"({"method":"confirm_auth_code","code":"yes"})")
                              << false;
    }
    void answers() {
        QFETCH(QByteArray, answer);
        QFETCH(bool, accepted);
        _answer = answer;
        open();
        // Kept from before the answer so that a refusal can be shown to leave this very page
        // object current, not a newly opened one.
        QPointer<Auth> auth = page();
        type(" AbCd-1234 ");
        tapConfirm();
        // This wait ends once the request has arrived, possibly before its reply is handled.
        // Without the second wait, the refused rows could pass merely because nothing had happened
        // yet.
        QVERIFY(pumpQueue([&] { return confirms().size() == 1; }));
        // As typed, blanks included, with the device id beside the envelope's.
        QCOMPARE(confirms().first().value("code"), QStringLiteral(" AbCd-1234 "));
        QCOMPARE(confirms().first().value("imei"), DeviceInfo::imei);
        // The answer handled: nothing waits or is on the wire any more.
        QVERIFY(pumpQueue(
            [] { return Api::instance()->queueLength() == 0 && !Api::instance()->inFlight(); }));
        if (accepted) {
            QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
            QCOMPARE(AppInfo::myId(), 0); // the user record is not changed here
        } else {
            QCOMPARE(_main->pages()->currentPage(), auth.data());
            QCOMPARE(auth->code(), QStringLiteral(" AbCd-1234 "));
        }
    }

    // Two taps send two requests; two acceptances open the feed twice, the second feed in
    // the first one's place in the history.
    void twoTaps() {
        _answer = R"({"method":"confirm_auth_code","code":1})";
        open();
        type("ABCD-EFGH");
        tapConfirm();
        Clock::advance(500);
        tapConfirm();
        QVERIFY(pumpQueue([&] {
            // The count alone could be reached with the second reply still outstanding, and an
            // idle queue alone could be seen before both requests were made.
            return confirms().size() == 2 && Api::instance()->queueLength() == 0 &&
                   !Api::instance()->inFlight();
        }));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        QCOMPARE(_main->pages()->historySize(), 1);
    }

    // A code of thousands of characters (pasted) is cut to what a code can be; the page
    // stays usable.
    void hugeCode() {
        // A refusal keeps the page open, which the editing at the end of the test needs.
        _answer = R"({"method":"confirm_auth_code","code":0})";
        open();
        const QString pasted = QString(5000, 'x');
        QGuiApplication::clipboard()->setText(pasted);
        type(QString());
        // Goes through the clipboard, so the whole text arrives in one insertion and not key by
        // key.
        QTest::keyClick(_main->view(), Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(page()->code().size(), Auth::MAX_CODE_LENGTH);
        tapConfirm();
        QVERIFY(pumpQueue([&] { return confirms().size() == 1; }));
        QCOMPARE(confirms().first().value("code"), QString(Auth::MAX_CODE_LENGTH, 'x'));
        type(QString());
        QTest::keyClick(_main->view(), Qt::Key_End);
        // End puts the cursor behind the last character, so Backspace has one to remove; a length
        // one shorter shows that the full input can still be edited.
        QTest::keyClick(_main->view(), Qt::Key_Backspace);
        QCOMPARE(page()->code().size(), Auth::MAX_CODE_LENGTH - 1);
    }

    // Return in the input confirms as the button does.
    void returnConfirms() {
        _answer = R"({"method":"confirm_auth_code","code":0})";
        open();
        type("ABCD-EFGH");
        // type() has left the focus in the input, so Return arrives there without a tap on the
        // button.
        QTest::keyClick(_main->view(), Qt::Key_Return);
        QVERIFY(pumpQueue([&] { return confirms().size() == 1; }));
        QCOMPARE(confirms().first().value("code"), QStringLiteral("ABCD-EFGH"));
    }
};

QTEST_MAIN(TestAuth)
#include "tst_auth.moc"
