#include "Preloader.h"

#include "AppInfo.h"
#include "Const.h"
#include "DeviceInfo.h"
#include "ui/LoaderCircle.h"
#include "ui/TextBox.h"

#include <QBrush>
#include <QDesktopServices>
#include <QGraphicsRectItem>
#include <QGraphicsSvgItem>
#include <QPen>
#include <QUrl>

Preloader::Preloader(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_PRELOADER);
    _bg = new QGraphicsRectItem(this);
    _bg->setBrush(QColor(0x1893BF));
    _bg->setPen(Qt::NoPen);
    _logo = new QGraphicsSvgItem(QStringLiteral(":/art/logo.svg"), this);
    _address = new TextBox(this);
    _address->setFormat(QStringLiteral("Myriad Pro"), 40, Qt::white, Qt::AlignHCenter);
    _address->setText(AppInfo::SHORT_ADDRESS);
    _address->setClickable(true);
    connect(_address, &TextBox::clicked, this, []() {
        if (!AppInfo::SHORT_ADDRESS_URL.isEmpty())
            QDesktopServices::openUrl(QUrl(AppInfo::SHORT_ADDRESS_URL));
    });
}

void Preloader::init() {
    VectorPage::init();
    _progress->hideBg();
    rotate();
}

void Preloader::rotate(const AppEvent& event) {
    VectorPage::rotate(event);
    const double w = DeviceInfo::screenWidthVector();
    const double h = DeviceInfo::screenHeightVector();
    if (_logo) {
        const QRectF r = _logo->boundingRect();
        _logo->setPos((w - r.width()) / 2, h * 0.07);
    }
    if (_address) {
        _address->setWrapWidth(w * 0.9);
        _address->setPos(w * 0.05, h - _address->boundingRect().height() - 60);
    }
}
