// The vopramo-site program: its options and the one line it prints once it listens, which
// the demo script and the end-to-end suites read the port from.

#include "SiteTestKit.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace SiteTestKit;

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAndPrintsItsAddress();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();

private:
    QString _program;
};

void TestCommandLine::initTestCase() {
    _program = qEnvironmentVariable("VOPRAMO_SITE_BIN");
    if (_program.isEmpty() || !QFileInfo(_program).isExecutable())
        QSKIP("VOPRAMO_SITE_BIN does not name the built vopramo-site (run through ctest)");
}

void TestCommandLine::startsAndPrintsItsAddress() {
    QTemporaryDir dir;
    QProcess site;
    site.setProcessChannelMode(QProcess::SeparateChannels);
    site.start(_program,
               {"--port", "0", "--data", dir.filePath("data"), "--lang", "en", "--demo-device",
                "bench-phone", "--public-url", "http://site.example:9000/"});
    QVERIFY(site.waitForStarted());
    QByteArray line;
    while (!line.contains('\n') && site.state() == QProcess::Running &&
           site.waitForReadyRead(GUARD_MS))
        line += site.readAllStandardOutput();
    const QRegularExpression shape(
        QStringLiteral("^vopramo-site listening on http://127\\.0\\.0\\.1:(\\d+)/\n$"));
    const QRegularExpressionMatch match = shape.match(QString::fromUtf8(line));
    QVERIFY2(match.hasMatch(), line.constData());

    const QUrl base(QStringLiteral("http://127.0.0.1:%1/").arg(match.captured(1)));
    const QJsonObject stranger = call(base, "first", "somebody", "0");
    QCOMPARE(stranger.value("lang").toString(), QStringLiteral("en"));
    QVERIFY(stranger.value("soc").toObject().value("vk").toString().startsWith(
        "http://site.example:9000/login/vk?token="));
    QCOMPARE(call(base, "first", "bench-phone", "0").value("user").toObject().value("id").toInt(),
             1);

    site.kill();
    site.waitForFinished();
}

void TestCommandLine::badOptionsAreRefused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no data folder") << QStringList{"--port", "0"};
    QTest::newRow("no port") << QStringList{"--data", "DIR"};
    QTest::newRow("port not a number") << QStringList{"--port", "http", "--data", "DIR"};
    QTest::newRow("port too big") << QStringList{"--port", "70000", "--data", "DIR"};
    QTest::newRow("listen not an address")
        << QStringList{"--port", "0", "--data", "DIR", "--listen", "example.org"};
    QTest::newRow("public url not http")
        << QStringList{"--port", "0", "--data", "DIR", "--public-url", "ftp://example.org/"};
}

void TestCommandLine::badOptionsAreRefused() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    arguments.replaceInStrings(QRegularExpression("^DIR$"), dir.filePath("data"));
    QProcess site;
    site.start(_program, arguments);
    QVERIFY(site.waitForFinished(GUARD_MS));
    QCOMPARE(site.exitStatus(), QProcess::NormalExit);
    QCOMPARE(site.exitCode(), 2);
    QVERIFY(!site.readAllStandardOutput().contains("listening"));
    QVERIFY(site.readAllStandardError().contains("vopramo-site: "));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
