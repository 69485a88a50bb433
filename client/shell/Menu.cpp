#include "Menu.h"

#include "DeviceInfo.h"
#include "ui/LoaderCircle.h"

#include <QBrush>
#include <QGraphicsRectItem>
#include <QPen>

Menu::Menu(QGraphicsItem* parent) : SimplePage(parent) {
    _bg = new QGraphicsRectItem(this);
    _bg->setBrush(QColor(0x2A2F33));
    _bg->setPen(Qt::NoPen);
}

double Menu::width() const {
    return DeviceInfo::isPortrait() ? DeviceInfo::screenWidth - INDENT
                                    : DeviceInfo::screenWidth / 2;
}

void Menu::init() {
    SimplePage::init();
    _progress->hide();
}

void Menu::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    _bg->setRect(0, 0, width(), DeviceInfo::screenHeight);
}
