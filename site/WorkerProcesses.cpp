#include "WorkerProcesses.h"

#include "SiteLog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <csignal>
#include <unistd.h>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

WorkerProcesses::WorkerProcesses(const QStringList& arguments, int count, QObject* parent)
    : QObject(parent), _arguments(arguments), _workers(size_t(qMax(0, count))) {}

WorkerProcesses::~WorkerProcesses() {
    stop();
}

void WorkerProcesses::launch(Worker& worker) {
    worker.process = std::make_unique<QProcess>();
    QProcess* process = worker.process.get();
    // Its log lines go where the first's go; its standard output only says that it listens.
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const pid_t first = ::getpid();
    process->setChildProcessModifier([first] {
#ifdef Q_OS_LINUX
        // Runs in the new process before the program starts: only calls safe after a fork.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
        // A group of its own: Ctrl+C in a terminal reaches the first only, which then stops
        // the others itself, rather than all at once (and the first starting them again).
        ::setpgid(0, 0);
        if (::getppid() != first)
            ::_exit(1);
    });
    connect(process, &QProcess::finished, this, [this, &worker] { ended(worker); });
    worker.started.start();
    process->start(QCoreApplication::applicationFilePath(), _arguments);
}

bool WorkerProcesses::start(QString* error) {
    for (Worker& worker : _workers)
        launch(worker);
    const QDeadlineTimer deadline(START_WAIT_MS);
    for (size_t i = 0; i < _workers.size(); ++i) {
        QProcess* process = _workers[i].process.get();
        QByteArray out;
        while (!out.contains("vopramo-site listening on")) {
            if (process->state() == QProcess::NotRunning ||
                !process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
                *error = QStringLiteral("worker %1 did not start listening").arg(i + 2);
                return false;
            }
            out += process->readAllStandardOutput();
        }
        // Later output is not read by anyone; it is let go so that no pipe fills.
        connect(process, &QProcess::readyReadStandardOutput, process,
                [process] { process->readAllStandardOutput(); });
    }
    return true;
}

void WorkerProcesses::ended(Worker& worker) {
    if (_stopping)
        return;
    const QProcess* process = worker.process.get();
    const bool soon = worker.started.elapsed() < RESTART_PAUSE_MS;
    qCWarning(lcSite).noquote()
        << QStringLiteral("worker process %1 ended (%2)%3")
               .arg(process->processId())
               .arg(process->exitStatus() == QProcess::CrashExit
                        ? QStringLiteral("crashed")
                        : QStringLiteral("exit code %1").arg(process->exitCode()))
               .arg(soon ? QStringLiteral(", too soon to start it again")
                         : QStringLiteral(", starting it again"));
    if (soon)
        return;
    // Not from inside the old process's own signal.
    QMetaObject::invokeMethod(
        this, [this, &worker] { launch(worker); }, Qt::QueuedConnection);
}

bool WorkerProcesses::stop() {
    _stopping = true;
    bool clean = true;
    for (Worker& worker : _workers) {
        if (worker.process && worker.process->state() != QProcess::NotRunning)
            worker.process->terminate();
    }
    const QDeadlineTimer deadline(STOP_WAIT_MS);
    for (Worker& worker : _workers) {
        QProcess* process = worker.process.get();
        if (!process)
            continue;
        if (process->state() != QProcess::NotRunning &&
            !process->waitForFinished(int(qMax<qint64>(1, deadline.remainingTime())))) {
            process->kill();
            process->waitForFinished();
            clean = false;
        }
        if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
            clean = false;
        worker.process.reset();
    }
    return clean;
}
