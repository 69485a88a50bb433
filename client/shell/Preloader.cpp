#include "Preloader.h"

#include "AppInfo.h"
#include "Const.h"
#include "DeviceInfo.h"
#include "ui/ArtLoader.h"
#include "ui/ArtPart.h"
#include "ui/LoaderCircle.h"
#include "ui/TapTarget.h"
#include "ui/TextBox.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
// Room kept between the logo and the progress circle when a short (landscape) screen
// makes the logo give way.
constexpr double kLogoGap = 24;
} // namespace

Preloader::Preloader(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_PRELOADER);
    _art = ArtLoader::load(QStringLiteral("preloader"), this);
    if (ArtPart* logo = _art->part(QStringLiteral("logo")))
        _logoHeight = logo->height();
    _address = _art->text(QStringLiteral("txt_site"));
    if (_address) {
        const ArtPart* bg = _art->part(QStringLiteral("bg"));
        const double drawnHeight =
            bg ? bg->mapRectToParent(bg->contentRect()).bottom() : double(AppInfo::APP_HEIGHT);
        _addressBottomGap =
            drawnHeight - _address->mapRectToParent(_address->boundingRect()).bottom();
        _address->setText(AppInfo::SHORT_ADDRESS);
        // A button, like the header's: the press and its release on the text.
        _addressTap = TapTarget::cover(_address);
        connect(_addressTap, &TapTarget::tapped, this, &Preloader::openAddress);
    }
}

void Preloader::init() {
    VectorPage::init();
    _progress->hideBg();
}

void Preloader::openAddress() {
    if (!AppInfo::SHORT_ADDRESS_URL.isEmpty())
        QDesktopServices::openUrl(QUrl(AppInfo::SHORT_ADDRESS_URL));
}

void Preloader::rotate(const AppEvent& event) {
    VectorPage::rotate(event);
    if (!_art)
        return;
    const double w = DeviceInfo::screenWidthVector();
    // The start screen shows before the header exists: it has the whole screen.
    const double h = DeviceInfo::screenHeightVector();
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        bg->setSize(w, h);
    if (ArtPart* logo = _art->part(QStringLiteral("logo"))) {
        // The logo is drawn for a tall screen; on a wide one it would run into the circle
        // in the middle, so it shrinks just enough to stay clear of it.
        const double top = h * LOGO_TOP;
        double fit = 1;
        if (_progress && _progress->drawing() && _logoHeight > 0) {
            // In the circle's own units: on this page the circle is drawn at scale 1.
            const ArtPart* circle = _progress->drawing()->part(QStringLiteral("circle"));
            const double circleTop =
                _progress->pos().y() +
                (circle ? circle->mapRectToItem(_progress, circle->contentRect()).top() : 0);
            fit = qBound(0.0, (circleTop - kLogoGap - top) / _logoHeight, 1.0);
        }
        logo->setScaleXY(fit, fit);
        const QRectF drawn = logo->mapRectToParent(logo->contentRect()).translated(-logo->pos());
        logo->setPos(w / 2 - drawn.center().x(), top - drawn.top());
    }
    if (_address) {
        _address->setWrapWidth(w * ADDRESS_WIDTH);
        const double boxHeight = _address->boundingRect().height();
        _address->setPos(w * (1 - ADDRESS_WIDTH) / 2, h - _addressBottomGap - boxHeight);
        if (_addressTap)
            _addressTap->setRect(_address->boundingRect());
    }
}
