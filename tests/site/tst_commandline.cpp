// The vopramo-site program: its options and the one line it prints once it listens, which
// the demo script and the end-to-end suites read the port from.

#include "SiteTestKit.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

using namespace SiteTestKit;

namespace {

// The processes whose parent is pid.
QList<qint64> childrenOf(qint64 pid) {
    // Reads the parent's number from each process's status file, so it finds direct children only,
    // not grandchildren. The result is a snapshot: a process started later is not in it.
    QList<qint64> children;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 child = entry.toLongLong(&isPid);
        QFile status("/proc/" + entry + "/status");
        // /proc also holds folders that are no process, such as "sys", and a process may end
        // between the listing and the open. Both are skipped.
        if (!isPid || !status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            // "PPid:" is five characters long, so from "PPid:\t1234" mid(5) and trimmed() leave
            // "1234".
            if (line.startsWith("PPid:") && line.mid(5).trimmed().toLongLong() == pid)
                children << child;
        }
    }
    return children;
}

bool running(qint64 pid) {
    // Once a process is reaped its status file is gone, the open fails and the answer is false.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A process that has ended but is not yet reaped shows as a zombie.
    return status.open(QIODevice::ReadOnly) && !status.readAll().contains("State:\tZ");
}

// Sockets listening on the loopback port, as the kernel lists them.
int listenersOn(quint16 port) {
    QFile table("/proc/net/tcp");
    // A table that cannot be read gives -1, not 0, so a caller waiting for no listeners does not
    // take the failure for success.
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray local =
        "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int count = 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        // After simplified() the fields are the slot, the local address, the remote address and
        // the state. State 0A is listening; without that check, accepted connections would be
        // counted too, as they have the same local address and port.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && fields.at(1) == local && fields.at(3) == "0A")
            ++count;
    }
    return count;
}

} // namespace

// Each test runs the built program as a process of its own in a fresh temporary folder and judges
// it from outside: by its output, its exit code, its replies and what /proc shows.
class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAndPrintsItsAddress();
    void limitsFromTheCommandLine();
    void workersShareOnePort_data();
    void workersShareOnePort();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();

private:
    // Starts the site with the arguments (and a data folder of its own) and returns the
    // address it prints, or "" when it printed none.
    QString startSite(QProcess& site, const QTemporaryDir& dir, const QStringList& arguments);

    QString _program;
};

void TestCommandLine::initTestCase() {
    // A skip in initTestCase skips the tests of the whole class, so those below can rely on
    // _program naming an executable.
    _program = qEnvironmentVariable("VOPRAMO_SITE_BIN");
    if (_program.isEmpty() || !QFileInfo(_program).isExecutable())
        QSKIP("VOPRAMO_SITE_BIN does not name the built vopramo-site (run through ctest)");
}

QString TestCommandLine::startSite(QProcess& site, const QTemporaryDir& dir,
                                   const QStringList& arguments) {
    site.setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 lets the kernel pick a free port, so the printed line is the only place the caller
    // learns it from.
    site.start(_program, QStringList{"--port", "0", "--data", dir.filePath("data"), "--database",
                                     databaseFor(dir.filePath("data"))} +
                             arguments);
    if (!site.waitForStarted())
        return {};
    QByteArray line;
    // The line may arrive in pieces, so output is gathered until a newline shows up. The loop also
    // ends when the program exits or stays silent for GUARD_MS; what came so far is then matched
    // and fails.
    while (!line.contains('\n') && site.state() == QProcess::Running &&
           site.waitForReadyRead(GUARD_MS))
        line += site.readAllStandardOutput();
    // Anchored at the start, so anything printed to standard output before this line makes the
    // match fail.
    const QRegularExpression shape(
        QStringLiteral("^vopramo-site listening on http://127\\.0\\.0\\.1:(\\d+)/\n$"));
    const QRegularExpressionMatch match = shape.match(QString::fromUtf8(line));
    if (!match.hasMatch()) {
        qWarning("%s", line.constData());
        return {};
    }
    return QStringLiteral("http://127.0.0.1:%1/").arg(match.captured(1));
}

void TestCommandLine::startsAndPrintsItsAddress() {
    // Declared before the process, here and in the other tests, so that it is destroyed after it:
    // QProcess ends a program still running before the folder is removed.
    QTemporaryDir dir;
    QProcess site;
    const QString address = startSite(site, dir,
                                      {"--lang", "en", "--demo-device", "bench-phone",
                                       "--public-url", "http://site.example:9000/"});
    QVERIFY(!address.isEmpty());
    const QUrl base(address);
    const QJsonObject stranger = call(base, "first", "somebody", "0");
    QCOMPARE(stranger.value("lang").toString(), QStringLiteral("en"));
    // Links handed to clients start with the public address, while the printed line and the calls
    // keep to the loopback port.
    QVERIFY(stranger.value("soc").toObject().value("vk").toString().startsWith(
        "http://site.example:9000/login/vk?token="));
    QCOMPARE(call(base, "first", "bench-phone", "0").value("user").toObject().value("id").toInt(),
             1);

    site.kill();
    site.waitForFinished();
}

