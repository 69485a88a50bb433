#pragma once

#include <QtGlobal>

// The demo community's dice: a small seeded generator (splitmix64) whose sequence is the same
// on every machine and library, unlike the distributions of <random>. Tests count on the demo
// content coming out the same each time.
class DemoRandom {
public:
    explicit DemoRandom(quint64 seed) : _state(seed) {}

    quint64 next() {
        quint64 z = (_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. bound-1; 0 when bound is not positive. The slight bias of the modulo is no matter
    // for demo content.
    qint64 below(qint64 bound) { return bound > 0 ? qint64(next() % quint64(bound)) : 0; }
    // from .. to, both included.
    qint64 between(qint64 from, qint64 to) {
        return to < from ? from : from + below(to - from + 1);
    }
    // True with the given chance in percent.
    bool percent(int chance) { return below(100) < chance; }
    // 0 <= x < 1.
    double unit() { return double(next() >> 11) / double(1ULL << 53); }

private:
    quint64 _state;
};
