#include "LoaderCircle.h"

#include "shell/DeviceInfo.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPainter>
#include <QPen>
#include <QVariantAnimation>

namespace {
constexpr double kRadius = 40;
}

LoaderCircle::LoaderCircle(QGraphicsItem* parent) : VectorElement(parent) {
    _bg = new QGraphicsRectItem(this);
    _bg->setFlag(QGraphicsItem::ItemStacksBehindParent);
    _bg->setBrush(QColor(0, 0, 0, 90));
    _bg->setPen(Qt::NoPen);
    _spin = new QVariantAnimation(this);
    _spin->setStartValue(0.0);
    _spin->setEndValue(360.0);
    _spin->setDuration(1000);
    _spin->setLoopCount(-1);
    connect(_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _angle = v.toDouble();
        update();
    });
}

void LoaderCircle::show() {
    setVisible(true);
    _spin->start();
}

void LoaderCircle::hide() {
    setVisible(false);
    _spin->stop();
}

bool LoaderCircle::isTurning() const { return _spin->state() == QAbstractAnimation::Running; }

void LoaderCircle::hideBg() { _bg->setVisible(false); }

void LoaderCircle::showBg() { _bg->setVisible(true); }

void LoaderCircle::rotate(const AppEvent& event) {
    // The owning page sets the scale; only the backdrop is laid out here.
    BasicUIElement::rotate(event);
    const double w = DeviceInfo::screenWidth / DeviceInfo::scaleFactor;
    const double h = DeviceInfo::screenHeight / DeviceInfo::scaleFactor;
    _bg->setRect(-w / 2, -h / 2, w, h);
}

QRectF LoaderCircle::boundingRect() const {
    return QRectF(-kRadius - 4, -kRadius - 4, 2 * kRadius + 8, 2 * kRadius + 8);
}

void LoaderCircle::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF r(-kRadius, -kRadius, 2 * kRadius, 2 * kRadius);
    painter->setPen(QPen(QColor(0x1893BF).lighter(170), 8));
    painter->drawEllipse(r);
    QPen bar(QColor(0x1893BF), 8, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(bar);
    painter->drawArc(r, int(-_angle * 16), 100 * 16);
}
