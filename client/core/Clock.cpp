#include "Clock.h"

#include "Timer.h"

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>

namespace {

bool g_virtual = false;
qint64 g_virtualNow = 0;
QList<Timer*> g_timers;

QElapsedTimer& realClock() {
    static QElapsedTimer t;
    if (!t.isValid())
        t.start();
    return t;
}

// Feeds Qt's animations from the virtual clock, so QPropertyAnimation-based tweens move
// only when a test advances time.
class VirtualAnimationDriver : public QAnimationDriver {
public:
    VirtualAnimationDriver() {
        // Qt adds elapsed() to the time it noted when the driver started, so it must count
        // from that start, not from the clock's zero.
        QObject::connect(this, &QAnimationDriver::started, this, [this] { _start = g_virtualNow; });
    }
    qint64 elapsed() const override { return g_virtualNow - _start; }
    void step() {
        if (isRunning())
            advance();
    }

private:
    qint64 _start = 0;
};

// Qt registers a newly started animation through chained queued calls; deliver them all.
void deliverPosted() {
    for (int i = 0; i < 4; ++i)
        QCoreApplication::sendPostedEvents();
}

VirtualAnimationDriver* g_driver = nullptr;

} // namespace

qint64 Clock::now() {
    return g_virtual ? g_virtualNow : realClock().elapsed();
}

void Clock::useVirtualTime() {
    if (g_virtual)
        return;
    g_virtual = true;
    g_virtualNow = 0;
    g_driver = new VirtualAnimationDriver;
    g_driver->install();
}

bool Clock::isVirtual() {
    return g_virtual;
}

void Clock::advance(qint64 ms) {
    if (!g_virtual)
        return;
    const qint64 target = g_virtualNow + ms;
    // Let animations started since the last step register now, so they start at the current
    // time rather than after the time moved on.
    deliverPosted();
    for (;;) {
        Timer* next = nullptr;
        for (Timer* t : std::as_const(g_timers)) {
            if (!t->_virtualActive || t->_due > target)
                continue;
            if (!next || t->_due < next->_due || (t->_due == next->_due && t->_seq < next->_seq))
                next = t;
        }
        if (!next)
            break;
        if (next->_due > g_virtualNow) {
            g_virtualNow = next->_due;
            if (g_driver)
                g_driver->step();
        }
        next->fire();
        // Deliver what the timer's work queued (deleteLater, queued signals) before the next.
        deliverPosted();
    }
    g_virtualNow = target;
    if (g_driver)
        g_driver->step();
    deliverPosted();
}

void Clock::registerTimer(Timer* t) {
    if (!g_timers.contains(t))
        g_timers.append(t);
}

void Clock::unregisterTimer(Timer* t) {
    g_timers.removeAll(t);
}
