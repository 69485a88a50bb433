/*
 * Shows a long row or column of letter buttons with a small pool of reused drawings. layout() sets
 * the axis, places both layers and attaches the scroll controller; each move of the content layer
 * then runs bindButtons(), which gives the pooled buttons to the keys near the window. Touches
 * arrive at the mask above the buttons, so a tap is turned into a key by arithmetic in indexAt(),
 * not by the button itself. The layers may be deleted by the page first, which is why the methods
 * test the guarded pointers before using them.
 */
#include "LetterStrip.h"

#include "core/Clock.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/Layer.h"
#include "ui/ScrollController.h"
#include "ui/TapRule.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The strip's touch layer: transparent, drawn 100 by 100 and stretched by the layout; it takes
// the press (so the release comes back to it) and reports both.
class StripMask : public QGraphicsObject {
public:
    StripMask() = default;
    void setRect(const QRectF& r) {
        // The scene has to be told before _rect changes, because boundingRect() returns it.
        prepareGeometryChange();
        _rect = r;
    }
    QRectF rect() const { return _rect; }
    QRectF boundingRect() const override { return _rect; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

    std::function<void(const QPointF&)> onPress;
    std::function<void(const QPointF&)> onRelease;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        event->accept();
        if (onPress)
            onPress(event->scenePos());
    }
    // Qt delivers the second of two quick presses as a double click; handled as a press, it
    // records its own time and place, so the second tap counts too.
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override { mousePressEvent(event); }
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && onRelease)
            onRelease(event->scenePos());
    }

private:
    QRectF _rect{0, 0, 100, 100};
};

} // namespace

LetterStrip::LetterStrip(QObject* parent) : QObject(parent) {
    _cont = new Layer;
    auto* mask = new StripMask;
    _mask = mask;
    _scroll = new ScrollController(this);
    {
        // One button tells the size of all.
        std::unique_ptr<ArtPart> sample(ArtLoader::load(QStringLiteral("letterBtn")));
        // The sample is freed at the end of this block; only its size stays, and all positions and
        // hit tests are computed from it.
        _button = sample->contentRect().size();
    }
    // Press and release of one finger on the layer, told apart from a drag by the tap rule.
    auto pressAt = std::make_shared<QPointF>();
    // Both callbacks outlive the constructor, so they share the press through these pointers. A
    // time of -1 means that no press is recorded.
    auto pressTime = std::make_shared<qint64>(-1);
    mask->onPress = [pressAt, pressTime](const QPointF& p) {
        *pressAt = p;
        *pressTime = Clock::now();
    };
    mask->onRelease = [this, pressAt, pressTime](const QPointF& p) {
        // A release whose press went elsewhere (it stopped a glide) is no tap.
        const qint64 pressed = *pressTime;
        *pressTime = -1;
        // Sent before tapped(), so a listener already knows which strip was touched when it
        // handles the tap.
        emit released();
        if (pressed >= 0 && TapRule::isTap(pressed, *pressAt, Clock::now(), p))
            emit tapped(indexAt(p));
    };
    // Nothing to show or touch until there are keys.
    _cont->setVisible(false);
    _mask->setVisible(false);
    // The buttons go with the content layer, and the page takes the layer with it.
    connect(_cont, &QObject::destroyed, this, [this]() { _pool.clear(); });
    connect(_cont, &QGraphicsObject::xChanged, this, &LetterStrip::bindButtons);
    connect(_cont, &QGraphicsObject::yChanged, this, &LetterStrip::bindButtons);
}

LetterStrip::~LetterStrip() {
    _scroll->detach();
    // Layers that never joined the page are not deleted with its children.
    for (QGraphicsObject* layer : {_cont.data(), _mask.data()}) {
        // A layer with a parent or a scene belongs to that owner and is left alone; one already
        // deleted reads as null here.
        if (layer && !layer->parentItem() && !layer->scene())
            delete layer;
    }
}

void LetterStrip::setKeys(const QStringList& keys) {
    if (!_cont || !_mask)
        return;
    _keys = keys;
    _chosen = -1;
    // bindButtons() leaves a button alone while its index stays in range, so without this reset it
    // would go on showing the label of the old key.
    for (auto& entry : _pool)
        entry.second = -1;
    const bool any = !_keys.isEmpty();
    _cont->setVisible(any);
    _mask->setVisible(any);
    bindButtons();
}

void LetterStrip::choose(int index) {
    if (!_cont || !_mask)
        return;
    // An index outside the keys clears the choice. Only bound buttons change frame here; the
    // others get theirs when bindButtons() hands them out.
    _chosen = index >= 0 && index < _keys.size() ? index : -1;
    for (const auto& [button, key] : std::as_const(_pool)) {
        if (key >= 0)
            button->gotoFrame(key == _chosen ? 2 : 1);
    }
}

double LetterStrip::step() const {
    return (_horizontal ? _button.width() : _button.height()) + GAP;
}

QSizeF LetterStrip::size() const {
    if (_keys.isEmpty())
        return {};
    // The last button has no gap after it: 3 buttons 40 wide take 3 * 50 - 10 = 140.
    const double along = _keys.size() * step() - GAP;
    return _horizontal ? QSizeF(along, _button.height()) : QSizeF(_button.width(), along);
}

