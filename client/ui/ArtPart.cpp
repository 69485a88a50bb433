/*
 * Builds a tree of graphics items from a parsed drawing's nodes and lets code find, move, stretch
 * and animate them by name. The constructor recurses through the nodes, making text boxes for text
 * and ArtParts for the rest, and the path methods all resolve names through lookup(). Each part
 * keeps its offset in pos() and the rest of the drawing's matrix in _base, which applyTransform()
 * combines with the scale set by code. Painting goes to the renderer shared through _drawing.
 */
#include "ArtPart.h"

#include "ArtTextAnchor.h"
#include "TextBox.h"
#include "platform/Log.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSvgRenderer>
#include <QVariantAnimation>
#include <cmath>

namespace {

// The drawing's matrix split into the item's offset and the rest, so that setPos() moves
// the part's origin and nothing else.
QTransform linearPart(const QTransform& m) {
    return QTransform(m.m11(), m.m12(), m.m13(), m.m21(), m.m22(), m.m23(), 0, 0, m.m33());
}

// Gives the frame number of a child, or 0 if it is not a frame. The name must equal the number
// printed back, so "2" counts while "02", "+2" and "2a" do not. Text boxes are never frames, even
// when labelled with a number.
int frameNumber(const QGraphicsItem* item) {
    const QGraphicsObject* o = item->toGraphicsObject();
    if (!o || !qobject_cast<const ArtPart*>(o))
        return 0;
    bool ok = false;
    const int n = o->objectName().toInt(&ok);
    return ok && n > 0 && o->objectName() == QString::number(n) ? n : 0;
}

// Format, wrap width and content are set before the box is measured, because the unwrapped width
// depends on all of them.
TextBox* makeText(const ArtDrawing::Node& node, QGraphicsItem* parent) {
    const ArtDrawing::TextFormat& f = node.text;
    auto* box = new TextBox(parent);
    box->setObjectName(node.label);
    box->setFormat(f.family, f.size, f.color, f.align);
    box->setWrapWidth(f.width > 0 ? f.width : -1);
    box->setText(f.content);
    // SVG places text by its first baseline at the anchor; a text box by its top left.
    const double boxWidth = f.width > 0 ? f.width : box->boundingRect().width();
    // With the anchor at x = 100 and a box 60 wide, left becomes 70 for centred text, 40 for
    // right-aligned text and 100 otherwise.
    double left = f.anchor.x();
    if (f.align & Qt::AlignHCenter)
        left -= boxWidth / 2;
    else if (f.align & Qt::AlignRight)
        left -= boxWidth;
    const double top = f.anchor.y() - QFontMetricsF(box->font()).ascent();
    box->setTransform(linearPart(node.matrix));
    // The corner goes through the full matrix, since the box's transform has lost the translation.
    // This also turns and scales the shift from anchor to corner along with the label.
    box->setPos(node.matrix.map(QPointF(left, top)));
    box->setOpacity(node.opacity);
    box->setVisible(!node.hidden);
    // Attached last, because the anchor records the box's current width and shifts the box by
    // later differences from it.
    if (f.width <= 0)
        ArtTextAnchor::attach(box, (f.align & Qt::AlignHCenter) ? 0.5
                                   : (f.align & Qt::AlignRight) ? 1.0
                                                                : 0.0);
    return box;
}

// Unites an item's own rectangle with those of its visible children, each mapped into this item's
// coordinates. The item's own visibility is not tested, but isVisible() is also false for children
// of a hidden parent, so a hidden part measures only its own drawing.
QRectF visibleBounds(const QGraphicsItem* item) {
    QRectF r;
    if (!(item->flags() & QGraphicsItem::ItemHasNoContents))
        r = item->boundingRect();
    for (const QGraphicsItem* c : item->childItems()) {
        if (!c->isVisible())
            continue;
        const QRectF cr = visibleBounds(c);
        if (!cr.isNull())
            r = r.isNull() ? c->mapRectToParent(cr) : r.united(c->mapRectToParent(cr));
    }
    return r;
}

} // namespace

