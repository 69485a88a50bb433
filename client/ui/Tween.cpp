/*
 * Moves properties of an object linearly from start to end values, with progress computed from the
 * clock rather than by counting frames. fromTo() records the properties and schedule() leads to
 * begin(), at once or after the delay; begin() takes the properties over from running tweens,
 * fills in missing start values and enters runCycle(). From then on the frame source and the end
 * timer both call tick(), which renders, moves on to the next run or finishes. A dead tween
 * lingers until the event loop deletes it, so _dead guards the entry points.
 */
#include "Tween.h"

#include "Effects.h"
#include "TintEffect.h"
#include "platform/Clock.h"
#include "platform/Timer.h"

#include <QAbstractAnimation>
#include <QColor>
#include <QGraphicsObject>
#include <QGraphicsWidget>
#include <QMetaProperty>
#include <QRectF>
#include <QTransform>

namespace {

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

double mix(double a, double b, double t) {
    return a + (b - a) * t;
}

// Numbers come back as double even when both ends are integers: 0 to 10 at 0.25 gives 2.5. At t =
// 1 the end value itself is returned, which avoids rounding error and is also the moment when
// values that cannot be mixed change over.
QVariant lerp(const QVariant& a, const QVariant& b, double t) {
    if (t >= 1)
        return b;
    if (isNumber(a) && isNumber(b))
        return mix(a.toDouble(), b.toDouble(), t);
    // One colour is enough, so the other end may be something QVariant converts to a colour, such
    // as a colour name in a string.
    if (a.typeId() == QMetaType::QColor || b.typeId() == QMetaType::QColor) {
        const QColor ca = a.value<QColor>();
        const QColor cb = b.value<QColor>();
        QColor c;
        c.setRgbF(float(mix(ca.redF(), cb.redF(), t)), float(mix(ca.greenF(), cb.greenF(), t)),
                  float(mix(ca.blueF(), cb.blueF(), t)), float(mix(ca.alphaF(), cb.alphaF(), t)));
        return c;
    }
    if (a.typeId() == QMetaType::QPointF && b.typeId() == QMetaType::QPointF) {
        const QPointF pa = a.toPointF(), pb = b.toPointF();
        return QPointF(mix(pa.x(), pb.x(), t), mix(pa.y(), pb.y(), t));
    }
    if (a.typeId() == QMetaType::QSizeF && b.typeId() == QMetaType::QSizeF) {
        const QSizeF sa = a.toSizeF(), sb = b.toSizeF();
        return QSizeF(mix(sa.width(), sb.width(), t), mix(sa.height(), sb.height(), t));
    }
    // Values that do not interpolate switch at the end.
    return a;
}

// Tells read() and write() whether to use the property system or their own handling of names such
// as "tint" and "scaleX". Inherited properties have the lower indexes, so an index at or past
// QGraphicsObject's count was declared by a subclass.
bool hasRealProperty(const QObject* target, const QString& name) {
    const int index = target->metaObject()->indexOfProperty(name.toLatin1().constData());
    if (index < 0)
        return false;
    // QGraphicsObject's own width and height are bookkeeping for declarative items and draw
    // nothing; only a widget or a subclass's own property really sizes the item.
    if ((name == QLatin1String("width") || name == QLatin1String("height")) &&
        qobject_cast<const QGraphicsObject*>(target) &&
        !qobject_cast<const QGraphicsWidget*>(target))
        return index >= QGraphicsObject::staticMetaObject.propertyCount();
    return true;
}

// In the item's own coordinates, before its scale and transform, with the children included.
QRectF naturalBounds(const QGraphicsItem* item) {
    return item->boundingRect() | item->childrenBoundingRect();
}

// Replaces one diagonal entry of the item's transform and copies the rest, so the other axis and
// any translation survive. The item's scale() is separate and still multiplies the result.
void setAxisScale(QGraphicsItem* item, bool horizontal, double s) {
    const QTransform t = item->transform();
    item->setTransform(QTransform(horizontal ? s : t.m11(), t.m12(), t.m13(), t.m21(),
                                  horizontal ? t.m22() : s, t.m23(), t.m31(), t.m32(), t.m33()));
}

} // namespace

// Frames for the running tweens: an endless animation whose only job is to call back.
class Tween::Ticker : public QAbstractAnimation {
public:
    explicit Ticker(Tween* tween) : _tween(tween) {}
    // A duration of -1 keeps the animation running until it is stopped.
    int duration() const override { return -1; }
    // Cuts the link back to the tween, so a frame that arrives before the deferred deletion does
    // nothing.
    void release() { _tween = nullptr; }

protected:
    void updateCurrentTime(int) override {
        if (_tween)
            _tween->tick();
    }

private:
    Tween* _tween;
};

