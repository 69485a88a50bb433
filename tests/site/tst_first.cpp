// The start-up call `first`: user record, language, constants, login addresses, smiles and
// dictionary entries.

#include "SiteTestKit.h"

#include "LoginTokens.h"
#include "MemberStore.h"
#include "ServiceContext.h"
#include "SiteServer.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

using namespace SiteTestKit;

// Each test function starts its own server on a fresh temporary directory, sends `first` to it
// with call() and checks the parts of the JSON reply it is about. startServer() applies the
// options of the test and stores the directory in _dirs, the only state the functions share. The
// slots ending in _data supply rows, and Qt Test runs the function of the same name once per row.
// Pictures named in a reply are fetched as well, so the addresses are tested along with the text.
class TestFirst : public QObject {
    Q_OBJECT

private slots:
    void newDevice_data();
    void newDevice();
    void linkedDemoDevice();
    void demoDeviceIsAnOption();
    void loginAddresses();
    void smiles();
    void translations_data();
    void translations();
    void brokenDictionaryStillStarts();
    void dictionaryHasEveryStartupWord();

    // Qt Test calls this after each test function, and after each row of one with data. The
    // servers are locals and are gone by then, so no directory is removed under a running server.
    void cleanup() { _dirs.clear(); }

private:
    std::unique_ptr<SiteServer> startServer(const SiteOptions& options = {});
    // Outlive the servers of a test function, which are its locals.
    std::vector<std::unique_ptr<QTemporaryDir>> _dirs;
};

// Returns the server even if it did not start, with only a warning. QVERIFY cannot be used here
// because it expands to a plain return, which a function with a result does not allow. Each call
// makes a new directory, so two servers in one test do not share files.
std::unique_ptr<SiteServer> TestFirst::startServer(const SiteOptions& options) {
    _dirs.push_back(std::make_unique<QTemporaryDir>());
    auto server = std::make_unique<SiteServer>(_dirs.back()->path(),
                                               siteOptions(_dirs.back()->path(), options));
    // listen() is tried only when isReady() holds.
    if (!server->isReady() || !server->listen())
        qWarning() << "site did not start:" << server->errorString();
    return server;
}

void TestFirst::newDevice_data() {
    QTest::addColumn<QString>("siteLang");
    // An empty string means that the option is left unset, so this row tests the default.
    QTest::newRow("default language") << QString();
    QTest::newRow("--lang de") << QStringLiteral("de");
}

void TestFirst::newDevice() {
    QFETCH(QString, siteLang);
    SiteOptions options;
    if (!siteLang.isEmpty())
        options.defaultLang = siteLang;
    const QString expectedLang = siteLang.isEmpty() ? QStringLiteral("ru") : siteLang;
    auto server = startServer(options);
    // startServer() only warns on failure, so this stops the test before it sends a request.
    QVERIFY(server->port() != 0);

    const QJsonObject reply = call(
        server->baseUrl(), QStringLiteral("first"), QStringLiteral("never-seen-phone"),
        QStringLiteral("0"),
        {{QStringLiteral("trans"), QStringLiteral("28")}, {QStringLiteral("email"), QString()}});
    QCOMPARE(reply.value("method").toString(), QStringLiteral("first"));
    QCOMPARE(reply.value("lang").toString(), expectedLang);

    const QJsonObject user = reply.value("user").toObject();
    // The whole object is compared, so an extra or missing field fails as well. Types count too:
    // the id must be the number 0, not the string "0".
    const QJsonObject expected{
        {"id", 0},     {"lang", expectedLang}, {"email", ""},   {"sex", 0},  {"bd", "0000-00-00"},
        {"rating", 0}, {"name", ""},           {"surname", ""}, {"ava", ""}, {"soc", ""}};
    QVERIFY2(user == expected, jsonText(user));
    QVERIFY(reply.value("const").toObject().value("RATING_NQ").isDouble());
    // One address per login code; loginAddresses() checks the codes. A missing `soc` becomes an
    // empty object and fails here with size 0.
    QCOMPARE(reply.value("soc").toObject().size(), 5);
    QVERIFY(reply.value("smile").isArray());
    QVERIFY(reply.value("trans").isObject());
}

