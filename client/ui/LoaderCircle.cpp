#include "LoaderCircle.h"

#include "ArtLoader.h"
#include "ArtPart.h"
#include "core/DeviceInfo.h"

namespace {
const QString kBg = QStringLiteral("bg");
const QString kBar = QStringLiteral("circle/bar");
} // namespace

LoaderCircle::LoaderCircle(QGraphicsItem* parent) : VectorElement(parent) {
    _art = ArtLoader::load(QStringLiteral("loaderCircle"), this);
    // The backdrop dims the page under the circle, so it must not hide the circle itself.
    if (ArtPart* bg = _art->part(kBg))
        bg->setZValue(-1);
}

void LoaderCircle::show() {
    setVisible(true);
    if (_art)
        _art->play(kBar);
}

void LoaderCircle::hide() {
    setVisible(false);
    if (_art)
        _art->stop(kBar);
}

bool LoaderCircle::isTurning() const {
    const ArtPart* bar = _art && _art->has(kBar) ? _art->part(kBar) : nullptr;
    return bar && bar->isPlaying();
}

void LoaderCircle::hideBg() {
    if (_art)
        _art->showPart(kBg, false);
}

void LoaderCircle::showBg() {
    if (_art)
        _art->showPart(kBg, true);
}

void LoaderCircle::rotate(const AppEvent& event) {
    // Not VectorElement's scaling: the owning page decides the circle's scale, and
    // scaling here as well would scale it twice on a design-size page.
    BasicUIElement::rotate(event);
    ArtPart* bg = _art ? _art->part(kBg) : nullptr;
    if (!bg)
        return;
    // Sized whether it shows or not: a page may bring the backdrop back later.
    bg->setSize(DeviceInfo::screenWidth / DeviceInfo::scaleFactor,
                DeviceInfo::screenHeight / DeviceInfo::scaleFactor);
    const QPointF centre = bg->mapRectToParent(bg->contentRect()).center();
    bg->setPos(bg->pos() - centre);
}
