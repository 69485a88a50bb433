#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGINT as a Qt signal: the handler only writes a byte into a pipe, which the
// event loop reads, so that the site quits through its event loop and every destructor runs
// (a clean exit that the sanitizers can check for leaks). One per process.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signal);

private:
    void readPipe();

    QSocketNotifier* _notifier = nullptr;
};