void TestFirst::linkedDemoDevice() {
    auto server = startServer();
    // At start-up the client does not know its member yet and sends my_id 0.
    const QJsonObject reply =
        call(server->baseUrl(), QStringLiteral("first"), demoDevice, QStringLiteral("0"));
    const QJsonObject user = reply.value("user").toObject();
    const QJsonObject expected{{"id", 1},
                               {"lang", "ru"},
                               {"email", "anna.smirnova@example.org"},
                               {"sex", 2},
                               {"bd", "1990-04-12"},
                               {"rating", 154},
                               {"name", QStringLiteral("Анна")},
                               {"surname", QStringLiteral("Смирнова")},
                               {"ava", "img/ava/1.png"},
                               {"soc", "vk"}};
    QVERIFY2(user == expected, jsonText(user));
    QCOMPARE(reply.value("lang").toString(), QStringLiteral("ru"));

    // The picture path is relative, so it is resolved against the base address. This needs the
    // slash at the end of the base: from /demo/ the path gives /demo/img/ava/1.png, but from /demo
    // it would give /img/ava/1.png.
    const HttpResult ava = httpGet(server->baseUrl().resolved(QUrl(user.value("ava").toString())));
    QCOMPARE(ava.status, 200);
    QCOMPARE(ava.contentType, QByteArray("image/png"));
    // Data that cannot be decoded gives a null image of size 0 by 0, so this also proves that the
    // body is a PNG.
    QCOMPARE(QImage::fromData(ava.body, "PNG").size(), QSize(200, 200));
}

void TestFirst::demoDeviceIsAnOption() {
    SiteOptions options;
    options.demoDevice = QStringLiteral("phone-42");
    auto server = startServer(options);
    const QUrl base = server->baseUrl();
    // The option replaces the usual demo device: phone-42 now gets member 1, and demoDevice is
    // answered with id 0 like an unknown phone.
    QCOMPARE(call(base, "first", "phone-42", "0").value("user").toObject().value("id").toInt(), 1);
    QCOMPARE(call(base, "first", demoDevice, "0").value("user").toObject().value("id").toInt(), 0);
}

void TestFirst::loginAddresses() {
    auto server = startServer();
    const QString base = server->baseUrl().toString();
    // Matched against what follows the base address, so the base must end with a slash. The
    // pattern is anchored at both ends: a longer token or a further parameter does not match.
    // Group 1 is the code, group 2 the token.
    const QRegularExpression shape(
        QStringLiteral("^login/(fb|vk|go|tw|ya)\\?token=([A-Za-z0-9_-]{43})$"));

    QSet<QString> tokens;
    // The same device asks twice, which gives 2 x 5 addresses. The set drops repeats, so a token
    // used again would leave fewer than 10.
    for (int round = 0; round < 2; ++round) {
        const QJsonObject soc =
            call(server->baseUrl(), "first", "phone-a", "0").value("soc").toObject();
        // keys() returns the names sorted, so the expected list must be in alphabetical order.
        QCOMPARE(soc.keys(), (QStringList{"fb", "go", "tw", "vk", "ya"}));
        for (const QString& code : soc.keys()) {
            const QString address = soc.value(code).toString();
            QVERIFY2(address.startsWith(base), qPrintable(address));
            const QRegularExpressionMatch match = shape.match(address.mid(base.size()));
            QVERIFY2(match.hasMatch(), qPrintable(address));
            // Ties each address to its key, so that `vk` cannot carry the address of `fb`.
            QCOMPARE(match.captured(1), code);
            tokens.insert(match.captured(2));
        }
    }
    // Fresh for every code and every request.
    QCOMPARE(tokens.size(), 10);

    // The address is built on the public address when one is set (the site is still reached
    // where it listens).
    SiteOptions options;
    // Given without a slash at the end; baseUrl() must add it.
    options.publicUrl = QStringLiteral("https://vopramo.test:8443/demo");
    auto proxied = startServer(options);
    QCOMPARE(proxied->baseUrl(), QUrl(QStringLiteral("https://vopramo.test:8443/demo/")));
    // baseUrl() now names the public address, where nothing answers in this test, so the request
    // goes to the local port instead.
    const QUrl listening(SiteServer::listeningUrl(QHostAddress::LocalHost, proxied->port()));
    const QString fb =
        call(listening, "first", "phone-a", "0").value("soc").toObject().value("fb").toString();
    QVERIFY2(fb.startsWith(QStringLiteral("https://vopramo.test:8443/demo/login/fb?token=")),
             qPrintable(fb));
}

