#include "EmptyPage.h"

#include "AppInfo.h"
#include "DeviceInfo.h"
#include "ui/LoaderCircle.h"
#include "ui/TextBox.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

EmptyPage::EmptyPage(const QString& name, QGraphicsItem* parent) : SimplePage(parent) {
    setElementName(name);
    _bg = new QGraphicsRectItem(this);
    _bg->setBrush(Qt::white);
    _bg->setPen(Qt::NoPen);
    _label = new TextBox(this);
    _label->setFormat(QStringLiteral("Myriad Pro"), 30, QColor(0x333333), Qt::AlignHCenter);
    _label->setText(name);
}

void EmptyPage::setTitle(const QString& title) {
    _label->setText(elementName() + QLatin1Char('\n') + title);
    rotate();
}

void EmptyPage::init() {
    SimplePage::init();
    _progress->hide();
}

void EmptyPage::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    if (!_label)
        return;
    const double s = DeviceInfo::scaleFactor;
    _label->setScale(s);
    _label->setWrapWidth(DeviceInfo::screenWidth / s);
    _label->setPos(0, (DeviceInfo::screenHeight - AppInfo::hdrHeight()) / 3);
}