void TestCommandLine::limitsFromTheCommandLine() {
    QTemporaryDir dir;
    QProcess site;
    const QUrl base(
        startSite(site, dir, {"--head-timeout-ms", "1000", "--max-connections-per-address", "1"}));
    QVERIFY(base.isValid() && !base.isEmpty());
    // One silent connection is all one address may hold; the site closes it after a second.
    QTcpSocket silent;
    silent.connectToHost(QStringLiteral("127.0.0.1"), quint16(base.port()));
    QVERIFY(silent.waitForConnected(GUARD_MS));
    QTcpSocket second;
    second.connectToHost(QStringLiteral("127.0.0.1"), quint16(base.port()));
    QVERIFY(second.waitForConnected(GUARD_MS));
    // waitForDisconnected returns false on a socket that is already disconnected, so the state is
    // asked first.
    QVERIFY(second.state() == QAbstractSocket::UnconnectedState ||
            second.waitForDisconnected(GUARD_MS));
    QVERIFY2(second.readAll().startsWith("HTTP/1.1 503 "), "a second connection is refused");
    QVERIFY(silent.state() == QAbstractSocket::UnconnectedState ||
            silent.waitForDisconnected(GUARD_MS));
    // The head timeout closes the connection without a word, unlike the 503 for the one over the
    // cap.
    QCOMPARE(silent.readAll(), QByteArray());
    site.kill();
    site.waitForFinished();
}

void TestCommandLine::workersShareOnePort_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("threads");
    QTest::addColumn<bool>("killFirst");
    QTest::newRow("stopped with SIGTERM") << 3 << 1 << false;
    QTest::newRow("first killed") << 3 << 1 << true;
    QTest::newRow("serving threads, stopped with SIGTERM") << 1 << 3 << false;
    QTest::newRow("workers with threads, first killed") << 2 << 2 << true;
}

void TestCommandLine::workersShareOnePort() {
    QFETCH(int, workers);
    QFETCH(int, threads);
    QFETCH(bool, killFirst);
    QTemporaryDir dir;
    QProcess site;
    const QUrl base(startSite(
        site, dir, {"--workers", QString::number(workers), "--threads", QString::number(threads)}));
    QVERIFY(base.isValid() && !base.isEmpty());
    // The processes, and in each its serving threads, each with a listening socket on the one
    // port.
    const QList<qint64> others = childrenOf(site.processId());
    // The started process serves as well, so three workers are that process and two children.
    QCOMPARE(others.size(), workers - 1);
    // By row this is 3 * 1, 3 * 1, 1 * 3 and 2 * 2 sockets.
    QCOMPARE(listenersOn(quint16(base.port())), workers * threads);
    // Connections land on any of them and see one community.
    const QString device = QStringLiteral("workers-phone");
    for (int i = 0; i < 30; ++i) {
        const QJsonObject reply =
            call(base, "get_q", demoDevice, "1", {{"type", "28"}, {"from", "0"}, {"to", "9"}});
        // Both ends of the range count: from 0 to 9 is ten questions.
        QCOMPARE(reply.value("questions").toArray().size(), 10);
        // The id stays 0 in each round: asking "first" does not make a member of an unknown
        // device, whichever process answers.
        QCOMPARE(call(base, "first", device, "0").value("user").toObject().value("id").toInt(), 0);
    }

    if (killFirst) {
        // The others go with it, whatever way it ends.
        site.kill();
        // SIGKILL cannot be caught, so the first process gets no chance to stop its children.
        QVERIFY(site.waitForFinished(GUARD_MS));
    } else {
        ::kill(pid_t(site.processId()), SIGTERM);
        QVERIFY(site.waitForFinished(GUARD_MS));
        // Death by the signal itself would be reported as CrashExit; the program has to catch
        // SIGTERM and leave with code 0.
        QCOMPARE(site.exitStatus(), QProcess::NormalExit);
        QCOMPARE(site.exitCode(), 0);
    }
    // The list was taken while the parent lived. Orphans get another parent, so childrenOf would
    // no longer find them, and they may end a little after it, hence the retries.
    for (const qint64 pid : others)
        QTRY_VERIFY_WITH_TIMEOUT(!running(pid), GUARD_MS);
    QTRY_COMPARE_WITH_TIMEOUT(listenersOn(quint16(base.port())), 0, GUARD_MS);
}

// DIR stands for a data folder, put in by the test. Apart from the first two rows, which leave out
// an option, each row has a single bad value beside good ones, so the refusal can be traced to it.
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
    QTest::newRow("timeout not a number")
        << QStringList{"--port", "0", "--data", "DIR", "--idle-timeout-ms", "soon"};
    QTest::newRow("timeout of nothing")
        << QStringList{"--port", "0", "--data", "DIR", "--head-timeout-ms", "0"};
    QTest::newRow("no workers") << QStringList{"--port", "0", "--data", "DIR", "--workers", "0"};
    QTest::newRow("workers not a number")
        << QStringList{"--port", "0", "--data", "DIR", "--workers", "many"};
    QTest::newRow("no threads") << QStringList{"--port", "0", "--data", "DIR", "--threads", "0"};
    QTest::newRow("threads past the bound")
        << QStringList{"--port", "0", "--data", "DIR", "--threads", "65"};
    QTest::newRow("database of no kind")
        << QStringList{"--port", "0", "--data", "DIR", "--database", "mysql://u@h/d"};
    QTest::newRow("negative cap") << QStringList{
        "--port", "0", "--data", "DIR", "--max-connections-per-address", "-1"};
}

void TestCommandLine::badOptionsAreRefused() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    // The anchors limit the replacement to arguments that are exactly DIR.
    arguments.replaceInStrings(QRegularExpression("^DIR$"), dir.filePath("data"));
    QProcess site;
    site.start(_program, arguments);
    // If a bad option were accepted the program would go on serving, and this wait would run out
    // and fail the test.
    QVERIFY(site.waitForFinished(GUARD_MS));
    QCOMPARE(site.exitStatus(), QProcess::NormalExit);
    QCOMPARE(site.exitCode(), 2);
    // A script waiting for the address must not find one here; the complaint goes to standard
    // error under the program's name.
    QVERIFY(!site.readAllStandardOutput().contains("listening"));
    QVERIFY(site.readAllStandardError().contains("vopramo-site: "));
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