// The node is only read during construction; what is needed later is copied into members, and
// _drawing keeps the renderer alive. Children are owned through the graphics item parent.
ArtPart::ArtPart(std::shared_ptr<const ArtDrawing> drawing, const ArtDrawing::Node& node,
                 QGraphicsItem* parent)
    : QGraphicsObject(parent), _drawing(std::move(drawing)), _elementId(node.elementId),
      _bounds(node.bounds), _base(linearPart(node.matrix)), _spinMs(node.spinMs), _fps(node.fps) {
    setObjectName(node.label);
    // A pure container draws nothing itself, and the flag also makes visibleBounds() skip its
    // rectangle.
    if (_elementId.isEmpty())
        setFlag(ItemHasNoContents);
    setPos(node.matrix.map(QPointF(0, 0)));
    applyTransform();
    setOpacity(node.opacity);
    setVisible(!node.hidden);
    for (const ArtDrawing::Node& child : node.children) {
        if (child.isText)
            makeText(child, this);
        else
            new ArtPart(_drawing, child, this);
    }
    // Has to follow the child loop, as frames are found among the children. It overrides the
    // hidden state the drawing gave to the frames.
    if (frameCount() > 0)
        gotoFrame(1);
}

ArtPart::~ArtPart() = default;

QString ArtPart::drawingName() const {
    return _drawing ? _drawing->name() : QString();
}

bool ArtPart::isEmpty() const {
    return _elementId.isEmpty() && childItems().isEmpty();
}

// Climbs until the parent is no ArtPart or belongs to another drawing, so an instance placed
// inside another drawing's part reports paths within its own drawing.
QString ArtPart::pathFromRoot() const {
    QStringList names;
    const ArtPart* p = this;
    for (;;) {
        const QGraphicsItem* up = p->parentItem();
        const auto* owner = up ? qobject_cast<const ArtPart*>(up->toGraphicsObject()) : nullptr;
        // The instance's root is named after the drawing and is not part of the path.
        if (!owner || owner->_drawing != _drawing)
            break;
        names.prepend(p->objectName());
        p = owner;
    }
    return names.join(QLatin1Char('/'));
}

// Walks one direct child per path step and then checks the type of the item it ends on. An empty
// step, as in "a//b", matches nothing even though unnamed pieces have empty names. The casts in
// part() and text() rely on this type check.
QGraphicsObject* ArtPart::lookup(const QString& path, Want want, bool report) const {
    QGraphicsObject* found = const_cast<ArtPart*>(this);
    if (!path.isEmpty()) {
        const QStringList names = path.split(QLatin1Char('/'));
        for (const QString& name : names) {
            QGraphicsObject* next = nullptr;
            if (!name.isEmpty()) {
                for (QGraphicsItem* c : found->childItems()) {
                    QGraphicsObject* o = c->toGraphicsObject();
                    if (o && o->objectName() == name) {
                        next = o;
                        break;
                    }
                }
            }
            found = next;
            if (!found)
                break;
        }
    }
    bool fits = found != nullptr;
    if (fits && want == Want::Vector)
        fits = qobject_cast<ArtPart*>(found) != nullptr;
    else if (fits && want == Want::Text)
        fits = qobject_cast<TextBox*>(found) != nullptr;
    if (fits)
        return found;
    if (report) {
        // The key is the path from the instance's root, so the same gap met from different parts
        // or instances is logged once per drawing.
        const QString prefix = pathFromRoot();
        const QString full = prefix.isEmpty() ? path : prefix + QLatin1Char('/') + path;
        if (!_drawing || _drawing->firstReport(full)) {
            const QByteArray drawing = drawingName().toUtf8();
            if (found)
                qCWarning(lcVopramo, "Drawing \"%s\": \"%s\" is not a %s part", drawing.constData(),
                          qUtf8Printable(full), want == Want::Text ? "text" : "vector");
            else
                qCWarning(lcVopramo, "Drawing \"%s\" has no part \"%s\"", drawing.constData(),
                          qUtf8Printable(full));
        }
    }
    return nullptr;
}

QGraphicsObject* ArtPart::item(const QString& path) const {
    return lookup(path, Want::Any, true);
}

ArtPart* ArtPart::part(const QString& path) const {
    return static_cast<ArtPart*>(lookup(path, Want::Vector, true));
}

TextBox* ArtPart::text(const QString& path) const {
    return static_cast<TextBox*>(lookup(path, Want::Text, true));
}

bool ArtPart::has(const QString& path) const {
    return lookup(path, Want::Any, false) != nullptr;
}

void ArtPart::setText(const QString& path, const QString& value) {
    if (TextBox* t = text(path))
        t->setText(value);
}

void ArtPart::showPart(const QString& path, bool visible) {
    if (QGraphicsObject* o = item(path))
        o->setVisible(visible);
}

void ArtPart::placePart(const QString& path, const QPointF& pos) {
    if (QGraphicsObject* o = item(path))
        o->setPos(pos);
}

void ArtPart::gotoFrame(const QString& path, int frame) {
    if (ArtPart* p = part(path))
        p->gotoFrame(frame);
}

