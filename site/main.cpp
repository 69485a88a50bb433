// vopramo-site: the community's site, run locally for the demo, the tests and the benchmarks.

#include "AuthCodes.h"
#include "DatabaseUrl.h"
#include "ServiceContext.h"
#include "ServingThreads.h"
#include "SiteServer.h"
#include "TerminationSignals.h"
#include "WorkerProcesses.h"
#include "http/ConnectionLedger.h"
#include "http/GuardedTcpServer.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>
#include <QUrl>
#include <cstdio>
#include <memory>

namespace {

// One machine's worth, and a bound on a typing mistake.
constexpr qint64 MAX_WORKERS = 256;
constexpr qint64 MAX_THREADS = 64;

// Returns the exit status for main to return, so that objects already built, such as a listening
// server, are still destroyed on the way out.
int fail(const QString& message) {
    QTextStream(stderr) << "vopramo-site: " << message << Qt::endl;
    return 2;
}

} // namespace

// Options are checked first, then the first server listens, then the extra threads and processes
// start, and only then does the event loop run. The status is 2 when a check or a start here
// fails; otherwise it is the event loop's own, or 1 when that was 0 but the other processes did
// not stop properly.
int main(int argc, char* argv[]) {
    // The seeding code paints pictures with text, which needs a GUI application but no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vopramo-site"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The Vopramo community site, run locally."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 picks a free one."),
                                        QStringLiteral("N"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder of the database and the pictures."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Address to listen on."),
                                          QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption langOption(QStringLiteral("lang"),
                                        QStringLiteral("Language of devices without a member."),
                                        QStringLiteral("CODE"), QStringLiteral("ru"));
    const QCommandLineOption deviceOption(
        QStringLiteral("demo-device"),
        QStringLiteral("Device id linked to the demo member when the data folder is seeded."),
        QStringLiteral("ID"), QStringLiteral("vopramo-demo-device"));
    // No default is registered, because with port 0 the real port is known only after listening;
    // left out, the value is an empty string.
    const QCommandLineOption publicUrlOption(
        QStringLiteral("public-url"),
        QStringLiteral("Base address for the site's own absolute addresses (default "
                       "http://HOST:PORT/)."),
        QStringLiteral("URL"));
    // The limits an operator may want to move; the rest of HttpLimits is fixed.
    const HttpLimits defaults;
    // The defaults are registered as text, so a value left out goes through the same parsing and
    // range check as one typed in.
    const QCommandLineOption headTimeoutOption(
        QStringLiteral("head-timeout-ms"),
        QStringLiteral("Time a connection has for a request's head, from its start or the "
                       "request's first byte."),
        QStringLiteral("MS"), QString::number(defaults.headTimeoutMs));
    const QCommandLineOption bodyTimeoutOption(
        QStringLiteral("body-timeout-ms"), QStringLiteral("Longest pause inside a request body."),
        QStringLiteral("MS"), QString::number(defaults.bodyStallMs));
    const QCommandLineOption idleTimeoutOption(
        QStringLiteral("idle-timeout-ms"),
        QStringLiteral("Time a connection may wait idle for its next request."),
        QStringLiteral("MS"), QString::number(defaults.idleTimeoutMs));
    const QCommandLineOption perAddressOption(
        QStringLiteral("max-connections-per-address"),
        QStringLiteral("Connections one client address may hold at once; 0 for no cap."),
        QStringLiteral("N"), QString::number(defaults.maxConnectionsPerAddress));
    const QCommandLineOption uploadLimitOption(
        QStringLiteral("max-upload-bytes"), QStringLiteral("Largest picture file an upload takes."),
        QStringLiteral("BYTES"), QString::number(defaults.uploadLimit));
    const QCommandLineOption tagLettersOption(
        QStringLiteral("tag-letters-above"),
        QStringLiteral("With more tags than N the list of all tags comes as letters (default "
                       "100)."),
        QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption databaseOption(
        QStringLiteral("database"),
        QStringLiteral("Where the community is kept: sqlite:PATH (default DATA/site.sqlite) or "
                       "postgresql://USER@HOST:PORT/DB (a Unix socket folder as ?host=DIR)."),
        QStringLiteral("URL"));
    const QCommandLineOption workersOption(
        QStringLiteral("workers"),
        QStringLiteral("Site processes serving one port, started and stopped by this one "
                       "(default 1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption threadsOption(
        QStringLiteral("threads"),
        QStringLiteral("Serving threads in each site process, each with a database connection "
                       "of its own (default 1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    // Given by the first process to the others it starts; not for people.
    QCommandLineOption sharedPortOption(QStringLiteral("shared-port"));
    // It takes no value: its presence alone marks this process as a worker.
    sharedPortOption.setFlags(QCommandLineOption::HiddenFromHelp);
    const QCommandLineOption issueCodeOption(
        QStringLiteral("issue-code"),
        QStringLiteral("Print a one-time sign-in code for the member (with --data) and quit."),
        QStringLiteral("MEMBER_ID"));
    parser.addOptions({portOption, dataOption, listenOption, langOption, deviceOption,
                       publicUrlOption, headTimeoutOption, bodyTimeoutOption, idleTimeoutOption,
                       perAddressOption, uploadLimitOption, tagLettersOption, databaseOption,
                       workersOption, threadsOption, sharedPortOption, issueCodeOption});
    // Ends the program by itself for --help or an unknown option, so the code below sees only
    // options registered above.
    parser.process(app);

    // Checked before anything is opened; the message names the address without its password.
    QString database;
    // The URL is parsed here only to check it; the text itself is what goes into the options.
    // Without the option it stays empty.
    if (parser.isSet(databaseOption)) {
        database = parser.value(databaseOption);
        const DatabaseUrl url = DatabaseUrl::parse(database);
        if (!url.isValid())
            return fail(QStringLiteral("--database: ") + url.error());
    }

    // Handled before --port is required, so --data is enough. This branch returns without
    // listening, and can be used only to print a code.
    if (parser.isSet(issueCodeOption)) {
        if (!parser.isSet(dataOption))
            return fail(QStringLiteral("--issue-code needs --data"));
        bool isNumber = false;
        // Text that is no number, such as 12a, clears the flag; zero and negative ids parse but
        // are refused by the second test.
        const qint64 member = parser.value(issueCodeOption).toLongLong(&isNumber);
        if (!isNumber || member <= 0)
            return fail(QStringLiteral("--issue-code takes a member id"));
        SiteOptions options;
        options.demoDevice = parser.value(deviceOption);
        options.database = database;
        SiteServer site(parser.value(dataOption), options);
        if (!site.isReady())
            return fail(site.errorString());
        // An empty code means that none was issued for this member, and ends in status 2.
        const QString code = AuthCodes(site.context().database()).issue(member);
        if (code.isEmpty())
            return fail(QStringLiteral("no member %1").arg(member));
        const QString line = QStringLiteral("%1\n").arg(code);
        // Only the code goes to standard output, while errors go to standard error, so a script
        // can take the output as it is.
        std::fputs(line.toUtf8().constData(), stdout);
        std::fflush(stdout);
        return 0;
    }

    if (!parser.isSet(portOption) || !parser.isSet(dataOption))
        return fail(QStringLiteral("--port and --data are required (see --help)"));
    bool ok = false;
    // The range is checked before the value is narrowed to 16 bits for listening: 65536 would
    // otherwise wrap to 0 and quietly pick a free port. A negative number already fails to parse.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535)
        return fail(QStringLiteral("--port must be a number from 0 to 65535"));

    const QString listenText = parser.value(listenOption);
    QHostAddress address(listenText);
    // QHostAddress reads numeric addresses and looks no names up, so this one name is translated
    // by hand, to the IPv4 loopback address. Any other host name leaves the address null and is
    // refused below.
    if (listenText == u"localhost")
        address = QHostAddress(QHostAddress::LocalHost);
    if (address.isNull())
        return fail(QStringLiteral("--listen must be an IP address, not %1").arg(listenText));

    SiteOptions options;
    options.database = database;
    options.defaultLang = parser.value(langOption);
    options.demoDevice = parser.value(deviceOption);
    options.publicUrl = parser.value(publicUrlOption);
    if (!options.publicUrl.isEmpty()) {
        // Scheme and host are tested as well because a relative address is valid to QUrl: a bare
        // host name parses as a path, with neither of them.
        const QUrl url(options.publicUrl, QUrl::StrictMode);
        if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") ||
            url.host().isEmpty())
            return fail(QStringLiteral("--public-url must be an http or https address"));
    }

    // Whole numbers in a range; anything else is refused rather than read as 0.
    auto number = [&parser](const QCommandLineOption& option, qint64 min, qint64 max,
                            qint64* value) {
        bool ok = false;
        // Both bounds are included. Text with trailing letters or a number too large for 64 bits
        // clears the flag, and the caller's value is written only on success.
        const qint64 n = parser.value(option).toLongLong(&ok);
        if (!ok || n < min || n > max)
            return false;
        *value = n;
        return true;
    };
    // 86,400,000 ms, well under the largest int of 2,147,483,647, so the timeouts accepted here
    // lose nothing in the casts to int further down.
    constexpr qint64 DAY_MS = 24 * 3600 * 1000;
    qint64 head = 0, body = 0, idle = 0, perAddress = 0, upload = 0;
    if (!number(headTimeoutOption, 1, DAY_MS, &head) ||
        !number(bodyTimeoutOption, 1, DAY_MS, &body) ||
        !number(idleTimeoutOption, 1, DAY_MS, &idle))
        return fail(QStringLiteral("timeouts must be from 1 to %1 ms").arg(DAY_MS));
    if (!number(perAddressOption, 0, 1000000, &perAddress))
        return fail(QStringLiteral("--max-connections-per-address must be a number from 0"));
    // The top is 2 to the power of 40 bytes, far beyond an int, which is why this limit stays a
    // 64-bit number when it is stored.
    if (!number(uploadLimitOption, 0, qint64(1) << 40, &upload))
        return fail(QStringLiteral("--max-upload-bytes must be a number of bytes"));
    options.limits.headTimeoutMs = int(head);
    options.limits.bodyStallMs = int(body);
    options.limits.idleTimeoutMs = int(idle);
    options.limits.maxConnectionsPerAddress = int(perAddress);
    options.limits.uploadLimit = upload;
    // Parsed as an int directly, so a number too large for one is refused too rather than cut
    // down.
    const int tagLetters = parser.value(tagLettersOption).toInt(&ok);
    if (!ok || tagLetters < 0)
        return fail(QStringLiteral("--tag-letters-above must be a number from 0 up"));
    options.tagLetterModeAbove = tagLetters;
    qint64 workers = 1;
    if (!number(workersOption, 1, MAX_WORKERS, &workers))
        return fail(QStringLiteral("--workers must be a number from 1 to %1").arg(MAX_WORKERS));
    qint64 threads = 1;
    if (!number(threadsOption, 1, MAX_THREADS, &threads))
        return fail(QStringLiteral("--threads must be a number from 1 to %1").arg(MAX_THREADS));
    // A worker is told --workers 1, so the counts alone would make it look like a site on its own;
    // the flag keeps it sharing the port and the database. Several threads in one process need the
    // same sharing, since each has its own database connection.
    const bool worker = parser.isSet(sharedPortOption);
    const bool shared = worker || workers > 1 || threads > 1;
    options.sharedDatabase = shared;

    // A clean exit on SIGTERM and SIGINT, through the event loop.
    TerminationSignals termination;
    // Quitting makes exec() below return, so the other processes are stopped and the destructors
    // run, which a signal's default action would skip.
    QObject::connect(&termination, &TerminationSignals::received, &app, &QCoreApplication::quit);

    // The first process opens (creates, migrates, seeds) the database before it starts the
    // others, which then find it ready.
    SiteServer site(parser.value(dataOption), options);
    if (!site.isReady())
        return fail(site.errorString());
    // One ledger serves this server and the extra threads. Every worker process runs this same
    // code and makes its own, so the caps hold for each process separately: with 4 workers and a
    // cap of 64, one address can reach 256 connections in all.
    const std::shared_ptr<ConnectionLedger> ledger = GuardedTcpServer::ledgerFor(options.limits);
    // After this succeeds site.port() is the port really bound, also when 0 was asked for. The
    // threads and workers started below need that number, so the order matters.
    if (!site.listen(address, quint16(port), shared, ledger))
        return fail(site.errorString());
    // Declared after the first server: they stop before it goes.
    ServingThreads serving(parser.value(dataOption), options, address, site.port(), ledger);
    {
        // One less than asked for, as the first server already serves on this thread: --threads 4
        // starts three more.
        QString error;
        if (threads > 1 && !serving.start(int(threads - 1), &error))
            return fail(error);
    }

    // Stays empty in a worker and when one process is enough, so only the first process starts
    // others and has any to stop.
    std::unique_ptr<WorkerProcesses> others;
    if (!worker && workers > 1) {
        // The same options, on the port now known; a later option wins over an earlier one.
        const QStringList arguments =
            QCoreApplication::arguments().mid(1) +
            QStringList{QStringLiteral("--port"), QString::number(site.port()),
                        QStringLiteral("--workers"), QStringLiteral("1"),
                        QStringLiteral("--shared-port")};
        // The first process counts as one of the workers. With --port 0 --workers 4, three more
        // start with those same arguments followed by, say, --port 40123 --workers 1
        // --shared-port. The last values win, so they join the bound port and start no processes
        // of their own. --threads is passed on unchanged, so each worker has that many serving
        // threads.
        others = std::make_unique<WorkerProcesses>(arguments, int(workers - 1));
        QString error;
        if (!others->start(&error))
            return fail(error);
    }

    // Printed only once every start above has succeeded, and with the bound port, so a program
    // that launched the site with port 0 can read from this line where to connect.
    const QString line = QStringLiteral("vopramo-site listening on %1\n")
                             .arg(SiteServer::listeningUrl(address, site.port()));
    std::fputs(line.toUtf8().constData(), stdout);
    // Output to a pipe or file is buffered, and exec() does not return while the site runs, so
    // without the flush a waiting reader might see nothing.
    std::fflush(stdout);
    const int code = app.exec();
    // The other processes are stopped before this one's threads and server are destroyed. A
    // failure there turns a status of 0 into 1, but leaves a status that already tells of an error
    // as it is.
    if (others && !others->stop())
        return code == 0 ? 1 : code;
    return code;
}
