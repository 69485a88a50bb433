#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

// Real time, for the benchmarks and tools that drive the whole client as it runs: the event
// loop turns in slices of a few milliseconds, so that what is measured around these calls is
// the client's own work.

// Runs the event loop until `done` or `ms` have passed; false when the time ran out.
inline bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Runs the event loop for `ms`: lets pictures arrive and copies render.
inline void idle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
