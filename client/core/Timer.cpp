/*
 * Runs on one of two backends, chosen at each start: a QTimer made on first use, or a due time
 * registered with Clock. Both end in the same timeout signal, so listeners need not know which is
 * running.
 */
#include "Timer.h"

#include "Clock.h"

#include <QPointer>

namespace {
quint64 g_seq = 0;
}

Timer::Timer(QObject* parent) : QObject(parent) {}

Timer::~Timer() {
    Clock::unregisterTimer(this);
}

bool Timer::isActive() const {
    return _real ? _real->isActive() : _virtualActive;
}

void Timer::start() {
    if (Clock::isVirtual()) {
        _virtualActive = true;
        _due = Clock::now() + qMax(0, _interval);
        _seq = ++g_seq;
        Clock::registerTimer(this);
        return;
    }
    if (!_real) {
        _real = new QTimer(this);
        connect(_real, &QTimer::timeout, this, &Timer::timeout);
    }
    _real->setSingleShot(_singleShot);
    _real->start(_interval);
}

void Timer::stop() {
    _virtualActive = false;
    if (_real)
        _real->stop();
}

void Timer::fire() {
    if (_singleShot) {
        _virtualActive = false;
    } else {
        // Counts from the previous due time, so repeats do not drift: due at 100 with interval 50
        // gives 150. The minimum of 1 keeps a zero interval moving forward.
        _due += qMax(1, _interval);
        _seq = ++g_seq;
    }
    // Comes last, since a slot may restart or delete this timer.
    emit timeout();
}

void Timer::singleShot(int ms, QObject* context, std::function<void()> fn) {
    auto* t = new Timer(context);
    t->setSingleShot(true);
    t->setInterval(ms);
    QPointer<Timer> guard(t);
    connect(t, &Timer::timeout, t, [guard, fn = std::move(fn)]() {
        fn();
        // The call may have destroyed the context, and the timer with it.
        if (guard)
            guard->deleteLater();
    });
    t->start();
}
