#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class QProcess;

// The other site processes of `--workers N`, started and stopped by the first: each runs this
// same program with the first's options, on the port the first listens on (SharedPort) and on
// the same database. They end with the first however it ends: on its SIGTERM it stops them
// and waits for them; if it dies they get SIGTERM from the system (PR_SET_PDEATHSIG).
//
// A worker that ends on its own is started again, unless it ended within RESTART_PAUSE_MS of
// its start (then something is wrong that another start will not mend; it is logged and the
// others go on).
class WorkerProcesses : public QObject {
    Q_OBJECT
public:
    // arguments: the command line of each worker, without the program.
    WorkerProcesses(const QStringList& arguments, int count, QObject* parent = nullptr);
    ~WorkerProcesses() override;

    // Starts them all and waits until each listens; false with error when one does not.
    bool start(QString* error);
    // Asks each to stop and waits; false when one did not end cleanly (killed, or an exit
    // code other than 0).
    bool stop();

    static constexpr int START_WAIT_MS = 60000;
    static constexpr int STOP_WAIT_MS = 15000;
    static constexpr int RESTART_PAUSE_MS = 5000;

private:
    struct Worker {
        std::unique_ptr<QProcess> process;
        QElapsedTimer started;
    };
    void launch(Worker& worker);
    void ended(Worker& worker);

    QStringList _arguments;
    std::vector<Worker> _workers;
    bool _stopping = false;
};
