/*
 * Runs the site as a child process and reads its standard output until a line names the address it
 * listens on. Port 0 lets the system pick a free port, and that line is how the choice is learned.
 * The destructor stops the process before the temporary data folder is removed.
 */
#include "SiteProcess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString SiteProcess::binary() {
    const QString env = qEnvironmentVariable("VOPRAMO_SITE_BIN");
    if (!env.isEmpty())
        return env;
    // Fallback for running a test binary by hand from build/tests.
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../site/vopramo-site"));
}

SiteProcess::SiteProcess() {
    // Keeps error output from mixing into the lines start() matches.
    _proc.setProcessChannelMode(QProcess::SeparateChannels);
}

SiteProcess::~SiteProcess() {
    stop();
}

bool SiteProcess::start(const QStringList& extraArgs) {
    if (!QFileInfo::exists(binary())) {
        _error = QStringLiteral("no site binary at ") + binary();
        return false;
    }
    _proc.start(binary(), QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                      QStringLiteral("--data"), _dir.path()} +
                              extraArgs);
    if (!_proc.waitForStarted(10000)) {
        _error = _proc.errorString();
        return false;
    }
    static const QRegularExpression re(QStringLiteral("^vopramo-site listening on (http\\S+)$"));
    QByteArray out;
    QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        // A 200 ms wait without output just goes round again; only a process that is no longer
        // running ends the loop before the 30 seconds are up.
        if (!_proc.waitForReadyRead(200) && _proc.state() != QProcess::Running)
            break;
        out += _proc.readAllStandardOutput();
        // All output so far is split anew each round, so a line that first arrives as
        // "vopramo-site lis" is matched once the rest is in.
        for (const QByteArray& line : out.split('\n')) {
            const auto m = re.match(QString::fromUtf8(line).trimmed());
            if (m.hasMatch()) {
                _baseUrl = m.captured(1);
                return true;
            }
        }
    }
    _error = QStringLiteral("the site did not report listening: ") + QString::fromUtf8(out) +
             QString::fromUtf8(_proc.readAllStandardError());
    return false;
}

void SiteProcess::stop() {
    if (_proc.state() == QProcess::NotRunning)
        return;
    _proc.terminate();
    // Asks first and kills after 5 seconds; the last wait lets the killed process be reaped.
    if (!_proc.waitForFinished(5000)) {
        _proc.kill();
        _proc.waitForFinished(2000);
    }
}