void ArtPart::play(const QString& path) {
    if (ArtPart* p = part(path))
        p->play();
}

void ArtPart::stop(const QString& path) {
    if (ArtPart* p = part(path))
        p->stop();
}

int ArtPart::frameCount() const {
    int n = 0;
    for (const QGraphicsItem* c : childItems()) {
        if (frameNumber(c) > 0)
            ++n;
    }
    return n;
}

// Frames are matched by label but clamped by count, so the labels need to run from 1 without gaps.
// With 4 frames, 9 shows frame 4 and 0 shows frame 1.
void ArtPart::gotoFrame(int frame) {
    const int count = frameCount();
    if (count == 0)
        return;
    _frame = qBound(1, frame, count);
    for (QGraphicsItem* c : childItems()) {
        const int n = frameNumber(c);
        if (n > 0)
            c->setVisible(n == _frame);
    }
}

// A frame rate without frames does not count, which guarantees play() a nonzero count and rate in
// its frame branch. A spin takes precedence when both are declared.
bool ArtPart::hasAnimation() const {
    return _spinMs != 0 || (_fps > 0 && frameCount() > 0);
}

void ArtPart::play() {
    if (!hasAnimation() || isPlaying())
        return;
    if (!_loop) {
        _loop = new QVariantAnimation(this);
        _loop->setLoopCount(-1);
    }
    // The animation object is reused, so the handler of the previous run is removed first;
    // otherwise each restart would add another one.
    _loop->disconnect(this);
    if (_spinMs != 0) {
        const double from = rotation();
        _loop->setStartValue(from);
        // A full turn from the current angle ends where it began, so the loop has no jump. From 90
        // the value runs to 450, and fmod brings it back to 90.
        _loop->setEndValue(from + (_spinMs > 0 ? 360.0 : -360.0));
        _loop->setDuration(std::abs(_spinMs));
        connect(_loop, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { setRotation(std::fmod(v.toDouble(), 360.0)); });
    } else {
        const int count = frameCount();
        const int from = qMax(1, _frame) - 1;
        _loop->setStartValue(0.0);
        _loop->setEndValue(double(count));
        // One pass shows every frame once: 6 frames at 12 fps take 500 ms. The minimum of 1 keeps
        // a very high rate from rounding to a zero duration.
        _loop->setDuration(qMax(1, qRound(count * 1000.0 / _fps)));
        connect(_loop, &QVariantAnimation::valueChanged, this,
                [this, count, from](const QVariant& v) {
                    // The value reaches count itself at the end of a pass, hence the clamp. With 4
                    // frames starting at frame 3, from is 2 and steps 0 to 3 show frames 3, 4, 1
                    // and 2.
                    const int step = qMin(count - 1, int(v.toDouble()));
                    const int frame = (from + step) % count + 1;
                    if (frame != _frame)
                        gotoFrame(frame);
                });
    }
    _loop->start();
}

void ArtPart::stop() {
    if (_loop)
        _loop->stop();
}

bool ArtPart::isPlaying() const {
    return _loop && _loop->state() == QAbstractAnimation::Running;
}

QRectF ArtPart::contentRect() const {
    return visibleBounds(this);
}

double ArtPart::width() const {
    return mapRectToParent(contentRect()).width();
}

double ArtPart::height() const {
    return mapRectToParent(contentRect()).height();
}

// Corrects the current scale by the ratio of wanted to shown width. A part shown 80 wide at _sx =
// 1 gets 1.5 for a width of 120. The test on the current width avoids dividing by zero.
void ArtPart::setWidth(double w) {
    const double now = width();
    if (now > 0 && w >= 0)
        setScaleXY(_sx * w / now, _sy);
}

void ArtPart::setHeight(double h) {
    const double now = height();
    if (now > 0 && h >= 0)
        setScaleXY(_sx, _sy * h / now);
}

void ArtPart::setScaleXY(double sx, double sy) {
    _sx = sx;
    _sy = sy;
    applyTransform();
}

void ArtPart::applyTransform() {
    // Qt applies the left factor first, so the scale acts along the part's own axes before the
    // drawing's matrix turns or skews it.
    setTransform(QTransform::fromScale(_sx, _sy) * _base);
}

// Covers this part's own element only, as children have their own rectangles; contentRect() gives
// the whole. It stays fixed after construction, since scaling goes through the transform.
QRectF ArtPart::boundingRect() const {
    return _bounds;
}

void ArtPart::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (_elementId.isEmpty() || _bounds.isEmpty() || !_drawing || !_drawing->renderer())
        return;
    _drawing->renderer()->render(painter, _elementId, _bounds);
}
