#include "FakeService.h"
#include "SignedInClient.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "api/Api.h"
#include "ask/AskRules.h"
#include "ask/NewQ.h"
#include "ask/OprosItem.h"
#include "ask/QuestionDraft.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/ImgChooserCallback.h"
#include "images/ImgChooser.h"
#include "images/ImgChooserItem.h"
#include "platform/StorageRoots.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "shell/Toast.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LineInput.h"
#include "ui/LoaderCircle.h"
#include "ui/ScrollController.h"
#include "ui/Stage.h"
#include "ui/TextArea.h"
#include "ui/TextBox.h"
#include "ui/TintEffect.h"

#include <QBuffer>
#include <QDir>
#include <QGraphicsScene>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray body(const QString& method, const QJsonObject& fields = {}) {
    QJsonObject o = fields;
    o.insert("method", method);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Seventy characters in two words.
QString seventy() {
    return QString(34, u'д') + u' ' + QString(35, u'ы');
}

bool greyed(QGraphicsItem* item) {
    auto* fx = item ? qobject_cast<TintEffect*>(item->graphicsEffect()) : nullptr;
    return fx && fx->strength() > 0.5;
}

} // namespace

// The new question form in a signed-in client against a scripted service, touched through the
// window: its checks, the poll panel, photos and smiles, the rating rule, the reply, and the
// draft that outlives a lost request.
class TestNewQ : public QObject {
    Q_OBJECT

    SignedInClient _client;
    Main* _main = nullptr;
    FakeService* _fake = nullptr;
    QList<QByteArray> _newQReplies;
    bool _holdNewQ = false;
    int _nextPhoto = 100;
    QStringList _toasts;
    QList<QVariantMap> _navigations;
    QList<QVariantMap> _buttons;
    QList<QVariantMap> _smiles;

    NewQ* form() { return qobject_cast<NewQ*>(_main->pages()->currentPage()); }
    QList<FakeService::Request> sent(const QString& method) { return _fake->requestsFor(method); }

