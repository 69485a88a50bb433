#include "KineticScroller.h"

#include "core/Clock.h"
#include "core/Timer.h"

#include <algorithm>
#include <cmath>

namespace {

// Content this close to where a spring pulls it, and this slow, is at rest there.
constexpr double REST_DISTANCE = 0.25; // screen points
constexpr double REST_SPEED = 20;      // screen points / s

double signOf(double v) {
    return v < 0 ? -1 : 1;
}

// The glide: dv/dt = -v / FRICTION_TIME - FRICTION. Its speed after u seconds is
// (v + aτ) e^(-u/τ) - aτ, zero at T = τ ln(1 + v / aτ); its distance τ(v + aτ)(1 - e^(-u/τ))
// - aτu, in all τv - aτT. The constant part is what ends it in finite time, where a friction
// proportional to the speed alone would creep on for seconds.
struct GlideShape {
    double v, a, tau;
    double speed(double u) const { return (v + a * tau) * std::exp(-u / tau) - a * tau; }
    double distance(double u) const {
        return tau * (v + a * tau) * (1 - std::exp(-u / tau)) - a * tau * u;
    }
    double length() const { return tau * std::log(1 + v / (a * tau)); }
};

} // namespace

KineticScroller::KineticScroller(QObject* parent) : QObject(parent) {
    _frames = new Timer(this);
    _frames->setInterval(FRAME_MS);
    connect(_frames, &Timer::timeout, this, &KineticScroller::tick);
}

KineticScroller::~KineticScroller() = default;

void KineticScroller::release() {
    stop();
    _prepare = nullptr;
    _moved = nullptr;
}

bool KineticScroller::readGeometry() {
    Geometry g;
    if (!_prepare || !_prepare(g))
        return false;
    const bool axisOn[2] = {_params.horizontal, _params.vertical};
    const double lo[2] = {g.range.left(), g.range.top()};
    const double hi[2] = {g.range.right(), g.range.bottom()};
    const double at[2] = {g.position.x(), g.position.y()};
    for (int i = 0; i < 2; ++i) {
        Axis& a = _ax[i];
        a.lo = lo[i];
        a.hi = std::max(lo[i], hi[i]);
        // Content that fits does not move at all, not even past its ends, unless it is to be
        // pulled all the same.
        a.on = axisOn[i] && (a.hi - a.lo > 0.5 || _params.pullWhenFits);
        a.x = at[i];
    }
    _last = g.position;
    return true;
}

QPointF KineticScroller::positionNow() const {
    return QPointF(_ax[0].x, _ax[1].x);
}

void KineticScroller::planFree(Axis& a, double x, double v, double t) const {
    a.x = x;
    a.t0 = t;
    if (!a.on) {
        a.kind = Axis::Rest;
        return;
    }
    if (x > a.hi || x < a.lo) {
        const bool high = x > a.hi;
        planSpring(a, high ? a.hi : a.lo, x - (high ? a.hi : a.lo), v, t);
        return;
    }
    if (std::abs(v) < MIN_SPEED * _params.scale) {
        a.kind = Axis::Rest;
        return;
    }
    const GlideShape g{std::abs(v), FRICTION * _params.scale, FRICTION_TIME};
    a.kind = Axis::Glide;
    a.x0 = x;
    a.v0 = v;
    a.dur = g.length();
    const double room = v > 0 ? a.hi - x : x - a.lo;
    a.x1 = v > 0 ? a.hi : a.lo;
    a.hit = -1;
    if (g.distance(a.dur) > room) {
        // Where the glide reaches the end: the distance grows monotonically, so halve.
        double lo = 0, hi = a.dur;
        for (int i = 0; i < 60; ++i) {
            const double mid = (lo + hi) / 2;
            (g.distance(mid) < room ? lo : hi) = mid;
        }
        a.hit = hi;
    }
}

void KineticScroller::planSpring(Axis& a, double anchor, double d0, double w0, double t) const {
    a.t0 = t;
    a.x1 = anchor;
    a.x0 = d0;
    a.v0 = w0;
    a.x = anchor + d0;
    // Past the high end "outwards" is up the axis, past the low end down it.
    const double out = anchor >= a.hi ? 1 : -1;
    if (std::abs(d0) < 1e-9) {
        // From the end itself: inwards it is a glide, outwards a bounce.
        if (w0 * out <= 0 || _params.glideOvershoot <= 0) {
            a.x = anchor;
            a.kind = Axis::Rest;
            // At the end itself the content counts as inside the range.
            if (w0 * out < 0)
                planFree(a, anchor, w0, t);
            return;
        }
        // Stiff enough that the bounce stays within glideOvershoot: the critically damped
        // spring's peak from the rest position is w0 / (ω e).
        a.kind = Axis::Spring;
        a.omega = std::max(SPRING, std::abs(w0) / (_params.glideOvershoot * std::exp(1.0)));
        return;
    }
    a.kind = Axis::Spring;
    a.omega = SPRING;
}

