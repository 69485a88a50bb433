/*
 * Checks the client's shared state and its event bus through Qt Test. AppInfo and DeviceInfo are
 * used through static calls and fields, so what one case stores would still be there for the next,
 * and a reset runs before each case. The dispatcher tests instead build their own EventDispatcher
 * on the stack and record calls in local variables, which lets them check order, removal and
 * lifetime in isolation.
 */
#include "TestEnv.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"

#include <QtTest>

// Qt Test runs the private slots as tests, and a slot named like a test plus "_data" supplies its
// rows rather than running as a test itself.
class TestAppState : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and again before every data row, so a row such
    // as "no dictionary" does not depend on which rows ran earlier.
    void init() { resetClientState(); }

    void wordRules_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no dictionary") << false << 28 << "ru" << QString("словарь не загружен");
        QTest::newRow("current language") << true << 28 << "en" << QString("New questions");
        QTest::newRow("missing id") << true << 999 << "en" << QString("нет перевода - 999");
        QTest::newRow("missing language") << true << 28 << "de" << QString("нет перевода - 28");
        // A null text counts as missing and gives the fallback with the id, while the empty text
        // in the next row is a real translation and comes back as it is.
        QTest::newRow("null text") << true << 29 << "en" << QString("нет перевода - 29");
        QTest::newRow("empty text stays empty") << true << 30 << "en" << QString("");
        QTest::newRow("placeholder kept") << true << 389 << "en" << QString("Rating #rate");
    }
    void wordRules() {
        QFETCH(bool, loaded);
        QFETCH(int, id);
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        if (loaded) {
            AppInfo::newWord(28, QJsonObject{{"en", "New questions"}, {"ru", "Новые"}});
            AppInfo::newWord(29, QJsonObject{{"en", QJsonValue::Null}});
            AppInfo::newWord(30, QJsonObject{{"en", ""}});
            AppInfo::newWord(389, QJsonObject{{"en", "Rating #rate"}});
        }
        // The language is set after the words are stored, so word() has to pick the translation at
        // lookup time, not when newWord() runs.
        AppInfo::setLang(lang);
        QCOMPARE(AppInfo::word(id), expected);
    }

    void wordOtherLanguageAndReplace() {
        AppInfo::newWord(28, QJsonObject{{"en", "New"}, {"ru", "Новые"}});
        QCOMPARE(AppInfo::word(28), QStringLiteral("Новые")); // "ru" until told otherwise
        QCOMPARE(AppInfo::word(28, "en"), QStringLiteral("New"));
        // Storing an id again replaces its whole entry instead of merging languages: after this
        // call 28 has only "ru", so asking for "en" gives the fallback.
        AppInfo::newWord(28, QJsonObject{{"ru", "Свежие"}});
        QCOMPARE(AppInfo::word(28, "en"), QStringLiteral("нет перевода - 28"));
    }

    void myId_data() {
        QTest::addColumn<bool>("hasUser");
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<int>("expected");
        QTest::newRow("no record") << false << QJsonValue() << 0;
        QTest::newRow("id 0") << true << QJsonValue(0) << 0;
        QTest::newRow("number") << true << QJsonValue(17) << 17;
        QTest::newRow("digits text") << true << QJsonValue("23") << 23;
        // Text that is not a number and values of the wrong type both give 0, the same result as
        // having no user record, so callers cannot tell these cases apart by the id.
        QTest::newRow("junk") << true << QJsonValue("abc") << 0;
        QTest::newRow("wrong type") << true << QJsonValue(QJsonArray{1}) << 0;
    }
    void myId() {
        QFETCH(bool, hasUser);
        QFETCH(QJsonValue, id);
        QFETCH(int, expected);
        if (hasUser)
            AppInfo::setUser(QJsonObject{{"id", id}});
        QCOMPARE(AppInfo::myId(), expected);
    }

    void languagesTable() {
        const auto& langs = AppInfo::allLang();
        QCOMPARE(langs.size(), 5);
        QCOMPARE(langs.at(1), qMakePair(QStringLiteral("ua"), QStringLiteral("Українська")));
        QStringList codes;
        for (const auto& l : langs)
            codes << l.first;
        // The order is compared as well as the content, so inserting or reordering a language
        // fails here even if the size stays right.
        QCOMPARE(codes, (QStringList{"ru", "ua", "en", "es", "de"}));
    }

    void deviceGeometry_data() {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<QString>("orientation");
        QTest::addColumn<double>("scale");
        QTest::newRow("phone portrait") << 360.0 << 640.0 << "portrait" << 0.5;
        QTest::newRow("landscape 1280") << 1280.0 << 720.0 << "landscape" << 1.0;
        // Equal sides count as landscape, and the scale then comes from the 1280 design width: 800
        // / 1280 = 0.625, whereas 800 / 720 would be above 1.
        QTest::newRow("square is landscape") << 800.0 << 800.0 << "landscape" << 0.625;
        QTest::newRow("design size") << 720.0 << 1280.0 << "portrait" << 1.0;
        // Before a size is known the scale is 1.0, not 0, which keeps it usable as a divisor.
        QTest::newRow("no size yet") << 0.0 << 0.0 << "landscape" << 1.0;
    }
    void deviceGeometry() {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(QString, orientation);
        QFETCH(double, scale);
        QCOMPARE(DeviceInfo::orientationFor(w, h), orientation);
        QCOMPARE(DeviceInfo::scaleFactorFor(w, h), scale);
    }

    void designPoints() {
        // Design points are screen pixels divided by the scale: 360 / 0.5 = 720 and 640 / 0.5 =
        // 1280.
        DeviceInfo::scaleFactor = 0.5;
        DeviceInfo::screenWidth = 360;
        DeviceInfo::screenHeight = 640;
        QCOMPARE(DeviceInfo::screenWidthVector(), 720.0);
        QCOMPARE(DeviceInfo::screenHeightVector(), 1280.0);
    }

    void busRunsListenersInOrderBeforeReturning() {
        EventDispatcher stage;
        QStringList calls;
        stage.addEventListener(AppEvent::PRESS_BTN, nullptr, [&](const AppEvent& e) {
            calls << "first:" + e.data().value("btn").toString();
            // A listener added during a dispatch waits for the next one.
            stage.addEventListener(AppEvent::PRESS_BTN, nullptr,
                                   [&](const AppEvent&) { calls << "late"; });
        });
        int second = stage.addEventListener(AppEvent::PRESS_BTN, nullptr,
                                            [&](const AppEvent&) { calls << "second"; });
        stage.addEventListener(AppEvent::TOAST, nullptr,
                               [&](const AppEvent&) { calls << "toast"; });
        stage.dispatchEvent(AppEvent(AppEvent::PRESS_BTN, {{"btn", "bm"}}));
        QCOMPARE(calls, (QStringList{"first:bm", "second"}));
        calls.clear();
        stage.removeEventListener(second);
        // No data is passed this time, so "btn" reads as empty text and the entry is just
        // "first:". The "late" listener added in the first dispatch now runs once; the one added
        // during this dispatch is again held back.
        stage.dispatchEvent(AppEvent(AppEvent::PRESS_BTN));
        QCOMPARE(calls, (QStringList{"first:", "late"}));
    }

    void listenersDieWithTheirOwner() {
        EventDispatcher stage;
        int heard = 0;
        auto* page = new QObject;
        // Passing page as the owner ties the listener to that object's lifetime, so deleting it is
        // enough and no id has to be kept for removal.
        stage.addEventListener(AppEvent::ROTATE, page, [&](const AppEvent&) { ++heard; });
        stage.dispatchEvent(AppEvent(AppEvent::ROTATE));
        delete page;
        stage.dispatchEvent(AppEvent(AppEvent::ROTATE));
        QCOMPARE(heard, 1);
        QVERIFY(!stage.hasEventListener(AppEvent::ROTATE));
    }

    void listenerRemovedDuringDispatchDoesNotRun() {
        EventDispatcher stage;
        QStringList calls;
        // Captured by reference because the id is known only after the second listener is
        // registered; the first lambda reads it when the event is dispatched.
        int victim = 0;
        stage.addEventListener(AppEvent::EXIT, nullptr, [&](const AppEvent&) {
            calls << "a";
            stage.removeEventListener(victim);
        });
        victim =
            stage.addEventListener(AppEvent::EXIT, nullptr, [&](const AppEvent&) { calls << "b"; });
        stage.dispatchEvent(AppEvent(AppEvent::EXIT));
        QCOMPARE(calls, QStringList{"a"});
    }

    void refTurnsNullWithItsDispatcher() {
        // A Ref starts out null, follows the dispatcher it was taken from, and reads null again
        // once that dispatcher leaves the inner scope, so holders can test it instead of keeping a
        // dangling pointer.
        EventDispatcher::Ref ref;
        QCOMPARE(ref.get(), nullptr);
        {
            EventDispatcher stage;
            ref = stage.ref();
            QCOMPARE(ref.get(), &stage);
        }
        QCOMPARE(ref.get(), nullptr);
    }
};

// The moc include after this is needed because the Q_OBJECT class is defined in a .cpp file, so
// its generated code must be compiled where the class is visible.
QTEST_MAIN(TestAppState)
#include "tst_appstate.moc"
