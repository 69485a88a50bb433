#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

class QAbstractAnimation;
class Timer;

// Linear tweens of an object's properties over a time in seconds, following Clock (so tests
// drive them with virtual time).
//
// Property names: every Q_PROPERTY of the target ("x", "y", "opacity", "scale", "rotation",
// ...), plus on graphics items:
//   "width", "height"   the item's size in its parent's units, reached by scaling it along
//                       that axis (a real "width"/"height" property is used when there is one);
//   "scaleX", "scaleY"  the item's own scaling along one axis;
//   "tint"              strength (0..1) of the item's tint (TintEffect), made when missing;
//   "tintColor"         colour of that effect.
//
// Rules, as the screens expect them:
// - A tween reads its start values when it starts, after its delay.
// - When a tween starts, it takes its properties away from the running tweens of the same
//   target; a tween left with none is killed. So a new tween on a property replaces the
//   running one, while a delayed tween (a fade-out queued behind a fade-in) waits its turn.
// - A killed tween stops where it is and never calls its completion callback.
//
// Timing: progress is read from Clock::now(); frames come from Qt's animation timer (from a
// FRAME_MS Timer under the tests' virtual clock), and each run's end, the delay and the repeat
// delay are Timers of their own, so ends and completions fall on their exact time. Never
// QPauseAnimation, which Qt times outside the client's clock.
//
// Ownership: a tween is a child of its target and goes with it; it deletes itself once it
// has completed or been killed. Callers that keep the returned pointer should hold it in a
// QPointer.
class Tween : public QObject {
    Q_OBJECT
public:
    static constexpr int FRAME_MS = 16;

    struct Vars {
        double delay = 0;       // seconds before the first run
        int repeat = 0;         // runs after the first; -1 repeats forever
        bool yoyo = false;      // every other run goes backwards
        double repeatDelay = 0; // seconds between runs
        std::function<void()> onComplete;
    };

    // Tweens `target` from its current values to `props`.
    static Tween* to(QObject* target, double seconds, const QVariantMap& props, const Vars& vars);
    static Tween* to(QObject* target, double seconds, const QVariantMap& props);
    // Sets `from` at once, then tweens to `props` (after the delay, if any).
    static Tween* fromTo(QObject* target, double seconds, const QVariantMap& from,
                         const QVariantMap& props, const Vars& vars);
    static Tween* fromTo(QObject* target, double seconds, const QVariantMap& from,
                         const QVariantMap& props);

    // Kills every tween of `target`, or only their parts on `props` when given.
    static void killTweensOf(QObject* target, const QStringList& props = {});
    static bool isTweening(QObject* target);
    static QList<Tween*> tweensOf(QObject* target);

    ~Tween() override;

    void kill();
    bool isAlive() const { return !_dead; }
    bool hasStarted() const { return _started; }
    QStringList properties() const;

    // Reads and writes a tweenable value the way a tween does; used by the effect helpers.
    static QVariant read(QObject* target, const QString& name);
    static void write(QObject* target, const QString& name, const QVariant& value);

private:
    struct Prop {
        QString name;
        QVariant from;
        QVariant to;
    };

    class Ticker;

    Tween(QObject* target, double seconds, const Vars& vars);
    void schedule();
    void begin();
    void runCycle();
    void startFrames();
    void stopFrames();
    void tick();
    void render(double progress);
    void dropProperties(const QStringList& names);
    void finish();

    QPointer<QObject> _target;
    std::vector<Prop> _props;
    int _durationMs = 0;
    Vars _vars;
    int _cycle = 0;
    qint64 _cycleStart = 0; // Clock time the running cycle began (or begins)
    bool _started = false;
    bool _dead = false;
    Ticker* _ticker = nullptr;
    Timer* _frame = nullptr; // frames under the virtual clock
    Timer* _end = nullptr;   // the running cycle's end
    Timer* _wait = nullptr;  // delay and repeat delay
};