void KineticScroller::advance(Axis& a, double t) const {
    for (int guard = 0; guard < 8; ++guard) {
        switch (a.kind) {
        case Axis::Rest:
            return;
        case Axis::Ease: {
            const double p = a.dur > 0 ? (t - a.t0) / a.dur : 1;
            if (p >= 1) {
                a.x = a.x1;
                a.kind = Axis::Rest;
                return;
            }
            const double q = 1 - std::max(0.0, p);
            a.x = a.x0 + (a.x1 - a.x0) * (1 - q * q * q);
            return;
        }
        case Axis::Glide: {
            const GlideShape g{std::abs(a.v0), FRICTION * _params.scale, FRICTION_TIME};
            const double s = signOf(a.v0);
            const double u = std::max(0.0, (t - a.t0) / 1000);
            if (a.hit >= 0 && u >= a.hit) {
                // At the end with speed to spare: a bounce past it.
                const double at = a.t0 + a.hit * 1000;
                planSpring(a, a.x1, 0, s * g.speed(a.hit), at);
                continue;
            }
            if (u >= a.dur) {
                a.x = a.x0 + s * g.distance(a.dur);
                a.kind = Axis::Rest;
                return;
            }
            a.x = a.x0 + s * g.distance(u);
            return;
        }
        case Axis::Spring: {
            // d(u) = (d0 + c u) e^(-ωu) with c = w0 + ω d0; its speed (w0 - ω c u) e^(-ωu).
            const double w = a.omega;
            const double d0 = a.x0;
            const double c = a.v0 + w * d0;
            const double u = std::max(0.0, (t - a.t0) / 1000);
            if (d0 * c < 0) {
                // Let go towards the range fast enough to cross the end: from there it is
                // a glide.
                const double cross = -d0 / c;
                if (u >= cross) {
                    const double vin = c * std::exp(-w * cross);
                    const double anchor = a.x1;
                    planFree(a, anchor, vin, a.t0 + cross * 1000);
                    continue;
                }
            }
            const double e = std::exp(-w * u);
            const double d = (d0 + c * u) * e;
            const double speed = (a.v0 - w * c * u) * e;
            if (std::abs(d) < REST_DISTANCE && std::abs(speed) < REST_SPEED) {
                a.x = a.x1;
                a.kind = Axis::Rest;
                return;
            }
            a.x = a.x1 + d;
            return;
        }
        }
    }
}

double KineticScroller::velocityOf(const Axis& a, double t) const {
    switch (a.kind) {
    case Axis::Rest:
        return 0;
    case Axis::Ease: {
        if (a.dur <= 0)
            return 0;
        const double q = 1 - std::clamp((t - a.t0) / a.dur, 0.0, 1.0);
        return (a.x1 - a.x0) * 3 * q * q / a.dur * 1000;
    }
    case Axis::Glide: {
        const GlideShape g{std::abs(a.v0), FRICTION * _params.scale, FRICTION_TIME};
        const double u = std::clamp((t - a.t0) / 1000, 0.0, a.dur);
        return signOf(a.v0) * std::max(0.0, g.speed(u));
    }
    case Axis::Spring: {
        const double c = a.v0 + a.omega * a.x0;
        const double u = std::max(0.0, (t - a.t0) / 1000);
        return (a.v0 - a.omega * c * u) * std::exp(-a.omega * u);
    }
    }
    return 0;
}

double KineticScroller::resist(const Axis& a, double raw) const {
    if (raw > a.hi)
        return a.hi + std::min(_params.dragOvershoot, (raw - a.hi) * DRAG_RESISTANCE);
    if (raw < a.lo)
        return a.lo - std::min(_params.dragOvershoot, (a.lo - raw) * DRAG_RESISTANCE);
    return raw;
}

double KineticScroller::unresist(const Axis& a, double x) const {
    if (x > a.hi)
        return a.hi + (x - a.hi) / DRAG_RESISTANCE;
    if (x < a.lo)
        return a.lo - (a.lo - x) / DRAG_RESISTANCE;
    return x;
}