QRectF LetterStrip::contentRect() const {
    return QRectF(QPointF(0, 0), size());
}

void LetterStrip::layout(bool horizontal, const QPointF& pos, double viewport, double scrollPos) {
    if (!_cont || !_mask)
        return;
    // From here position() returns 0, so a caller that wants to keep the place must read it before
    // calling layout().
    _scroll->detach();
    // Every button takes its place again along the new axis.
    for (auto& entry : _pool)
        entry.second = -1;
    _horizontal = horizontal;
    _viewport = qMax(0.0, viewport);
    _cont->setPos(pos);
    _mask->setPos(pos);
    static_cast<StripMask*>(_mask.data())
        ->setRect(horizontal ? QRectF(0, 0, _viewport, _button.height())
                             : QRectF(0, 0, _button.width(), _viewport));
    _scroll->setHorizontal(horizontal);
    _scroll->setVertical(!horizontal);
    if (!_keys.isEmpty() && _mask->scene()) {
        _scroll->attach(_cont, _mask, QRectF(), contentRect());
        const double along = horizontal ? size().width() : size().height();
        // Buttons 140 long in a window of 100 allow 0 to 40; a strip shorter than its window
        // allows only 0.
        scrollTo(qBound(0.0, scrollPos, qMax(0.0, along - _viewport)));
    }
    // scrollTo() binds only while attached, so this call serves the strip that has no keys or no
    // scene yet.
    bindButtons();
}

bool LetterStrip::scrolls() const {
    const double along = _horizontal ? size().width() : size().height();
    return along > _viewport + 0.5;
}

double LetterStrip::position() const {
    if (!_scroll->isAttached())
        return 0;
    return _horizontal ? _scroll->position().x() : _scroll->position().y();
}

void LetterStrip::scrollTo(double pos, bool animated) {
    if (!_scroll->isAttached())
        return;
    _scroll->scrollTo(_horizontal ? QPointF(pos, 0) : QPointF(0, pos), animated);
    bindButtons();
}

void LetterStrip::detach() {
    _scroll->detach();
}

int LetterStrip::indexAt(const QPointF& scenePos) const {
    if (!_cont || !_mask)
        return -1;
    if (_keys.isEmpty())
        return -1;
    // Mapping into the content layer already takes the scrolling into account, so the index counts
    // from the first key and not from the first visible one.
    const QPointF p = _cont->mapFromScene(scenePos);
    const double along = _horizontal ? p.x() : p.y();
    const double across = _horizontal ? p.y() : p.x();
    const double extent = _horizontal ? _button.width() : _button.height();
    const double thickness = _horizontal ? _button.height() : _button.width();
    if (along < 0 || across < 0 || across > thickness)
        return -1;
    // With buttons 40 long and a step of 50, a point at 95 gives index 1, but 95 - 50 = 45 lies
    // past the button, in the gap, and the result is -1.
    const int index = int(std::floor(along / step()));
    if (index >= _keys.size() || along - index * step() > extent)
        return -1;
    return index;
}

ArtPart* LetterStrip::buttonOf(int index) const {
    for (const auto& [button, key] : _pool) {
        if (key == index && index >= 0)
            return button;
    }
    return nullptr;
}

void LetterStrip::bindButtons() {
    if (!_cont || !_mask)
        return;
    const int n = int(_keys.size());
    // The keys near the visible window: a window's length on each side.
    const double at = position();
    const double reach = qMax(_viewport, step());
    // With a step of 50, a window of 100 and position 200, reach is 100 and the keys are 2 to 8,
    // cut to the last key if there are fewer.
    const int first = n ? qMax(0, int(std::floor((at - reach) / step()))) : 0;
    const int last = n ? qMin(n - 1, int(std::floor((at + _viewport + reach) / step()))) : -1;

    QList<int> missing;
    for (int i = first; i <= last; ++i)
        missing << i;
    QList<ArtPart*> free;
    // A button whose key is still in range is not touched at all; the rest, unused ones included,
    // are hidden and offered for reuse.
    for (auto& entry : _pool) {
        if (entry.second >= first && entry.second <= last && entry.second < n) {
            missing.removeOne(entry.second);
        } else {
            entry.second = -1;
            entry.first->setVisible(false);
            free << entry.first;
        }
    }
    for (int index : std::as_const(missing)) {
        ArtPart* button = nullptr;
        if (!free.isEmpty()) {
            button = free.takeFirst();
            for (auto& entry : _pool) {
                if (entry.first == button)
                    entry.second = index;
            }
        } else {
            button = ArtLoader::load(QStringLiteral("letterBtn"), _cont);
            _pool << qMakePair(button, index);
        }
        button->setText(QStringLiteral("txt"), _keys.at(index));
        // A reused button may still carry the frame of its former key, so the frame is set each
        // time.
        button->gotoFrame(index == _chosen ? 2 : 1);
        const double along = index * step();
        button->setPos(_horizontal ? QPointF(along, 0) : QPointF(0, along));
        button->setVisible(true);
    }
}
