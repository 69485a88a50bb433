#include "LogPanel.h"

#include "core/DeviceInfo.h"
#include "core/Timer.h"
#include "ui/TextBox.h"

#include <QPropertyAnimation>
#include <QTime>

LogPanel::LogPanel(QGraphicsItem* parent) : VectorElement(parent) {
    _txt = new TextBox(this);
    _txt->setFormat(QStringLiteral("Myriad Pro"), 18, Qt::white, Qt::AlignLeft);
    _txt->setBackground(Qt::black);
    _txt->setWrapWidth(200);
    setOpacity(0.7);
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
    _delay = new Timer(this);
    _delay->setSingleShot(true);
    _delay->setInterval(1000);
    connect(_delay, &Timer::timeout, this, &LogPanel::slide);
}

QString LogPanel::text() const {
    return _all;
}

void LogPanel::toLog(const QString& text) {
    const QTime t = QTime::currentTime();
    _all += QStringLiteral("\n ------ ") + QString::number(t.hour()) + QLatin1Char(':') +
            QString::number(t.minute()) + QLatin1Char(':') + QString::number(t.second()) +
            QLatin1Char('.') + QString::number(t.msec()) + QLatin1Char('\n') + text;
    _txt->setText(_all);
    _txt->setWrapWidth(200);
    setScale(DeviceInfo::scaleFactor);
    setZValue(10000);
    _delay->start();
}

void LogPanel::slide() {
    const double h = _txt->boundingRect().height() * scale();
    const double target = h > DeviceInfo::screenHeight ? DeviceInfo::screenHeight - h : 0;
    if (!_anim) {
        _anim = new QPropertyAnimation(this, "y", this);
        _anim->setDuration(1000);
    }
    _anim->stop();
    _anim->setStartValue(y());
    _anim->setEndValue(target);
    _anim->start();
}