// Only wires up the timers; nothing runs until schedule(). The duration is rounded to whole
// milliseconds and a negative one becomes 0.
Tween::Tween(QObject* target, double seconds, const Vars& vars)
    : QObject(target), _target(target), _durationMs(qMax(0, qRound(seconds * 1000))), _vars(vars) {
    // Not a child: a completion callback may delete the target (and this tween with it) from
    // inside the ticker's frame.
    _ticker = new Ticker(this);
    // Under the tests' virtual clock, frames come from a Timer: Qt registers a newly started
    // animation through queued calls, so its first frames would depend on whatever else
    // happens to be animating.
    _frame = new Timer(this);
    _frame->setInterval(FRAME_MS);
    connect(_frame, &Timer::timeout, this, &Tween::tick);
    _end = new Timer(this);
    _end->setSingleShot(true);
    connect(_end, &Timer::timeout, this, &Tween::tick);
    _wait = new Timer(this);
    _wait->setSingleShot(true);
    // This timer serves two waits: before begin() it is the initial delay, afterwards the pause
    // between runs.
    connect(_wait, &Timer::timeout, this, [this]() {
        if (_started)
            runCycle();
        else
            begin();
    });
}

Tween* Tween::to(QObject* target, double seconds, const QVariantMap& props, const Vars& vars) {
    return fromTo(target, seconds, {}, props, vars);
}

Tween* Tween::to(QObject* target, double seconds, const QVariantMap& props) {
    return fromTo(target, seconds, {}, props, Vars());
}

Tween* Tween::fromTo(QObject* target, double seconds, const QVariantMap& from,
                     const QVariantMap& props) {
    return fromTo(target, seconds, from, props, Vars());
}

Tween* Tween::fromTo(QObject* target, double seconds, const QVariantMap& from,
                     const QVariantMap& props, const Vars& vars) {
    if (!target)
        return nullptr;
    auto* tween = new Tween(target, seconds, vars);
    // A property without an entry in `from` gets an invalid QVariant, which begin() takes as the
    // sign to read the current value.
    for (auto it = props.constBegin(); it != props.constEnd(); ++it)
        tween->_props.push_back({it.key(), from.value(it.key()), it.value()});
    // Written before scheduling, so the start values already show during a delay. Keys that are
    // only in `from` are set here and not tweened.
    for (auto it = from.constBegin(); it != from.constEnd(); ++it)
        write(target, it.key(), it.value());
    tween->schedule();
    return tween;
}

Tween::~Tween() {
    // Release comes first, so the ticker can no longer reach this tween; its deletion is deferred
    // because this destructor may be running inside its frame.
    _ticker->release();
    _ticker->stop();
    _ticker->deleteLater();
}

void Tween::schedule() {
    const int delay = qRound(_vars.delay * 1000);
    // The due time is fixed here, not when the timer fires. With a delay of 500 ms at clock 1000
    // the run starts at 1500, and a wake-up at 1510 renders 10 ms of progress.
    _cycleStart = Clock::now() + qMax(0, delay);
    if (delay > 0)
        _wait->start(delay);
    else
        begin();
}

void Tween::begin() {
    if (_dead || !_target)
        return;
    _started = true;
    QStringList names;
    for (const Prop& p : _props)
        names << p.name;
    // Must come before the start values are read, so the others have let go of these properties
    // and the new tween continues from where they stopped. Tweens still in their delay keep
    // theirs.
    for (Tween* other : tweensOf(_target)) {
        if (other != this && other->_started)
            other->dropProperties(names);
    }
    for (Prop& p : _props) {
        if (!p.from.isValid())
            p.from = read(_target, p.name);
    }
    // A zero duration jumps to the end and ignores repeats; it would otherwise divide by zero in
    // tick() or, repeating forever without a pause, never leave its loop.
    if (_durationMs <= 0) {
        render(1);
        finish();
        return;
    }
    runCycle();
}

void Tween::runCycle() {
    if (_dead)
        return;
    // Renders the first state at once instead of a frame later. It may also complete the run, so
    // frames start only if the tween is neither dead nor waiting for its next run.
    tick();
    if (!_dead && !_wait->isActive())
        startFrames();
}

void Tween::startFrames() {
    if (Clock::isVirtual()) {
        if (!_frame->isActive())
            _frame->start();
    } else if (_ticker->state() != QAbstractAnimation::Running) {
        _ticker->start();
    }
}

void Tween::stopFrames() {
    _ticker->stop();
    _frame->stop();
    _end->stop();
}

void Tween::tick() {
    // Several cycles may have passed since the last frame; each ends on time, not on a frame.
    while (!_dead && _started) {
        const qint64 now = Clock::now();
        const qint64 elapsed = now - _cycleStart;
        // Runs count from 0, so with yoyo the odd ones go from the end value back to the start.
        const bool backward = _vars.yoyo && (_cycle % 2 == 1);
        if (elapsed < _durationMs) {
            const double p = double(qMax<qint64>(0, elapsed)) / _durationMs;
            render(backward ? 1 - p : p);
            // The end lands on its exact time even between frames, so that what a completion
            // starts begins on time too.
            if (!_end->isActive())
                _end->start(int(_durationMs - qMax<qint64>(0, elapsed)));
            return;
        }
        render(backward ? 0 : 1);
        // _cycle is the number of repeats already made: repeat 2 gives three runs, a negative
        // value runs without end.
        if (!(_vars.repeat < 0 || _cycle < _vars.repeat)) {
            // Frames stop before finish(), since its callback may destroy this tween.
            stopFrames();
            finish();
            return;
        }
        ++_cycle;
        // Advances from the planned start, not from `now`, so late frames do not add up to drift.
        _cycleStart += _durationMs + qMax(0, qRound(_vars.repeatDelay * 1000));
        if (_cycleStart > now) {
            // Hold the end until the next run is due.
            stopFrames();
            // Only the remainder of the pause is waited for, so a late frame shortens it.
            _wait->start(int(_cycleStart - now));
            return;
        }
    }
}

