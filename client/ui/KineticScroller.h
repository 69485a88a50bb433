#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QScroller>
#include <functional>

class Timer;

// The physics of kinetic touch scrolling, on the client's own clock: a finger drags the
// content (with resistance past either end), a release lets it glide on with friction, and
// content past an end springs back. It speaks QScroller's vocabulary (its Input and State
// enums, handleInput, scrollTo, finalPosition) so that ScrollController drives it the same
// way, but every motion is a closed formula of Clock::now(): frames come from a Timer, so
// under virtual time a glide moves exactly as far and as long as the test steps the clock,
// and in a real run a late frame lands where the motion is by then.
//
// Units: positions and distances in screen points (the controller converts to content
// units); the tuning constants are in design points and scale with Params::scale, so a flick
// travels the same part of a screen on every display. Each axis moves on its own.
//
// Ownership: the controller gives it two callbacks: `prepare` (where the content rests may
// lie and where it is now; false when there is nothing to scroll) and `moved` (put the
// content there). A `moved` callback may delete the controller; so the controller calls
// release() and deletes this object later, and nothing here touches the callbacks after
// release().
class KineticScroller : public QObject {
    Q_OBJECT
public:
    // Tuning. A glide slows by a part of its speed (FRICTION_TIME) and by a constant
    // deceleration (FRICTION) that brings it to a stop in finite time: a flick at 4000 design
    // points per second glides about 2,900 points (two and a quarter portrait screens) and
    // stops after 2.2 s; the fastest flick, capped at MAX_SPEED, stops within 2.4 s.
    static constexpr double FRICTION_TIME = 1.0; // s
    static constexpr double FRICTION = 500;      // design points / s²
    static constexpr double MAX_SPEED = 5000;    // design points / s
    static constexpr double MIN_SPEED = 60;      // design points / s: slower releases rest
    // Past an end the content follows this part of the finger's travel.
    static constexpr double DRAG_RESISTANCE = 0.5;
    // Rate (1/s) of the critically damped spring that brings content back from past an end:
    // from a full pull it rests again after about 0.7 s.
    static constexpr double SPRING = 12;
    // The release speed is the finger's travel over the last this many ms: a finger held
    // still that long before lifting lets go without a glide.
    static constexpr int VELOCITY_WINDOW = 100;
    static constexpr int FRAME_MS = 16;

    struct Geometry {
        QRectF range;     // the positions the content may rest at
        QPointF position; // where it is now
    };
    struct Params {
        double dragStart = 14.5;   // finger travel (|dx| + |dy|) before a drag starts
        double scale = 1;          // screen points per design point
        double dragOvershoot = 0;  // the most a finger pulls the content past an end
        double glideOvershoot = 0; // the most a glide runs past an end before it turns
        bool vertical = true;      // the axes that move
        bool horizontal = false;
        // Content that fits still gives way to a finger past its ends (and springs back), for
        // lists whose pull gestures must work however short they are.
        bool pullWhenFits = false;
    };

    explicit KineticScroller(QObject* parent = nullptr);
    ~KineticScroller() override;

    void setParams(const Params& p) { _params = p; }
    const Params& params() const { return _params; }
    void setPrepare(std::function<bool(Geometry&)> fn) { _prepare = std::move(fn); }
    void setMoved(std::function<void(const QPointF&)> fn) { _moved = std::move(fn); }
    // Drops the callbacks and stops: the owner is going away.
    void release();

    QScroller::State state() const { return _state; }
    // A finger at `position` (screen points) at `timestamp` (Clock ms). True when the input
    // belongs to the scroller: a press that stopped a motion, every move and the release
    // of a drag, a release that lets content spring back.
    bool handleInput(QScroller::Input input, const QPointF& position, qint64 timestamp);
    // Glides to `position`, brought inside the range, in `ms` (at once for 0), easing out.
    void scrollTo(const QPointF& position, int ms);
    // Glides as after a flick at `velocity` (screen points per second, in the direction the
    // position moves), capped at MAX_SPEED.
    void fling(const QPointF& velocity);
    // Stops every motion where the content is, without moving it.
    void stop();
    // Where the content will rest once the current motion ends.
    QPointF finalPosition() const;
    // The range or the content's place changed under a motion (a relayout): the finger
    // keeps the content where it is and goes on dragging it, a glide goes on from where the
    // content is at its present speed, content now past an end springs back to it.
    void refresh();

private:
    struct Axis {
        enum Kind { Rest, Glide, Spring, Ease };
        bool on = false;
        double lo = 0, hi = 0;
        Kind kind = Rest;
        double t0 = 0;    // ms
        double x0 = 0;    // start (Glide, Ease) or offset from the anchor (Spring)
        double v0 = 0;    // points / s
        double x1 = 0;    // target (Ease), anchor (Spring), the end it runs into (Glide)
        double dur = 0;   // ms (Ease), s until it stops (Glide)
        double hit = -1;  // Glide: s until it reaches x1; < 0 when it stops short of it
        double omega = 0; // Spring: its rate, 1/s
        double x = 0;     // the position last evaluated
        // Drag: the unresisted content position the finger's travel counts from.
        double origin = 0;
    };
    struct Sample {
        qint64 t;
        QPointF p;
    };

    bool readGeometry();
    double speedCap() const { return MAX_SPEED * _params.scale; }
    QPointF positionNow() const;
    void planFree(Axis& a, double x, double v, double t) const;
    void planSpring(Axis& a, double anchor, double d0, double w0, double t) const;
    void advance(Axis& a, double t) const;
    double velocityOf(const Axis& a, double t) const;
    double resist(const Axis& a, double raw) const;
    double unresist(const Axis& a, double x) const;
    QPointF fingerVelocity(qint64 now) const;
    void startMotion();
    void tick();
    void emitPosition(const QPointF& p);

    Params _params;
    std::function<bool(Geometry&)> _prepare;
    std::function<void(const QPointF&)> _moved;
    QScroller::State _state = QScroller::Inactive;
    Axis _ax[2];   // x, y
    QPointF _last; // the position last reported to the owner
    QPointF _pressPos;
    QPointF _fingerOrigin; // where the drag counts from, once started
    QList<Sample> _samples;
    // Clock time of the last frame of a motion, where the content is.
    double _frameT = 0;
    Timer* _frames = nullptr;
};