QPointF KineticScroller::fingerVelocity(qint64 now) const {
    if (_samples.isEmpty())
        return {};
    const Sample& newest = _samples.last();
    const Sample* oldest = &newest;
    for (const Sample& s : _samples) {
        if (s.t >= now - VELOCITY_WINDOW) {
            oldest = &s;
            break;
        }
    }
    const double dt = double(newest.t - oldest->t) / 1000;
    if (dt <= 0)
        return {};
    return (newest.p - oldest->p) / dt;
}

bool KineticScroller::handleInput(QScroller::Input input, const QPointF& position,
                                  qint64 timestamp) {
    switch (input) {
    case QScroller::InputPress: {
        // Only content moving by itself is stopped by a press; a drag whose release never
        // came is simply forgotten.
        const bool wasMoving = _state == QScroller::Scrolling;
        stop();
        if (!readGeometry())
            return wasMoving;
        _pressPos = position;
        _samples = {{timestamp, position}};
        for (Axis& a : _ax)
            a.origin = unresist(a, a.x);
        _state = QScroller::Pressed;
        return wasMoving;
    }
    case QScroller::InputMove: {
        if (_state != QScroller::Pressed && _state != QScroller::Dragging)
            return false;
        _samples.append({timestamp, position});
        while (_samples.size() > 2 && _samples.first().t < timestamp - 2 * VELOCITY_WINDOW)
            _samples.removeFirst();
        if (_state == QScroller::Pressed) {
            const QPointF d = position - _pressPos;
            const QPointF along(_ax[0].on ? d.x() : 0, _ax[1].on ? d.y() : 0);
            const double travel = std::abs(along.x()) + std::abs(along.y());
            if (travel < _params.dragStart || travel <= 0)
                return false;
            // The content starts moving from here, rather than leaping to catch up with the
            // finger's travel so far.
            _fingerOrigin = _pressPos + along * (_params.dragStart / travel);
            _state = QScroller::Dragging;
        }
        const double finger[2] = {position.x() - _fingerOrigin.x(),
                                  position.y() - _fingerOrigin.y()};
        for (int i = 0; i < 2; ++i) {
            Axis& a = _ax[i];
            if (!a.on)
                continue;
            double raw = a.origin - finger[i];
            // Pulled as far as it goes: the finger's further travel is not owed back
            // before the content follows it home again.
            const double most = _params.dragOvershoot / DRAG_RESISTANCE;
            if (raw > a.hi + most) {
                a.origin -= raw - (a.hi + most);
                raw = a.hi + most;
            } else if (raw < a.lo - most) {
                a.origin += (a.lo - most) - raw;
                raw = a.lo - most;
            }
            a.x = resist(a, raw);
        }
        emitPosition(positionNow());
        return true;
    }
    case QScroller::InputRelease: {
        if (_state == QScroller::Pressed) {
            _state = QScroller::Inactive;
            // A press that stopped content past an end lets it spring back.
            bool past = false;
            for (Axis& a : _ax) {
                planFree(a, a.x, 0, double(timestamp));
                past = past || a.kind != Axis::Rest;
            }
            if (!past)
                return false;
            startMotion();
            return true;
        }
        if (_state != QScroller::Dragging)
            return false;
        _samples.append({timestamp, position});
        // The content moves against the finger.
        QPointF v = -fingerVelocity(timestamp);
        const double speed = std::hypot(v.x(), v.y());
        if (speed > speedCap())
            v *= speedCap() / speed;
        planFree(_ax[0], _ax[0].x, v.x(), double(timestamp));
        planFree(_ax[1], _ax[1].x, v.y(), double(timestamp));
        _samples.clear();
        startMotion();
        return true;
    }
    }
    return false;
}

void KineticScroller::scrollTo(const QPointF& position, int ms) {
    stop();
    if (!readGeometry())
        return;
    const double t = double(Clock::now());
    const double want[2] = {position.x(), position.y()};
    for (int i = 0; i < 2; ++i) {
        Axis& a = _ax[i];
        a.kind = Axis::Rest;
        if (!a.on)
            continue;
        const double goal = std::clamp(want[i], a.lo, a.hi);
        if (ms <= 0) {
            a.x = goal;
        } else if (std::abs(goal - a.x) > 1e-6) {
            a.kind = Axis::Ease;
            a.t0 = t;
            a.x0 = a.x;
            a.x1 = goal;
            a.dur = ms;
        }
    }
    if (ms <= 0) {
        emitPosition(positionNow());
        return;
    }
    startMotion();
}