void Tween::render(double progress) {
    if (_dead || !_target)
        return;
    for (const Prop& p : _props)
        write(_target, p.name, lerp(p.from, p.to, progress));
}

void Tween::finish() {
    // Marked dead before the callback runs, so tweensOf() no longer lists this tween and the
    // callback can start a new one on the same target.
    _dead = true;
    // Moved to a local so that the function outlives the tween if the callback deletes it.
    const auto callback = std::move(_vars.onComplete);
    deleteLater();
    // Last: the callback may delete the target, and this tween with it.
    if (callback)
        callback();
}

void Tween::kill() {
    if (_dead)
        return;
    _dead = true;
    stopFrames();
    _wait->stop();
    // Deferred deletion lets begin() and killTweensOf() kill tweens while looping over a list of
    // them.
    deleteLater();
}

void Tween::dropProperties(const QStringList& names) {
    // The properties that are left go on tweening, and onComplete is still called at their end.
    _props.erase(std::remove_if(_props.begin(), _props.end(),
                                [&names](const Prop& p) { return names.contains(p.name); }),
                 _props.end());
    if (_props.empty())
        kill();
}

QStringList Tween::properties() const {
    QStringList names;
    for (const Prop& p : _props)
        names << p.name;
    return names;
}

// Includes tweens still in their delay, but skips dead ones awaiting deletion. Tweens of the
// target's child objects are not listed.
QList<Tween*> Tween::tweensOf(QObject* target) {
    QList<Tween*> list;
    if (!target)
        return list;
    for (Tween* t : target->findChildren<Tween*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!t->_dead)
            list << t;
    }
    return list;
}

void Tween::killTweensOf(QObject* target, const QStringList& props) {
    // Unlike the takeover in begin(), this reaches delayed tweens too.
    for (Tween* t : tweensOf(target)) {
        if (props.isEmpty())
            t->kill();
        else
            t->dropProperties(props);
    }
}

bool Tween::isTweening(QObject* target) {
    return !tweensOf(target).isEmpty();
}

QVariant Tween::read(QObject* target, const QString& name) {
    auto* item = qobject_cast<QGraphicsObject*>(target);
    if (item && !hasRealProperty(target, name)) {
        // Without a tint effect, reading reports strength 0 and white and creates nothing; write()
        // is what asks for the effect.
        if (name == QLatin1String("tint")) {
            auto* fx = qobject_cast<TintEffect*>(item->graphicsEffect());
            return fx ? fx->strength() : 0.0;
        }
        if (name == QLatin1String("tintColor")) {
            auto* fx = qobject_cast<TintEffect*>(item->graphicsEffect());
            return fx ? fx->color() : QColor(Qt::white);
        }
        // Measured in the parent's units, so scale and transform are included.
        if (name == QLatin1String("width"))
            return item->mapRectToParent(naturalBounds(item)).width();
        if (name == QLatin1String("height"))
            return item->mapRectToParent(naturalBounds(item)).height();
        if (name == QLatin1String("scaleX"))
            return item->transform().m11();
        if (name == QLatin1String("scaleY"))
            return item->transform().m22();
    }
    return target->property(name.toLatin1().constData());
}

void Tween::write(QObject* target, const QString& name, const QVariant& value) {
    auto* item = qobject_cast<QGraphicsObject*>(target);
    if (item && !hasRealProperty(target, name)) {
        if (name == QLatin1String("tint")) {
            Effects::colorize(item)->setStrength(value.toDouble());
            return;
        }
        if (name == QLatin1String("tintColor")) {
            Effects::colorize(item)->setColor(value.value<QColor>());
            return;
        }
        const bool width = name == QLatin1String("width");
        if (width || name == QLatin1String("height")) {
            const QRectF natural = naturalBounds(item);
            // Size in the parent's units before the axis scaling: 200 wide at scale 0.5 is 100, so
            // a requested width of 150 sets the axis to 1.5.
            const double size = (width ? natural.width() : natural.height()) * item->scale();
            // An empty drawing cannot be stretched to a size.
            if (size > 0)
                setAxisScale(item, width, value.toDouble() / size);
            return;
        }
        if (name == QLatin1String("scaleX") || name == QLatin1String("scaleY")) {
            setAxisScale(item, name == QLatin1String("scaleX"), value.toDouble());
            return;
        }
    }
    target->setProperty(name.toLatin1().constData(), value);
}
