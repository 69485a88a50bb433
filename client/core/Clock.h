#pragma once

#include <QtGlobal>

class Timer;

// The client's time source. In normal runs it is the monotonic clock and Timer wraps
// QTimer. Tests switch it to virtual time before creating anything that keeps time; then
// nothing moves until advance() is called, which fires due timers in order and steps every
// running animation (tweens follow the same virtual clock), so no test waits real seconds
// for a 30 s watchdog or a 60 s toast.
class Clock {
public:
    // Milliseconds since the clock started (the process start, in practice).
    static qint64 now();

    static void useVirtualTime();
    static bool isVirtual();
    // Moves virtual time forward by `ms`, firing every timer that falls due on the way, in
    // due order, and advancing animations at each of those instants.
    static void advance(qint64 ms);

private:
    friend class Timer;
    static void registerTimer(Timer* t);
    static void unregisterTimer(Timer* t);
};
