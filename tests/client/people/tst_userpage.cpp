/*
 * Opens a member's profile in a running client and compares what is drawn, what a tap changes and
 * what the service is asked. Reply bodies wait in `_replies` by method name; `open` queues one,
 * dispatches the CHANGE_PAGE event and lets `flush` run virtual time until the answer is taken.
 * Controls are found by their path in the drawing, such as "cont/btn_sub/txt", and tapped at the
 * centre of their visible bounds through the view. Signing in as one member and opening another's
 * id, or the own one, decides which set of controls a test meets.
 */
#include "FakeService.h"
#include "SignedInClient.h"
#include "TestInput.h"
#include "TestPictures.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/InputLimits.h"
#include "people/UserPage.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/Menu.h"
#include "shell/PageManager.h"
#include "shell/Toast.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/ItemRenderer.h"
#include "ui/LineInput.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/TextBox.h"

#include <QGraphicsScene>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCursor>
#include <QtTest>

namespace {

constexpr double SAFE = AppInfo::SAFE_ZONE;

// The method name in the body matches the key under which the script keeps its replies; it is
// inserted last and so wins over a field of the same name.
QByteArray body(const QString& method, const QJsonObject& fields = {}) {
    QJsonObject o = fields;
    o.insert("method", method);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A member as `user_info` sends one: another member unless the test gives the own id.
QJsonObject member(int id, const QJsonObject& changes = {}) {
    QJsonObject u{{"id", id},           {"name", "Anna"}, {"surname", "Smirnova"},
                  {"ava", ""},          {"online", 1},    {"sub", 0},
                  {"status", "Hello"},  {"sex", 2},       {"bd", "1990-05-17"},
                  {"country", "Spain"}, {"city", "Vigo"}, {"rating", 42}};
    // A changed field replaces the default of the same name: {"status", ""} turns "Hello" into an
    // empty status, while the other fields stay.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        u.insert(it.key(), it.value());
    return u;
}

// Has to differ from SignedInClient::memberId(), or the page would open as the own profile and
// lack the toggle and the buttons.
constexpr int OTHER = 7;

} // namespace

// The member profile inside a signed-in client against a scripted service: what it shows for
// the own profile and another member's, the status editor, the follow toggle and the five
// buttons, all pressed through the window.
class TestUserPage : public QObject {
    Q_OBJECT

    SignedInClient _client;
    Main* _main = nullptr;
    FakeService* _fake = nullptr;
    // One queue of bodies per method, each used from the front, so replies to different methods do
    // not depend on the order in which they are asked for.
    QHash<QString, QList<QByteArray>> _replies;
    // Filled by the CHANGE_PAGE listener. It is emptied after a profile is opened, so one entry
    // means one page change caused by the test.
    QList<QVariantMap> _navigations;

    // Null when the current page is not a profile, for instance after a button has opened a list.
    UserPage* page() { return qobject_cast<UserPage*>(_main->pages()->currentPage()); }
    QList<FakeService::Request> sent(const QString& method) { return _fake->requestsFor(method); }