void KineticScroller::fling(const QPointF& velocity) {
    stop();
    if (!readGeometry())
        return;
    QPointF v = velocity;
    const double speed = std::hypot(v.x(), v.y());
    if (speed > speedCap())
        v *= speedCap() / speed;
    const double t = double(Clock::now());
    planFree(_ax[0], _ax[0].x, v.x(), t);
    planFree(_ax[1], _ax[1].x, v.y(), t);
    startMotion();
}

void KineticScroller::stop() {
    for (Axis& a : _ax)
        a.kind = Axis::Rest;
    // Wherever the formulas had got to, the content is where it was last put.
    _ax[0].x = _last.x();
    _ax[1].x = _last.y();
    _samples.clear();
    _frames->stop();
    _state = QScroller::Inactive;
}

QPointF KineticScroller::finalPosition() const {
    double end[2];
    for (int i = 0; i < 2; ++i) {
        const Axis& a = _ax[i];
        switch (a.kind) {
        case Axis::Rest:
            end[i] = a.x;
            break;
        case Axis::Ease:
        case Axis::Spring:
            end[i] = a.x1;
            break;
        case Axis::Glide: {
            const GlideShape g{std::abs(a.v0), FRICTION * _params.scale, FRICTION_TIME};
            end[i] = a.hit >= 0 ? a.x1 : a.x0 + signOf(a.v0) * g.distance(a.dur);
            break;
        }
        }
    }
    return QPointF(end[0], end[1]);
}

void KineticScroller::refresh() {
    if (_state == QScroller::Inactive)
        return;
    if (_state == QScroller::Scrolling) {
        // The motion goes on from the last frame, where the content is now, so that the
        // rest of its way is the way it had before.
        const double at = _frameT;
        double v[2];
        Axis::Kind kind[2];
        double goal[2], left[2];
        for (int i = 0; i < 2; ++i) {
            v[i] = velocityOf(_ax[i], at);
            kind[i] = _ax[i].kind;
            goal[i] = _ax[i].x1;
            left[i] = _ax[i].t0 + _ax[i].dur - at;
        }
        if (!readGeometry()) {
            stop();
            return;
        }
        for (int i = 0; i < 2; ++i) {
            Axis& a = _ax[i];
            if (kind[i] == Axis::Ease && a.on && left[i] > 0) {
                a.kind = Axis::Ease;
                a.t0 = at;
                a.x0 = a.x;
                a.x1 = std::clamp(goal[i], a.lo, a.hi);
                a.dur = left[i];
            } else {
                planFree(a, a.x, kind[i] == Axis::Rest ? 0 : v[i], at);
            }
        }
        startMotion();
        return;
    }
    // A finger holds the content: it stays where it is and follows the finger from here.
    const QPointF finger = _samples.isEmpty() ? _pressPos : _samples.last().p;
    const QScroller::State held = _state;
    if (!readGeometry()) {
        stop();
        return;
    }
    const double travel[2] = {finger.x() - _fingerOrigin.x(), finger.y() - _fingerOrigin.y()};
    for (int i = 0; i < 2; ++i)
        _ax[i].origin = unresist(_ax[i], _ax[i].x) + (held == QScroller::Dragging ? travel[i] : 0);
}

void KineticScroller::startMotion() {
    bool moving = false;
    for (const Axis& a : _ax)
        moving = moving || a.kind != Axis::Rest;
    if (!moving) {
        _frames->stop();
        _state = QScroller::Inactive;
        return;
    }
    if (_state != QScroller::Scrolling) {
        _frameT = double(Clock::now());
        for (const Axis& a : _ax)
            _frameT = a.kind != Axis::Rest ? std::min(_frameT, a.t0) : _frameT;
    }
    _state = QScroller::Scrolling;
    if (!_frames->isActive())
        _frames->start();
}

void KineticScroller::tick() {
    if (_state != QScroller::Scrolling) {
        _frames->stop();
        return;
    }
    const double t = double(Clock::now());
    _frameT = t;
    for (Axis& a : _ax)
        advance(a, t);
    bool moving = false;
    for (const Axis& a : _ax)
        moving = moving || a.kind != Axis::Rest;
    if (!moving) {
        // Resting before the last position goes out: a handler may start something new.
        _frames->stop();
        _state = QScroller::Inactive;
    }
    emitPosition(positionNow());
}

void KineticScroller::emitPosition(const QPointF& p) {
    if (std::abs(p.x() - _last.x()) < 1e-9 && std::abs(p.y() - _last.y()) < 1e-9)
        return;
    _last = p;
    if (_moved)
        _moved(p);
}