void TestFirst::smiles() {
    auto server = startServer();
    const QJsonArray smiles =
        call(server->baseUrl(), "first", "phone-a", "0").value("smile").toArray();
    QVERIFY(!smiles.isEmpty());

    QSet<QString> symbols;
    QStringList distinctPaths;
    for (const QJsonValue& value : smiles) {
        const QJsonObject smile = value.toObject();
        const QString symbol = smile.value("symbol").toString();
        const QString path = smile.value("path").toString();
        QVERIFY(!symbol.isEmpty());
        QVERIFY2(!symbols.contains(symbol), qPrintable(symbol));
        symbols.insert(symbol);
        // Relative to the site's base address.
        QVERIFY2(!path.isEmpty() && !path.startsWith(u'/') && !path.contains(u':'),
                 qPrintable(path));
        // Only a change of path gets here. Paths a, a, b leave the list a, b, while a, b, a fails
        // at the third record because a is already listed.
        if (distinctPaths.isEmpty() || distinctPaths.last() != path) {
            // Records sharing a picture stand together, so the picker shows it once.
            QVERIFY2(!distinctPaths.contains(path), qPrintable(path));
            distinctPaths << path;
        }
    }
    // Counts pictures, not records, since several symbols may share one.
    QVERIFY(distinctPaths.size() >= 12);

    QSet<QByteArray> pictures;
    for (const QString& path : distinctPaths) {
        const HttpResult picture = httpGet(server->baseUrl().resolved(QUrl(path)));
        QCOMPARE(picture.status, 200);
        QCOMPARE(picture.contentType, QByteArray("image/png"));
        const QImage image = QImage::fromData(picture.body, "PNG");
        QVERIFY(!image.isNull());
        QVERIFY(image.width() >= 32 && image.width() <= 64);
        // The bytes are collected, so two paths that serve the same picture shrink the set and
        // fail the comparison below.
        pictures.insert(picture.body);
    }
    QCOMPARE(pictures.size(), distinctPaths.size());
}