    // Lets the queue send what waits and waits for the replies to be handled.
    void flush() {
        for (int waited = 0; Api::instance()->queueLength() > 0 || Api::instance()->inFlight();
             waited += Api::TICK) {
            // Bounds the loop to half of WDT in virtual time, so a lost reply becomes a failure
            // with a message and not a hang.
            QVERIFY2(waited < Api::WDT / 2, "the service's reply was not taken");
            Clock::advance(Api::TICK);
            QTest::qWait(5);
        }
    }
    // The body is queued before the event is dispatched, and the service's record is cleared, so
    // the requests seen later begin with this profile's own.
    void open(int id, const QByteArray& reply) {
        _replies["user_info"] << reply;
        _fake->clear();
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_USER}, {"id", id}}));
        QVERIFY(page());
        flush();
        // A drained queue alone does not prove that the page took the answer, so that is checked
        // separately.
        QVERIFY(page()->hasReply());
        _navigations.clear();
    }
    // The id asked for is read from the record itself, so the request and its reply cannot
    // disagree about the member.
    void openMember(const QJsonObject& user) {
        open(user.value("id").toInt(), body("user_info", {{"user", user}}));
    }
    // Finds a control by path, or gives null when there is none. Paths under "cont/" are looked up
    // in the drawing's content; others, such as "input_status/btn", among the parts standing
    // directly on the page.
    QGraphicsObject* part(const QString& path) {
        if (path.startsWith("cont/")) {
            ArtPart* cont = page()->contentPart();
            // Drops the five characters of "cont/": "cont/btn_sub/txt" is looked up as
            // "btn_sub/txt".
            const QString inner = path.mid(5);
            return cont->has(inner) ? cont->item(inner) : nullptr;
        }
        // The editor stands on the page, no longer in the drawing.
        for (QGraphicsItem* child : page()->childItems()) {
            // The page's children are of several kinds, and the cast gives null for those that are
            // no drawing parts.
            auto* p = dynamic_cast<ArtPart*>(child);
            const QString head = path.section('/', 0, 0);
            // The first piece of the path must be the part's label and the rest must exist in it:
            // "input_status/btn/txt" is label "input_status" and inner path "btn/txt".
            if (p && p->label() == head && p->has(path.section('/', 1)))
                return p->item(path.section('/', 1));
        }
        return nullptr;
    }
    // A missing part gives an empty rectangle, which `tapPart` reports as a failure. Comparisons
    // made directly on the result need a part that exists.
    QRectF sceneRect(const QString& path) {
        QGraphicsObject* p = part(path);
        return p ? p->mapRectToScene(ItemRenderer::visibleBounds(p)) : QRectF();
    }
    // The tap goes to the window and not to the item, so a control that is covered or outside the
    // view does not react, just as for a finger.
    void tapPart(const QString& path) {
        const QRectF r = sceneRect(path);
        QVERIFY2(!r.isEmpty(), qPrintable(path));
        viewTap(_main->view(), r.center());
        QCoreApplication::processEvents();
    }
    // Empty both for a box without text and for a path that is missing or no text box, so it suits
    // checks that expect some text.
    QString textOf(const QString& path) {
        auto* box = qobject_cast<TextBox*>(part(path));
        return box ? box->toPlainText() : QString();
    }
    int myId() { return SignedInClient::memberId(); }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        _replies.clear();
        _navigations.clear();
        // Avatars come first, then a scripted body for the method, then the echo. Requests that a
        // test did not prepare for are therefore still answered and the queue keeps moving.
        _client.setScript([this](const FakeService::Request& r) {
            if (r.path.contains("/ava/"))
                return FakeService::Reaction{FakeService::Action::Respond,
                                             pngBytes(100, 100, QColor(0x20, 0xC0, 0x40)),
                                             "image/png"};
            // value() looks without adding an entry for an unknown method; the [] below is reached
            // only when there is a body to take.
            if (!_replies.value(r.method()).isEmpty())
                return FakeService::json(_replies[r.method()].takeFirst());
            return FakeService::json(FakeService::echo(r));
        });
        QVERIFY(_client.start(QSize(360, 640),
                              SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        _fake = _client.service();
        // Added once the client runs, since the stage it listens on belongs to the running client.
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, this,
                                           [this](const AppEvent& e) { _navigations << e.data(); });
    }
    void cleanup() {
        _client.stop();
        _main = nullptr;
    }

    void opensTitledAndAsksOnce() {
        openMember(member(OTHER));
        // The words are replaced by their ids, so texts can be compared without depending on a
        // language.
        QCOMPARE(_main->header()->title(), QStringLiteral("w238"));
        const auto asked = sent("user_info");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].value("id"), QString::number(OTHER));
        QVERIFY(!page()->progress()->isVisible());
        // Name and surname stand on two lines here, while the lists opened from the profile join
        // them with a space.
        QCOMPARE(textOf("cont/block_user/txt"), QStringLiteral("Anna\nSmirnova"));
        QVERIFY(part("cont/block_user/online")->isVisible());
        QCOMPARE(textOf("cont/block_private/txt_bd"), QStringLiteral("1990-05-17"));
        QCOMPARE(textOf("cont/block_private/txt_place"), QStringLiteral("Spain, Vigo"));
        QCOMPARE(textOf("cont/block_private/txt_rating"), QStringLiteral("42"));
    }

    // What the record's fields show.
    void values_data() {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        // Only 2 gives w197. Other values, 0 included, give w198, and a number sent as text counts
        // as that number.
        QTest::newRow("sex 2") << QJsonObject{{"sex", 2}} << "txt_sex"
                               << "w197";
        QTest::newRow("sex 1") << QJsonObject{{"sex", 1}} << "txt_sex"
                               << "w198";
        QTest::newRow("sex 0") << QJsonObject{{"sex", 0}} << "txt_sex"
                               << "w198";
        QTest::newRow("sex as text") << QJsonObject{{"sex", "2"}} << "txt_sex"
                                     << "w197";
        // The comma is kept when the country is empty, so the place begins with it.
        QTest::newRow("empty country") << QJsonObject{{"country", ""}} << "txt_place"
                                       << ", Vigo";
        QTest::newRow("rating as text") << QJsonObject{{"rating", "17"}} << "txt_rating"
                                        << "17";
        // 1 << 20 is 1,048,576 characters. The box must hold MAX_FIELD_CHARS of them and the
        // ellipsis, one character more than the limit.
        QTest::newRow("a birth date of a megabyte")
            << QJsonObject{{"bd", QString(1 << 20, QChar('9'))}} << "txt_bd"
            << QString(InputLimits::MAX_FIELD_CHARS, QChar('9')) + QStringLiteral("…");
    }
    void values() {
        QFETCH(QJsonObject, changes);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        openMember(member(OTHER, changes));
        QCOMPARE(textOf("cont/block_private/" + path), shown);
    }

    // The mark stands for exactly 1: a 2 does not count as online, and neither does a record
    // without the field.
    void onlineMark_data() {
        QTest::addColumn<QJsonValue>("online");
        QTest::addColumn<bool>("shown");
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("2") << QJsonValue(2) << false;
        QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    }
    void onlineMark() {
        QFETCH(QJsonValue, online);
        QFETCH(bool, shown);
        QJsonObject u = member(OTHER);
        // Undefined stands for a record that lacks the key, so the key is taken out of the default
        // record, which has it set to 1.
        if (online.isUndefined())
            u.remove("online");
        else
            u.insert("online", online);
        openMember(u);
        QCOMPARE(part("cont/block_user/online")->isVisible(), shown);
    }

    void ownProfileWithoutStatus() {
        openMember(member(myId(), {{"status", ""}}));
        QVERIFY(page()->isOwn());
        // The own profile shows a placeholder where another member's would hide the status box.
        QCOMPARE(page()->statusBox()->toPlainText(), QStringLiteral("w414"));
        // None of the other member's controls exist on the own profile.
        for (const char* gone : {"cont/btn_sub", "cont/block_btn", "cont/line3"})
            QVERIFY2(!page()->contentPart()->has(QString(gone).mid(5)), gone);
        // The paths listed above are cut by five characters because contentPart() looks them up
        // without the leading "cont/".
        QCOMPARE(textOf("cont/btn_status/txt"), QStringLiteral("w187"));
        tapPart("cont/btn_status");
        QVERIFY(page()->isEditorOpen());
        // The placeholder is shown on the page but not offered for editing, or saving at once
        // would make it the status.
        QCOMPARE(page()->statusInput()->text(), QString());
        QCOMPARE(textOf("input_status/btn/txt"), QStringLiteral("w145"));
    }

    // What the editor starts with.
    void editorStartsWith_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("input");
        QTest::newRow("none") << ""
                              << "";
        // Trimmed, this equals the placeholder, so it counts as no status and the editor starts
        // empty.
        QTest::newRow("the placeholder's own text") << "  w414 "
                                                    << "";
        QTest::newRow("a status") << "Out fishing"
                                  << "Out fishing";
    }
    // Taking the start text from the record covers what `saving` and `enterSaves` build on: typing
    // begins from this text.
    void editorStartsWith() {
        QFETCH(QString, status);
        QFETCH(QString, input);
        openMember(member(myId(), {{"status", status}}));
        tapPart("cont/btn_status");
        QVERIFY(page()->isEditorOpen());
        QCOMPARE(page()->statusInput()->text(), input);
    }

    // Saving shows the input trimmed (the placeholder for nothing) and sends it as typed.
    void saving_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("blanks only") << "   "
                                     << "w414";
        QTest::newRow("blanks around") << "  At sea  "
                                       << "At sea";
        QTest::newRow("nothing") << ""
                                 << "w414";
    }
    void saving() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // An empty status makes the input start empty, so what is typed is the whole text.
        openMember(member(myId(), {{"status", ""}}));
        tapPart("cont/btn_status");
        // The keys go to the viewport without a tap on the input first, so the editor must take
        // the focus when it opens.
        QTest::keyClicks(_main->view()->viewport(), typed);
        QCOMPARE(page()->statusInput()->text(), typed);
        _fake->clear();
        tapPart("input_status/btn");
        // This and the next two checks run before any time passes: the page shows the new status
        // without waiting for the service.
        QVERIFY(!page()->isEditorOpen());
        QCOMPARE(page()->statusBox()->toPlainText(), shown);
        QVERIFY(page()->statusBox()->isVisible());
        flush();
        const auto changes = sent("change_status");
        QCOMPARE(changes.size(), 1);
        // Sent as typed, blanks included: "  At sea  " is shown as "At sea" but goes out with its
        // blanks.
        QCOMPARE(changes[0].value("status"), typed);
    }

    void enterSaves() {
        openMember(member(myId(), {{"status", "Old"}}));
        tapPart("cont/btn_status");
        QCOMPARE(page()->statusInput()->text(), QStringLiteral("Old"));
        // The cursor stands behind the text already there, so typing " news" after "Old" gives
        // "Old news".
        QTest::keyClicks(_main->view()->viewport(), " news");
        QTest::keyClick(_main->view()->viewport(), Qt::Key_Return);
        QVERIFY(!page()->isEditorOpen());
        QCOMPARE(page()->statusBox()->toPlainText(), QStringLiteral("Old news"));
        flush();
        // Return must save once. A second save, say from closing the editor, would show up here as
        // a second request.
        QCOMPARE(sent("change_status").size(), 1);
        QCOMPARE(sent("change_status")[0].value("status"), QStringLiteral("Old news"));
    }

    void inputTakesAHundredCharacters() {
        openMember(member(myId(), {{"status", ""}}));
        tapPart("cont/btn_status");
        // 120 keystrokes run over the limit, and those past STATUS_MAX are expected to leave the
        // input unchanged.
        QTest::keyClicks(_main->view()->viewport(), QString(120, QChar('x')));
        QCOMPARE(page()->statusInput()->text(), QString(UserPage::STATUS_MAX, QChar('x')));
        // A paste past the limit is cut as well.
        page()->statusInput()->textBox()->textCursor().insertText(QString(30, QChar('y')));
        // Text inserted through the cursor passes by the key handling, so the limit has to hold
        // for the document as well. Only the length is checked, not which characters remain.
        QCOMPARE(page()->statusInput()->text().size(), UserPage::STATUS_MAX);
    }

    void otherMemberWithoutStatus() {
        openMember(member(OTHER, {{"status", ""}}));
        QVERIFY(!page()->isOwn());
        // The status box still exists here and is merely hidden, while the button that edits a
        // status is missing from the drawing.
        QVERIFY(!page()->statusBox()->isVisible());
        QVERIFY(!page()->drawing()->has("cont/btn_status"));
        // block_private follows the toggle directly, with its room of twice SAFE_ZONE.
        const double s = DeviceInfo::scaleFactor;
        // The scene is measured in pixels and the gap is meant in layout units, hence the
        // division: at scale 0.5 a gap of SAFE pixels is 2 * SAFE units. Rounding absorbs
        // fractions from the scaling.
        QCOMPARE(
            qRound((sceneRect("cont/block_private").top() - sceneRect("cont/btn_sub").bottom()) /
                   s),
            qRound(2 * SAFE));
    }

    void statusStandsUnderToggle() {
        openMember(member(OTHER, {{"status", "Out fishing"}}));
        QVERIFY(page()->statusBox()->isVisible());
        QCOMPARE(page()->statusBox()->toPlainText(), QStringLiteral("Out fishing"));
        // The status box is reached through the page and not by a path, so its bounds are mapped
        // to the scene here. Together the two checks fix the order from top to bottom: toggle,
        // status, private block.
        QVERIFY(page()->statusBox()->mapRectToScene(page()->statusBox()->boundingRect()).top() >
                sceneRect("cont/btn_sub").bottom());
        QVERIFY(sceneRect("cont/block_private").top() >
                page()->statusBox()->mapRectToScene(page()->statusBox()->boundingRect()).bottom());
    }

    // Both starting states are run, since the label and the frame must go round from either: w327
    // belongs to not following and w328 to following.
    void twoTogglesSendTwoRequests_data() {
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("not following") << 0 << "w327"
                                       << "w328";
        QTest::newRow("following") << 1 << "w328"
                                   << "w327";
    }
    void twoTogglesSendTwoRequests() {
        QFETCH(int, sub);
        QFETCH(QString, first);
        QFETCH(QString, second);
        openMember(member(OTHER, {{"sub", sub}}));
        QCOMPARE(textOf("cont/btn_sub/txt"), first);
        // Remembered before the first tap, so that two taps can be checked to lead back to exactly
        // this state.
        const int frame = page()->toggleFrame();
        QCOMPARE(frame, sub ? UserPage::FRAME_FOLLOWING : UserPage::FRAME_NOT_FOLLOWING);
        tapPart("cont/btn_sub");
        QCOMPARE(textOf("cont/btn_sub/txt"), second);
        QVERIFY(page()->toggleFrame() != frame);
        tapPart("cont/btn_sub");
        QCOMPARE(textOf("cont/btn_sub/txt"), first);
        QCOMPARE(page()->toggleFrame(), frame);
        // Nothing has been sent until now, so the label and the frame changed on the tap alone,
        // and both flips were still kept in the queue.
        flush();
        const auto flips = sent("subscribe_to_user");
        QCOMPARE(flips.size(), 2);
        for (const auto& r : flips)
            QCOMPARE(r.value("id"), QString::number(OTHER));
        // The toggle must not open a page as well, although it lies in the same scrolled content
        // as the buttons.
        QVERIFY(_navigations.isEmpty());
    }

    // Each button opens its page for the member, named by name and surname.
    void fiveButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("pageName");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("title");
        // The title starts with the button's own word in every case but one: the tags button is
        // labelled w111 and its page is titled w346.
        QTest::newRow("questions") << "btn_q"
                                   << "w107"
                                   << "main"
                                   << "user_q_on_id"
                                   << "w107: Anna Smirnova";
        QTest::newRow("answers") << "btn_a"
                                 << "w11"
                                 << "main"
                                 << "user_a_on_id"
                                 << "w11: Anna Smirnova";
        QTest::newRow("tags") << "btn_tag"
                              << "w111"
                              << "tag"
                              << "tag_on_id"
                              << "w346: Anna Smirnova";
        // For the two member lists the type is also the id of the button's word, 105 and 104.
        QTest::newRow("followers") << "btn_sub_on_me"
                                   << "w105"
                                   << "users_list"
                                   << "105"
                                   << "w105: Anna Smirnova";
        QTest::newRow("followed") << "btn_sub_i_am"
                                  << "w104"
                                  << "users_list"
                                  << "104"
                                  << "w104: Anna Smirnova";
    }
    void fiveButtons() {
        QFETCH(QString, button);
        QFETCH(QString, label);
        QFETCH(QString, pageName);
        QFETCH(QString, type);
        QFETCH(QString, title);
        // Landscape, where the buttons lie below the window until the profile is scrolled.
        _client.stop();
        // `init` has already started a portrait client, so it is stopped and the pointers and the
        // listener are set up again for the landscape one.
        QVERIFY(_client.start(QSize(640, 360),
                              SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        _fake = _client.service();
        AppInfo::stage()->addEventListener(AppEvent::CHANGE_PAGE, this,
                                           [this](const AppEvent& e) { _navigations << e.data(); });
        openMember(member(OTHER));
        const QString path = "cont/block_btn/" + button;
        QCOMPARE(textOf(path + "/txt"), label);
        // Scrolled by a finger until the button is well inside the window.
        const QRectF window = _main->view()->viewport()->rect();
        // Stops once the button's bottom is 20 pixels clear of the window's edge, and after ten
        // drags in any case, so a list that does not scroll cannot hang the test.
        for (int i = 0; i < 10 && sceneRect(path).bottom() > window.bottom() - 20; ++i) {
            // One drag moves the finger up by 180 pixels, half the window's height.
            viewDrag(_main->view(), QPointF(300, 300), QPointF(300, 120), 10, 16);
            // The content may go on moving after the release. The button's place is measured again
            // only when it rests, or the tap would land where the button no longer is.
            for (int t = 0; t < 200 && page()->scrollController()->isMoving(); ++t)
                Clock::advance(16);
        }
        // The loop may also have ended by its limit, so the result is checked before the tap
        // relies on it.
        QVERIFY(sceneRect(path).bottom() <= window.bottom());
        // Makes sure that the content was really scrolled, so the tap tests the button at a moved
        // position.
        QVERIFY(page()->scrollController()->position().y() > 0);
        tapPart(path);
        QCOMPARE(_navigations.size(), 1);
        const QVariantMap nav = _navigations[0];
        QCOMPARE(nav.value("page").toString(), pageName);
        // Read as text, which works both for types that are words and for those that are numbers.
        QCOMPARE(nav.value("type").toString(), type);
        QCOMPARE(nav.value("id").toInt(), OTHER);
        QCOMPARE(nav.value("name").toString(), QStringLiteral("Anna Smirnova"));
        QCOMPARE(_main->header()->title(), title);
    }

    // The toggle and the buttons react only where they are: a tap beside them does nothing.
    void tapBesideControlsDoesNothing() {
        openMember(member(OTHER));
        const QRectF sub = sceneRect("cont/btn_sub");
        // 20 pixels to the right of the toggle at the height of its middle, so only the horizontal
        // bounds decide.
        viewTap(_main->view(), QPointF(sub.right() + 20, sub.center().y()));
        // A request queued by mistake would be recorded only once it is sent, so the queue is run
        // before looking.
        flush();
        QVERIFY(sent("subscribe_to_user").isEmpty());
        QVERIFY(_navigations.isEmpty());
    }

    // A reply without its record shows a calm, empty profile: no controls, no error.
    void replyWithoutUser_data() {
        QTest::addColumn<QByteArray>("reply");
        // A missing record, one of the wrong type and an error must all give the same page.
        QTest::newRow("no user") << body("user_info");
        QTest::newRow("user is text") << body("user_info", {{"user", "nobody"}});
        QTest::newRow("error") << body("user_info", {{"error", "no such member"}});
    }
    void replyWithoutUser() {
        QFETCH(QByteArray, reply);
        // `open` is used with the id given apart, as there is no record here from which
        // `openMember` could read it.
        open(OTHER, reply);
        QVERIFY(!page()->progress()->isVisible());
        QVERIFY(!page()->isOwn());
        for (const char* gone : {"cont/btn_sub", "cont/block_btn", "cont/btn_status"})
            QVERIFY2(!page()->contentPart()->has(QString(gone).mid(5)), gone);
        QVERIFY(!page()->statusBox()->isVisible());
        // Without a record the field shows NO_VALUE, which differs from a record whose `sex` is 0,
        // shown as w198.
        QCOMPARE(textOf("cont/block_private/txt_sex"), UserPage::NO_VALUE);
        // The error reply is run through here too, so an error in the answer must not raise a
        // message over the page.
        QVERIFY(!_main->toast()->isShowing());
        // Taps anywhere on it lead nowhere.
        viewTap(_main->view(), QPointF(180, 300));
        QVERIFY(_navigations.isEmpty());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_USER);
    }

    // The profile as a member sees it, in both orientations, with the avatar in its frame
    // (saved under $VOPRAMO_SHOTS when set).
    void looks_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("own");
        QTest::newRow("portrait, other") << QSize(360, 640) << false;
        QTest::newRow("portrait, own") << QSize(360, 640) << true;
        QTest::newRow("landscape, other") << QSize(640, 360) << false;
        QTest::newRow("landscape, own") << QSize(640, 360) << true;
    }
    void looks() {
        QFETCH(QSize, window);
        QFETCH(bool, own);
        // The client from `init` already has the portrait size. After a restart no listener is
        // added, as this test does not look at page changes.
        if (window != QSize(360, 640)) {
            _client.stop();
            QVERIFY(
                _client.start(window, SignedInClient::withWordIds(SignedInClient::linkedFirst())));
            _main = _client.main();
            _fake = _client.service();
        }
        // The own profile gets no status, so its picture shows the placeholder, while the other
        // member's shows a real one.
        openMember(member(own ? myId() : OTHER,
                          {{"ava", "ava/7.png"}, {"status", own ? "" : "Out fishing, back soon"}}));
        const QPointF centre = sceneRect("cont/block_user/ava").center();
        auto avatarShown = [&] {
            const QImage shot = _main->view()->viewport()->grab().toImage();
            // The grabbed picture is in device pixels: at a ratio of 2, the scene point 90, 100 is
            // read at 180, 200.
            const QPoint px = (centre * shot.devicePixelRatio()).toPoint();
            // Alpha is masked off, so only the colour is compared with the green the script sends
            // for avatars.
            return (shot.pixel(px) & 0xFFFFFF) == 0x20C040;
        };
        // Loading the picture needs the real event loop, so the window is grabbed again and again
        // for up to five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(avatarShown(), 5000);
        const QString dir = qEnvironmentVariable("VOPRAMO_SHOTS");
        if (!dir.isEmpty())
            _main->view()->viewport()->grab().save(
                QStringLiteral("%1/people-user-%2-%3.png")
                    .arg(dir, window.width() > window.height() ? "landscape" : "portrait",
                         own ? "own" : "other"));
        // The status button exists on the own profile only, so there is no editor to show for the
        // other member.
        if (!own)
            return;
        // The status editor over the page.
        tapPart("cont/btn_status");
        QTest::keyClicks(_main->view()->viewport(), "Back on Monday");
        QVERIFY(page()->isEditorOpen());
        // The button has to lie wholly under the input's background, or the two would overlap in
        // the picture and for taps.
        QVERIFY(sceneRect("input_status/btn").top() > sceneRect("input_status/txt_bg").bottom());
        if (!dir.isEmpty())
            _main->view()->viewport()->grab().save(
                QStringLiteral("%1/people-user-%2-editor.png")
                    .arg(dir, window.width() > window.height() ? "landscape" : "portrait"));
    }

    // The own profile as the side menu's avatar opens it: the editor opens by a tap.
    void openedFromTheMenuAvatar() {
        // The reply is queued by hand, since the page is opened by the menu's avatar here and not
        // by `open`.
        _replies["user_info"] << body("user_info", {{"user", member(myId(), {{"status", ""}})}});
        _main->showMenu(false);
        ArtPart* ava = _main->menu()->cont()->part("ava");
        QVERIFY(ava);
        // The rectangle becomes a polygon when mapped to the scene, so its bounding box gives the
        // centre to tap.
        viewTap(_main->view(), ava->mapToScene(ava->contentRect()).boundingRect().center());
        QVERIFY(page());
        // The id is known as soon as the page is opened; whether the profile is the own one is
        // checked after the flush, when the record is there.
        QCOMPARE(page()->id(), myId());
        flush();
        QVERIFY(page()->isOwn());
        // The menu must be closed by then, as it would otherwise lie over the status button tapped
        // next.
        QVERIFY(!_main->menuOpen());
        tapPart("cont/btn_status");
        QVERIFY(page()->isEditorOpen());
    }

    // After a turn and back the controls are where they are drawn.
    void turnKeepsControlsTappable() {
        openMember(member(OTHER));
        _main->view()->resize(640, 360);
        QTRY_VERIFY(!DeviceInfo::isPortrait());
        // A line more than 600 wide in a window of 640 shows that the content was laid out anew
        // and not just shown in a wider window.
        QVERIFY(sceneRect("cont/line1").width() > 600);
        // The position is looked up again after the turn, so the tap tests that the reacting area
        // moved along with the drawing.
        tapPart("cont/btn_sub");
        QCOMPARE(page()->toggleFrame(), int(UserPage::FRAME_FOLLOWING));
        _main->view()->resize(360, 640);
        QTRY_VERIFY(DeviceInfo::isPortrait());
        tapPart("cont/block_btn/btn_q");
        // Only the button counts here: the tap on the toggle in landscape must not have added a
        // page change.
        QCOMPARE(_navigations.size(), 1);
        QCOMPARE(_navigations[0].value("type").toString(), QStringLiteral("user_q_on_id"));
    }

    // Back from a list opened on the profile shows the profile as it was, not asked again.
    void backShowsProfileAsItWas() {
        openMember(member(OTHER));
        // The record said not following, so this flip is a state that exists on the page alone. A
        // profile built again from that record would lose it.
        tapPart("cont/btn_sub");
        _fake->clear();
        // Called directly, as the way from a tap to the list is covered by `fiveButtons`.
        page()->openList("btn_sub_on_me");
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_USERS_LIST);
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_BACK}}));
        QVERIFY(page());
        QCOMPARE(page()->toggleFrame(), int(UserPage::FRAME_FOLLOWING));
        // Run so that a second `user_info` request, had the return queued one, would be sent and
        // recorded before the check.
        flush();
        QVERIFY(sent("user_info").isEmpty());
        // And it takes taps as before.
        tapPart("cont/btn_sub");
        // The second flip starts from the state kept across the return and leads back to the
        // record's own.
        QCOMPARE(page()->toggleFrame(), int(UserPage::FRAME_NOT_FOLLOWING));
        tapPart("cont/block_btn/btn_a");
        // Answers open the main page, so from here on `page()` gives null.
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
    }
};

// The generated .moc has to follow the class, because the Q_OBJECT class is defined in this source
// and not in a header.
QTEST_MAIN(TestUserPage)
#include "tst_userpage.moc"