    static QPointF centreOf(QGraphicsItem* item) {
        return item->mapToScene(item->boundingRect() | item->childrenBoundingRect())
            .boundingRect()
            .center();
    }
    void tap(QGraphicsItem* item) {
        QVERIFY(item);
        viewTap(_main->view(), centreOf(item));
    }
    void tapPart(const QString& path) { tap(form()->drawing()->part(path)); }
    void tapRow(int row, const QString& name) {
        OprosItem* r = form()->opros().at(row);
        tap(name == OprosItem::TXT ? static_cast<QGraphicsItem*>(r->input())
                                   : r->drawing()->item(name));
    }
    // Lets the queue send what waits and the service's replies come in.
    void settle() {
        QVERIFY(pumpQueue([] { return Api::instance()->queueLength() == 0; }, 200));
    }
    void openForm() {
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_NEW_QUESTION}}));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(form());
        QVERIFY(form()->isInited());
        _fake->clear();
        _toasts.clear();
        _navigations.clear();
    }
    void fill(const QString& title, const QString& text = {}) {
        form()->titleInput()->textBox()->setText(title);
        form()->textInput()->setText(text);
    }
    // The options as typed into the panel's rows, adding rows as needed, the panel left open.
    void options(const QStringList& texts) {
        tapPart("btn_opros");
        while (form()->opros().size() < texts.size())
            tapPart("opros/btn_var");
        for (int i = 0; i < texts.size(); ++i)
            form()->opros().at(i)->setText(texts.at(i));
    }
    QStringList rowTexts() {
        QStringList texts;
        for (OprosItem* row : form()->opros())
            texts << row->text();
        return texts;
    }
    // The photo button opens the image chooser over everything; the back key closes it.
    void openAndCloseChooser() {
        tapPart("btn_img");
        QVERIFY(_main->imgChooserShown());
        QTest::keyClick(_main->view(), Qt::Key_Escape);
        QVERIFY(!_main->imgChooserShown());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_NEW_QUESTION);
    }
    void setRating(const QJsonValue& rating, const QJsonValue& limit) {
        QJsonObject user = AppInfo::user();
        user.insert("rating", rating);
        AppInfo::setUser(user);
        AppInfo::setCnst(QJsonObject{{"RATING_NQ", limit}});
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        QuestionDraft::clear();
        _newQReplies.clear();
        _holdNewQ = false;
        _nextPhoto = 100;
        _client.setScript([this](const FakeService::Request& r) {
            if (r.path == QLatin1String("/mobile/upload.php"))
                return FakeService::Reaction(FakeService::Action::Respond,
                                             "id=" + QByteArray::number(_nextPhoto++),
                                             "text/plain");
            if (r.method() == "new_q") {
                if (_holdNewQ)
                    return FakeService::hold();
                if (!_newQReplies.isEmpty())
                    return FakeService::json(_newQReplies.takeFirst());
            }
            return FakeService::json(FakeService::echo(r));
        });
        QVERIFY(_client.start(QSize(360, 640),
                              SignedInClient::withWordIds(SignedInClient::linkedFirst())));
        _main = _client.main();
        _fake = _client.service();
        settle();
        EventDispatcher* stage = AppInfo::stage();
        stage->addEventListener(AppEvent::TOAST, this, [this](const AppEvent& e) {
            _toasts << e.data().value("text").toString();
        });
        stage->addEventListener(AppEvent::CHANGE_PAGE, this,
                                [this](const AppEvent& e) { _navigations << e.data(); });
        stage->addEventListener(AppEvent::PRESS_BTN, this,
                                [this](const AppEvent& e) { _buttons << e.data(); });
        stage->addEventListener(AppEvent::SHOW_SMILE, this,
                                [this](const AppEvent& e) { _smiles << e.data(); });
        _buttons.clear();
        _smiles.clear();
        openForm();
    }
    void cleanup() {
        _client.stop();
        _main = nullptr;
        QuestionDraft::clear();
    }

    // The form as it opens: its texts, both inputs empty with their hints, the panel hidden,
    // outside the history.
    void opensEmpty() {
        QCOMPARE(_main->headerTitle(), QStringLiteral("w261"));
        QCOMPARE(form()->heading()->toPlainText(), QStringLiteral("w237"));
        QCOMPARE(form()->drawing()->text("btn/txt")->toPlainText(), QStringLiteral("w320"));
        QCOMPARE(form()->drawing()->text("btn_opros/txt")->toPlainText(), QStringLiteral("w428"));
        QCOMPARE(form()->drawing()->text("opros/btn/txt")->toPlainText(), QStringLiteral("Ok"));
        QCOMPARE(form()->drawing()->text("opros/btn_var/txt")->toPlainText(),
                 QStringLiteral("w449"));
        QCOMPARE(form()->titleInput()->text(), QString());
        QCOMPARE(form()->textInput()->text(), QString());
        QVERIFY(form()->drawing()->text("txt_ph")->isVisible());
        QCOMPARE(form()->drawing()->text("txt_ph")->toPlainText(), QStringLiteral("w286"));
        QCOMPARE(form()->drawing()->text("txt2_ph")->toPlainText(), QStringLiteral("w333"));
        QVERIFY(!form()->isPollOpen());
        QVERIFY(form()->opros().isEmpty());
        QVERIFY(!form()->progress()->isVisible());
        QCOMPARE(_main->pages()->historySize(), 1);
        // Laid out one below the other at the design width.
        const QRectF title = form()->drawing()->part("txt_bg")->mapRectToScene(
            form()->drawing()->part("txt_bg")->contentRect());
        const QRectF text = form()->drawing()->part("txt_bg2")->mapRectToScene(
            form()->drawing()->part("txt_bg2")->contentRect());
        QCOMPARE(qRound(title.width()), qRound(DeviceInfo::screenWidth - 2 * 10 * 0.5));
        QVERIFY(text.top() >= title.bottom());
    }

    // Typing into the title through the keyboard hides its hint; emptying it shows it again.
    void placeholdersFollowTheMember() {
        _main->view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_main->view()));
        tap(form()->titleInput());
        QTest::keyClicks(_main->view()->viewport(), "Tea time");
        QCOMPARE(form()->titleInput()->text(), QStringLiteral("Tea time"));
        QVERIFY(!form()->drawing()->text("txt_ph")->isVisible());
        QVERIFY(form()->drawing()->text("txt2_ph")->isVisible());
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(_main->view()->viewport(), Qt::Key_Backspace);
        QCOMPARE(form()->titleInput()->text(), QString());
        QVERIFY(form()->drawing()->text("txt_ph")->isVisible());
        // Return in the title goes on to the text, below its hint.
        QTest::keyClick(_main->view()->viewport(), Qt::Key_Return);
        QTest::keyClicks(_main->view()->viewport(), "Green");
        QCOMPARE(form()->textInput()->text(), QStringLiteral("Green"));
        QVERIFY(!form()->drawing()->text("txt2_ph")->isVisible());
    }

    // A turn stretches the boxes and their inputs to the new width; the option rows too.
    void turnStretchesTheInputs() {
        options({"a", "b"});
        tapPart("opros/btn");
        _main->view()->resize(640, 360);
        QTRY_COMPARE(DeviceInfo::screenWidth, 640.0);
        const double W = DeviceInfo::screenWidthVector();
        QCOMPARE(form()->drawing()->part("txt_bg")->width(), W - 20);
        QCOMPARE(form()->titleInput()->windowWidth(), W - 40);
        QCOMPARE(form()->drawing()->part("txt_bg2")->width(), W - 20);
        for (OprosItem* row : form()->opros()) {
            QCOMPARE(row->width(), W - 20);
            // The controls keep their place at the right end, inside the box.
            const QRectF del = row->drawing()->item(OprosItem::TXT_DEL)->sceneBoundingRect();
            const QRectF box = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
            QVERIFY(box.contains(del));
            QVERIFY(box.right() - del.right() < 20);
            QVERIFY(row->input()->sceneBoundingRect().right() < del.left());
        }
    }

    // A text taller than its box slides up so that the line with the caret shows.
    void longTextKeepsTheCaretInView() {
        _main->view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_main->view()));
        tap(form()->drawing()->part("txt_bg2"));
        QVERIFY(form()->textInput()->textBox()->hasFocus());
        for (int i = 0; i < 12; ++i) {
            QTest::keyClicks(_main->view()->viewport(), QStringLiteral("line %1").arg(i));
            QTest::keyClick(_main->view()->viewport(), Qt::Key_Return);
        }
        TextArea* area = form()->textInput();
        QVERIFY(area->scrollY() > 0);
        QCOMPARE(area->textBox()->y(), -area->scrollY());
        QCOMPARE(area->text().count('\n'), 12);
        // Back at the start, the first line shows again.
        QTest::keyClick(_main->view()->viewport(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(area->scrollY(), 0.0);
    }

    // The four checks of the ask button, at their boundaries and in their order; what passes
    // is sent as typed, with the options that count numbered without gaps.
    void askChecks_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("options"); // empty: the panel is never opened
        QTest::addColumn<int>("toast");           // 0: sent
        QTest::addColumn<QStringList>("vars");
        QTest::newRow("no title") << "" << QStringList() << 314 << QStringList();
        QTest::newRow("blanks only") << "   " << QStringList() << 314 << QStringList();
        QTest::newRow("seventy characters") << seventy() << QStringList() << 0 << QStringList();
        QTest::newRow("seventy with blanks around")
            << "  " + seventy() + "  " << QStringList() << 0 << QStringList();
        QTest::newRow("seventy-one characters")
            << seventy() + u'ы' << QStringList() << 455 << QStringList();
        QTest::newRow("seventy emoji count as seventy")
            << QString::fromUtf8("😀").repeated(34) + u' ' + QString::fromUtf8("😀").repeated(35)
            << QStringList() << 0 << QStringList();
        QTest::newRow("length before the blank rule")
            << QString(71, u'ж') << QStringList() << 455 << QStringList();
        QTest::newRow("one word") << "Tea" << QStringList() << 456 << QStringList();
        QTest::newRow("one word in blanks") << "  Tea  " << QStringList() << 456 << QStringList();
        QTest::newRow("two words") << "Tea time" << QStringList() << 0 << QStringList();
        QTest::newRow("the title before the options")
            << "" << QStringList{"a", ""} << 314 << QStringList();
        QTest::newRow("one blank option of two")
            << "Tea or coffee?" << QStringList{"Tea", "  "} << 451 << QStringList();
        QTest::newRow("both options blank: no poll")
            << "Tea or coffee?" << QStringList{"", " "} << 0 << QStringList();
        QTest::newRow("middle option blank")
            << "Tea or coffee?" << QStringList{" Tea ", "", "Coffee"} << 0
            << QStringList{"Tea", "Coffee"};
        QTest::newRow("two options") << "Tea or coffee?" << QStringList{"Tea", "Coffee"} << 0
                                     << QStringList{"Tea", "Coffee"};
    }
    void askChecks() {
        QFETCH(QString, title);
        QFETCH(QStringList, options);
        QFETCH(int, toast);
        QFETCH(QStringList, vars);
        fill(title, "  some text  ");
        if (!options.isEmpty()) {
            this->options(options);
            tapPart("opros/btn");
            QVERIFY(!form()->isPollOpen());
        }
        tapPart("btn");
        if (toast) {
            QCOMPARE(_toasts, QStringList{QStringLiteral("w%1").arg(toast)});
            QVERIFY(!form()->isSending());
            settle();
            QCOMPARE(sent("new_q").size(), 0);
            return;
        }
        QVERIFY(_toasts.isEmpty());
        QVERIFY(form()->isSending());
        QVERIFY(form()->progress()->isVisible());
        settle();
        const auto r = sent("new_q");
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value("title"), title);
        QCOMPARE(r[0].value("text"), QStringLiteral("  some text  "));
        for (int i = 0; i < vars.size(); ++i)
            QCOMPARE(r[0].value(QStringLiteral("var-%1").arg(i + 1)), vars.at(i));
        QVERIFY(!r[0].has(QStringLiteral("var-%1").arg(vars.size() + 1)));
        QVERIFY(!r[0].has("upload1"));
    }

    // The poll button adds two options the first time only; OK and the back key close the
    // panel and keep what was typed; the back key then leaves the form.
    void pollPanelOpensAndCloses() {
        tapPart("btn_opros");
        QVERIFY(form()->isPollOpen());
        QCOMPARE(form()->opros().size(), 2);
        form()->opros().at(0)->setText("Tea");
        tapPart("opros/btn");
        QVERIFY(!form()->isPollOpen());
        tapPart("btn_opros");
        QCOMPARE(rowTexts(), (QStringList{"Tea", ""}));
        // While it is open the form under it takes no taps.
        fill("Tea or coffee?");
        viewTap(_main->view(), centreOf(form()->drawing()->part("btn")));
        QVERIFY(!form()->isSending());
        QTest::keyClick(_main->view(), Qt::Key_Escape);
        QVERIFY(!form()->isPollOpen());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_NEW_QUESTION);
        QTest::keyClick(_main->view(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
    }

    // Up to ten options: the tenth greys the add button, which then answers with word 450;
    // removing one gives it back its colour.
    void tenOptionsAndBackToNine() {
        tapPart("btn_opros");
        for (int i = 2; i < NewQ::MAX_OPROS; ++i)
            tapPart("opros/btn_var");
        QCOMPARE(form()->opros().size(), 10);
        QVERIFY(greyed(form()->drawing()->part("opros/btn_var")));
        QVERIFY(_toasts.isEmpty());
        tapPart("opros/btn_var");
        QCOMPARE(_toasts, QStringList{"w450"});
        QCOMPARE(form()->opros().size(), 10);
        for (int i = 0; i < 10; ++i)
            form()->opros().at(i)->setText(QString::number(i));
        // The list starts at its top after every change; the third row's delete is in view.
        tapRow(2, OprosItem::TXT_DEL);
        QCOMPARE(form()->opros().size(), 9);
        QCOMPARE(rowTexts(), (QStringList{"0", "1", "3", "4", "5", "6", "7", "8", "9"}));
        for (int i = 0; i < 9; ++i)
            QCOMPARE(form()->opros().at(i)->id(), i);
        QVERIFY(!greyed(form()->drawing()->part("opros/btn_var")));
        tapPart("opros/btn_var");
        QCOMPARE(form()->opros().size(), 10);
        QCOMPARE(_toasts.size(), 1);
    }

    // Arrows swap texts with the neighbour; the first row's up and the last row's down are
    // grey and do nothing.
    void arrowsSwapTexts_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("arrow");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("first up") << 0 << OprosItem::TXT_UP << QStringList{"a", "b", "c"};
        QTest::newRow("last down") << 2 << OprosItem::TXT_DOWN << QStringList{"a", "b", "c"};
        QTest::newRow("middle up") << 1 << OprosItem::TXT_UP << QStringList{"b", "a", "c"};
        QTest::newRow("middle down") << 1 << OprosItem::TXT_DOWN << QStringList{"a", "c", "b"};
        QTest::newRow("first down") << 0 << OprosItem::TXT_DOWN << QStringList{"b", "a", "c"};
    }
    void arrowsSwapTexts() {
        QFETCH(int, row);
        QFETCH(QString, arrow);
        QFETCH(QStringList, after);
        options({"a", "b", "c"});
        QList<OprosItem*> rows = form()->opros();
        tapRow(row, arrow);
        QCOMPARE(rowTexts(), after);
        // Texts move, rows stay.
        QCOMPARE(form()->opros(), rows);
        QVERIFY(rows[0]->isUpGrey() && !rows[0]->isDownGrey());
        QVERIFY(!rows[1]->isUpGrey() && !rows[1]->isDownGrey());
        QVERIFY(!rows[2]->isUpGrey() && rows[2]->isDownGrey());
    }

    void oneOptionHasBothArrowsGrey() {
        options({"a", "b"});
        tapRow(1, OprosItem::TXT_DEL);
        QCOMPARE(form()->opros().size(), 1);
        QVERIFY(form()->opros()[0]->isUpGrey() && form()->opros()[0]->isDownGrey());
        tapRow(0, OprosItem::TXT_DEL);
        QVERIFY(form()->opros().isEmpty());
        // No rows at all is a question without a poll; the panel adds none while open.
        tapPart("opros/btn");
        fill("Tea time");
        tapPart("btn");
        settle();
        QCOMPARE(sent("new_q").size(), 1);
        QVERIFY(!sent("new_q")[0].has("var-1"));
    }

    // A tap on an option's input gives it the keys.
    void tapOnAnOptionFocusesIt() {
        options({"a", "b"});
        _main->view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_main->view()));
        tapRow(1, OprosItem::TXT);
        QVERIFY(form()->opros()[1]->input()->textBox()->hasFocus());
        QTest::keyClicks(_main->view()->viewport(), "c");
        QCOMPARE(rowTexts(), (QStringList{"a", "bc"}));
    }

    // The rating rule: below the limit the member sees the warning with the rating in it
    // instead of the two buttons.
    void ratingRule_data() {
        QTest::addColumn<QJsonValue>("rating");
        QTest::addColumn<QJsonValue>("limit");
        QTest::addColumn<bool>("may");
        QTest::newRow("at the limit") << QJsonValue(-10) << QJsonValue(10) << true;
        QTest::newRow("one below") << QJsonValue(-11) << QJsonValue(10) << false;
        QTest::newRow("as texts") << QJsonValue("-11") << QJsonValue("10") << false;
        QTest::newRow("no limit sent") << QJsonValue(-1) << QJsonValue() << false;
        QTest::newRow("high rating") << QJsonValue(154) << QJsonValue(10) << true;
    }
    void ratingRule() {
        QFETCH(QJsonValue, rating);
        QFETCH(QJsonValue, limit);
        QFETCH(bool, may);
        AppInfo::newWord(389, QJsonObject{{"ru", "Rating #rate is low, #rate"}});
        setRating(rating, limit);
        openForm();
        QCOMPARE(form()->drawing()->part("btn")->isVisible(), may);
        QCOMPARE(form()->drawing()->part("btn_opros")->isVisible(), may);
        QCOMPARE(form()->ratingWarning()->isVisible(), !may);
        QCOMPARE(form()->ratingWarning()->toPlainText(),
                 QStringLiteral("Rating %1 is low, #rate")
                     .arg(rating.isString() ? rating.toString() : QString::number(rating.toInt())));
        // Turning the device keeps the rule.
        _main->view()->resize(640, 360);
        QTRY_COMPARE(DeviceInfo::screenWidth, 640.0);
        QCOMPARE(form()->ratingWarning()->isVisible(), !may);
    }

    // Photos: the photo button asks the shell for the chooser with the form's key; the
    // chooser's answer shows their number and goes out as upload1, upload2, ...
    void photosFromTheChooser() {
        openAndCloseChooser();
        QCOMPARE(_buttons.size(), 1);
        QCOMPARE(_buttons[0].value("btn").toString(), Const::BTN_IMG_CHOOSER);
        QCOMPARE(_buttons[0].value("key").toString(), QString());
        const ImgChooserCallback func = _buttons[0].value("func").value<ImgChooserCallback>();
        QVERIFY(func);
        func({{"key", "/sdcard/a.jpg#5*/sdcard/b.jpg#7"}, {"id", QVariantList{5, 7}}});
        QCOMPARE(form()->drawing()->part("btn_img")->currentFrame(), 2);
        QCOMPARE(form()->drawing()->text("btn_img/txt")->toPlainText(), QStringLiteral("2"));
        openAndCloseChooser();
        QCOMPARE(_buttons.size(), 2);
        QCOMPARE(_buttons[1].value("key").toString(),
                 QStringLiteral("/sdcard/a.jpg#5*/sdcard/b.jpg#7"));
        fill("Tea time");
        tapPart("btn");
        settle();
        QCOMPARE(sent("new_q").size(), 1);
        QCOMPARE(sent("new_q")[0].value("upload1"), QStringLiteral("5"));
        QCOMPARE(sent("new_q")[0].value("upload2"), QStringLiteral("7"));
        QVERIFY(!sent("new_q")[0].has("upload3"));
        // A choice of nothing goes back to frame 1 and an empty label.
        _buttons[1].value("func").value<ImgChooserCallback>()(
            {{"key", ""}, {"id", QVariantList{}}});
        QCOMPARE(form()->drawing()->part("btn_img")->currentFrame(), 1);
        QCOMPARE(form()->drawing()->text("btn_img/txt")->toPlainText(), QString());
    }

    // The whole way with the device's image chooser: two pictures ticked and uploaded, OK,
    // and their ids go out with the question; the chooser opens again on the form's key.
    void photosThroughTheChooser() {
        QTemporaryDir home;
        const QString dcim = home.filePath("storage/DCIM");
        QVERIFY(QDir().mkpath(dcim));
        for (int i = 0; i < 2; ++i) {
            QImage image(60, 40, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 120, 200, 220));
            QVERIFY(image.save(QStringLiteral("%1/p%2.jpg").arg(dcim).arg(i), "JPEG"));
        }
        StorageRoots::setOverride({home.filePath("storage")});
        StorageRoots::setUserDirectory(home.path());
        ImgChooser* chooser = _main->imgChooser();
        auto scan = [&] {
            QSignalSpy scanned(chooser, &ImgChooser::scanned);
            Clock::advance(ImgChooser::SCAN_DELAY);
            QTRY_COMPARE_WITH_TIMEOUT(scanned.size(), 1, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(
                std::all_of(chooser->cells().begin(), chooser->cells().end(),
                            [](ImgChooserItem* c) { return c->hasThumbnail(); }),
                10000);
            Clock::advance(1000);
        };
        tapPart("btn_img");
        QVERIFY(_main->imgChooserShown());
        scan();
        QCOMPARE(chooser->cells().size(), 2);
        for (int i = 0; i < 2; ++i) {
            QSignalSpy ended(chooser->cells().at(i), &ImgChooserItem::uploadEnded);
            viewTap(_main->view(), chooser->cells().at(i)->mapToScene(QPointF(100, 100)));
            QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
            Clock::advance(1000);
        }
        viewTap(_main->view(), chooser->okButton()->sceneBoundingRect().center());
        Clock::advance(1000);
        QVERIFY(!_main->imgChooserShown());
        QCOMPARE(form()->photoId().size(), 2);
        QCOMPARE(form()->drawing()->text("btn_img/txt")->toPlainText(), QStringLiteral("2"));
        fill("Tea time");
        tapPart("btn");
        settle();
        QCOMPARE(sent("new_q").size(), 1);
        QStringList ids{sent("new_q")[0].value("upload1"), sent("new_q")[0].value("upload2")};
        ids.sort();
        QCOMPARE(ids, (QStringList{"100", "101"}));
        QVERIFY(!form()->key().isEmpty());
        tapPart("btn_img");
        QVERIFY(_main->imgChooserShown());
        QCOMPARE(_buttons.last().value("key").toString(), form()->key());
        QTest::keyClick(_main->view(), Qt::Key_Escape);
        StorageRoots::setOverride({});
        StorageRoots::setUserDirectory({});
    }

    // The chooser may answer after the form has gone: nothing happens then.
    void chooserAnswerAfterTheFormHasGone() {
        openAndCloseChooser();
        QCOMPARE(_buttons.size(), 1);
        const ImgChooserCallback func = _buttons.last().value("func").value<ImgChooserCallback>();
        QTest::keyClick(_main->view(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!form());
        func({{"key", "k"}, {"id", QVariantList{1}}});
    }

    // The smile button hands the text input to the smile picker, which appends to it.
    void smileGoesIntoTheText() {
        form()->textInput()->setText("Hello");
        tapPart("btn_smile");
        QCOMPARE(_smiles.size(), 1);
        QCOMPARE(_smiles[0].value("tf").value<QObject*>(), form()->textInput()->textBox());
        QVERIFY(_main->smilePicker());
    }

    // The reply: with the new question's id the question opens; without one the form stays
    // as it was, filled in, and can be sent again.
    void reply_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("opens");
        QTest::newRow("new question") << body("new_q", {{"question_id", 321}}) << qint64(321);
        QTest::newRow("id as text") << body("new_q", {{"question_id", "321"}}) << qint64(321);
        QTest::newRow("refused") << body("new_q", {{"error", "title too long"}}) << qint64(0);
        QTest::newRow("no question id") << body("new_q") << qint64(0);
        QTest::newRow("junk id") << body("new_q", {{"question_id", "soon"}}) << qint64(0);
    }
    void reply() {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, opens);
        _newQReplies << reply;
        fill("Tea time", "details");
        tapPart("btn");
        settle();
        // The menu asks for the new counts and rating either way (once more when the
        // question that opens has loaded).
        QCOMPARE(sent("unread_notice").size(), 1 + sent("get_one_q").size());
        QCOMPARE(sent("get_rating").size(), 1 + sent("get_one_q").size());
        if (opens) {
            QCOMPARE(_navigations.size(), 1);
            QCOMPARE(_navigations[0].value("page").toString(), Const::PAGE_QUESTION);
            QCOMPARE(_navigations[0].value("id").toLongLong(), opens);
            QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
            QVERIFY(!QuestionDraft::has());
            return;
        }
        QVERIFY(_navigations.isEmpty());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_NEW_QUESTION);
        QCOMPARE(form()->titleInput()->text(), QStringLiteral("Tea time"));
        QVERIFY(!form()->progress()->isVisible());
        QVERIFY(!form()->isSending());
        tapPart("btn");
        settle();
        QCOMPARE(sent("new_q").size(), 2);
    }

    // A second tap while the question is on its way asks nothing more.
    void secondTapWhileSending() {
        _holdNewQ = true;
        fill("Tea time");
        tapPart("btn");
        QVERIFY(pumpQueue([this] { return _fake->heldCount() == 1; }));
        tapPart("btn");
        _fake->releaseHeld(body("new_q", {{"question_id", 5}}));
        settle();
        QCOMPARE(sent("new_q").size(), 1);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_QUESTION);
    }

    // A new_q that gets no reply takes the member back and releases the form; the question
    // is kept, the next form starts from it, and a question the site took is no draft.
    void lostRequestKeepsTheDraft() {
        _holdNewQ = true;
        fill("Tea or coffee?", "  details  ");
        options({"Tea", "", "Coffee"});
        tapPart("opros/btn");
        openAndCloseChooser();
        QCOMPARE(_buttons.size(), 1);
        _buttons.last().value("func").value<ImgChooserCallback>()(
            {{"key", "/sdcard/a.jpg#9"}, {"id", QVariantList{9}}});
        tapPart("btn");
        QVERIFY(pumpQueue([this] { return _fake->heldCount() == 1; }));
        Clock::advance(2 * Api::WDT + Api::TICK);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(_main->toast()->text(), QStringLiteral("w421"));
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        QVERIFY(QuestionDraft::has());

        _holdNewQ = false;
        openForm();
        QCOMPARE(form()->titleInput()->text(), QStringLiteral("Tea or coffee?"));
        QCOMPARE(form()->textInput()->text(), QStringLiteral("  details  "));
        QVERIFY(!form()->drawing()->text("txt_ph")->isVisible());
        QCOMPARE(rowTexts(), (QStringList{"Tea", "", "Coffee"}));
        QCOMPARE(form()->key(), QStringLiteral("/sdcard/a.jpg#9"));
        QCOMPARE(form()->drawing()->part("btn_img")->currentFrame(), 2);
        _newQReplies << body("new_q", {{"question_id", 77}});
        tapPart("btn");
        settle();
        const auto r = sent("new_q");
        QCOMPARE(r.size(), 1);
        QCOMPARE(r[0].value("var-2"), QStringLiteral("Coffee"));
        QCOMPARE(r[0].value("upload1"), QStringLiteral("9"));
        QVERIFY(!QuestionDraft::has());
        openForm();
        QCOMPARE(form()->titleInput()->text(), QString());
        QVERIFY(form()->opros().isEmpty());
    }

    // The member left the form while the question was on its way and the site took it: the
    // draft goes, and nothing is opened for a form that is gone.
    void replyAfterTheFormWasLeft() {
        _holdNewQ = true;
        fill("Tea time");
        tapPart("btn");
        QVERIFY(pumpQueue([this] { return _fake->heldCount() == 1; }));
        QTest::keyClick(_main->view(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        _fake->releaseHeld(body("new_q", {{"question_id", 8}}));
        settle();
        QVERIFY(!QuestionDraft::has());
        QCOMPARE(_main->pages()->currentName(), Const::PAGE_MAIN);
        QVERIFY(_navigations.isEmpty());
    }

    // The rules alone, where the form's taps cannot reach: parameters of many photos and
    // options keep their order and numbering.
    void paramsNumbering() {
        const QVariantMap p = AskRules::params(" t ", "", {3, 1, 2}, {"", "x", " ", "y", "z "});
        QCOMPARE(p.value("title").toString(), QStringLiteral(" t "));
        QCOMPARE(p.value("upload1").toInt(), 3);
        QCOMPARE(p.value("upload3").toInt(), 2);
        QCOMPARE(p.value("var-1").toString(), QStringLiteral("x"));
        QCOMPARE(p.value("var-3").toString(), QStringLiteral("z"));
        QVERIFY(!p.contains("var-4"));
    }
};

QTEST_MAIN(TestNewQ)
#include "tst_newq.moc"
