// The client's settings for the social services' sign-in pages: built-in hosts, replaced
// per service from the command line, and refused when they name no service or nothing.
#include "account/LoginPrefixes.h"
#include "shell/ClientSettings.h"

#include <QtTest>

// Accepted values go the whole way: parse() reads the command line, apply() hands the prefixes to
// LoginPrefixes, and matches() is asked about one address. Refused values stop at parse(), so
// apply() is not called for them.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // No stored settings of a real installation take part.
        QCoreApplication::setOrganizationName(QStringLiteral("VopramoTest"));
        // The process id gives each running copy of the test its own application name, so two at
        // once do not share stored settings.
        QCoreApplication::setApplicationName(
            QStringLiteral("tst_settings_%1").arg(QCoreApplication::applicationPid()));
    }
    void cleanup() { LoginPrefixes::reset(); }

    void loginPrefixes_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("matches");
        const QStringList none;
        // "ya" is given twice and both prefixes must hold, so a repeated option adds to the
        // service's list. "go" is left out on purpose for the row that expects its built-in prefix
        // to remain.
        const QStringList local{"--login-prefix", "fb=http://127.0.0.1:9/login/fb/",
                                "--login-prefix", "ya=http://127.0.0.1:9/login/ya/",
                                "--login-prefix", "ya=http://127.0.0.1:9/login/ya-oauth/"};
        QTest::newRow("built-in facebook") << none << "fb"
                                           << "https://m.facebook.com/login.php" << true;
        QTest::newRow("built-in vk, plain http") << none << "vk"
                                                 << "http://oauth.vk.com/authorize" << true;
        QTest::newRow("built-in vk, not over https") << none << "vk"
                                                     << "https://oauth.vk.com/authorize" << false;
        QTest::newRow("built-in yandex's second") << none << "ya"
                                                  << "https://m.oauth.yandex.ru/x" << true;
        QTest::newRow("another service's page") << none << "go"
                                                << "https://m.facebook.com/" << false;
        // The address starts with the full text of the real host and then goes on, so comparing
        // the host's letters alone would accept it. The match has to reach the end of the host
        // name.
        QTest::newRow("a host that only begins alike")
            << none << "go"
            << "https://accounts.google.com.evil.example/" << false;
        QTest::newRow("given for facebook") << local << "fb"
                                            << "http://127.0.0.1:9/login/fb/?t=1" << true;
        QTest::newRow("the built-in one given up") << local << "fb"
                                                   << "https://m.facebook.com/" << false;
        QTest::newRow("a service not named keeps its own")
            << local << "go"
            << "https://accounts.google.com/signin" << true;
        QTest::newRow("yandex's first given") << local << "ya"
                                              << "http://127.0.0.1:9/login/ya/" << true;
        QTest::newRow("yandex's second given")
            << local << "ya"
            << "http://127.0.0.1:9/login/ya-oauth/?member=3" << true;
        QTest::newRow("the site's last page is no service's")
            << local << "ya"
            << "http://127.0.0.1:9/login/done" << false;
    }
    void loginPrefixes() {
        QFETCH(QStringList, args);
        QFETCH(QString, code);
        QFETCH(QString, address);
        QFETCH(bool, matches);
        ClientSettings settings;
        QString error;
        // The first argument stands for the program's name, as in argv; options start after it.
        QVERIFY2(settings.parse(QStringList{"vopramo"} + args, &error), qPrintable(error));
        settings.apply();
        QCOMPARE(LoginPrefixes::matches(code, address), matches);
    }

    void badLoginPrefixes_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("no service") << "http://127.0.0.1:9/login/";
        QTest::newRow("unknown service") << "xx=http://127.0.0.1:9/login/xx/";
        QTest::newRow("empty prefix") << "fb=";
        // Three spaces are not an empty string, so this row fails if only the length of the prefix
        // is checked.
        QTest::newRow("blank prefix") << "fb=   ";
    }
    void badLoginPrefixes() {
        QFETCH(QString, value);
        ClientSettings settings;
        QString error;
        QVERIFY(!settings.parse({"vopramo", "--login-prefix", value}, &error));
        // The message must show the expected form, whichever half of the value was wrong.
        QVERIFY(error.contains("CODE=PREFIX"));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