void TestFirst::translations_data() {
    QTest::addColumn<QString>("trans");
    QTest::addColumn<QStringList>("expectedKeys");
    QTest::newRow("one") << "385" << QStringList{"385"};
    // Expected keys are in string order, as keys() returns them: "57" comes after "385".
    QTest::newRow("several") << "385,261,57" << QStringList{"261", "385", "57"};
    QTest::newRow("unknown id left out") << "385,999" << QStringList{"385"};
    // Spaces around 261 are accepted and the repeated 385 gives one key. 0x39, +57 and 57.0 all
    // equal 57, which the test dictionary holds, so a lenient number parser would show up as an
    // extra key. The long number does not fit in 64 bits.
    QTest::newRow("junk entries ignored")
        << "385,abc,,-1, 261 ,385,99999999999999999999,0x39,+57,57.0,1e3"
        << QStringList{"261", "385"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only commas") << ",,," << QStringList{};
}

void TestFirst::translations() {
    QFETCH(QString, trans);
    QFETCH(QStringList, expectedKeys);
    QTemporaryDir fixtures;
    const QString file = fixtures.filePath("dictionary.json");
    {
        // The inner block closes the file, so its text is written out before the server starts.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Besides good entries there is an empty text, an entry with two languages, a key that is
        // no number and a value that is no object. The last two must not keep the others from
        // being served.
        out.write(
            R"({"385": {"ru": "Войти", "ua": "Увійти", "en": "Sign in", "es": "Entrar", "de": "Anmelden"},
                      "261": {"ru": "", "ua": "Так", "en": "Yes", "es": "Sí", "de": "Ja"},
                      "57": {"ru": "Нет", "en": "No"},
                      "oops": {"ru": "not an id"}, "70": "not an entry"})");
    }
    SiteOptions options;
    options.dictionaryFile = file;
    auto server = startServer(options);
    const QJsonObject reply =
        call(server->baseUrl(), "first", "phone-a", "0", {{QStringLiteral("trans"), trans}});
    const QJsonObject entries = reply.value("trans").toObject();
    QCOMPARE(entries.keys(), expectedKeys);
    // Rows that expect no entries skip this. The size shows that all five languages are sent,
    // whatever the language of the reply.
    if (entries.contains("385")) {
        const QJsonObject word = entries.value("385").toObject();
        QCOMPARE(word.value("ru").toString(), QStringLiteral("Войти"));
        QCOMPARE(word.value("de").toString(), QStringLiteral("Anmelden"));
        QCOMPARE(word.size(), 5);
    }
    // An empty text must arrive as an empty string. A dropped one would read as undefined, which
    // is not equal to it.
    if (entries.contains("261"))
        QCOMPARE(entries.value("261").toObject().value("ru"), QJsonValue(QString()));
}

void TestFirst::brokenDictionaryStillStarts() {
    QTemporaryDir fixtures;
    const QString file = fixtures.filePath("dictionary.json");
    {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Cut off inside an object, so it is not valid JSON.
        out.write("{\"385\": {\"ru\": ");
    }
    SiteOptions options;
    options.dictionaryFile = file;
    auto server = startServer(options);
    QVERIFY(server->isReady());
    const QJsonObject reply =
        call(server->baseUrl(), "first", "phone-a", "0", {{QStringLiteral("trans"), "385"}});
    QCOMPARE(reply.value("method").toString(), QStringLiteral("first"));
    // Word 385 was asked for, yet the reply holds no entries and is otherwise a normal answer.
    QCOMPARE(reply.value("trans").toObject(), QJsonObject());
}

void TestFirst::dictionaryHasEveryStartupWord() {
    // The compiled-in dictionary must answer every word the client asks for at start-up, in
    // every language of the client.
    auto server = startServer();
    const QList<int> ids = startupWordIds();
    // The failure message below repeats this number, so change both together.
    QCOMPARE(ids.size(), 98);
    const QJsonObject entries =
        call(server->baseUrl(), "first", "phone-a", "0", {{QStringLiteral("trans"), joinIds(ids)}})
            .value("trans")
            .toObject();
    const QStringList langs{"ru", "ua", "en", "es", "de"};
    // Gaps are collected instead of failing at the first, so one run lists them all. An absent
    // word reads as an empty object and is reported with every language, for example "385
    // (ru/ua/en/es/de)".
    QStringList missing;
    for (const int id : ids) {
        const QJsonObject word = entries.value(QString::number(id)).toObject();
        QStringList lacking;
        for (const QString& lang : langs) {
            if (word.value(lang).toString().isEmpty())
                lacking << lang;
        }
        if (!lacking.isEmpty())
            missing << QStringLiteral("%1 (%2)").arg(id).arg(lacking.join(u'/'));
    }
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("%1 of 98 words lack texts in site/data/dictionary.json: %2")
                            .arg(missing.size())
                            .arg(missing.join(QStringLiteral(", ")))));
}

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestFirst)
#include "tst_first.moc"
