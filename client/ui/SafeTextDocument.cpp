/*
 * Makes the document the image handler of its own layout. The layout asks intrinsicSize for the
 * room an image takes and later hands drawObject the rectangle to fill; both find the picture
 * through heldPicture, by the name in the image format.
 */
#include "SafeTextDocument.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextImageFormat>
#include <cmath>

SafeTextDocument::SafeTextDocument(QObject* parent) : QTextDocument(parent) {
    // Asked before loadResource; without our own provider a process-wide one could load.
    setResourceProvider([](const QUrl&) { return QVariant(); });
    takeOverPictures();
    connect(this, &QTextDocument::documentLayoutChanged, this, &SafeTextDocument::takeOverPictures);
}

void SafeTextDocument::takeOverPictures() {
    // Handlers belong to the layout, not the document, so a replaced layout needs this again.
    // documentLayout() creates the layout if there is none yet.
    documentLayout()->registerHandler(QTextFormat::ImageObject, this);
}

QVariant SafeTextDocument::loadResource(int, const QUrl&) {
    // Resources added with addResource are answered from the cache before this is asked.
    return {};
}

QImage SafeTextDocument::heldPicture(const QTextImageFormat& format) const {
    if (format.name().isEmpty())
        return {};
    const QVariant held = resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (held.userType() == QMetaType::QImage)
        return held.value<QImage>();
    if (held.userType() == QMetaType::QPixmap)
        return held.value<QPixmap>().toImage();
    return {};
}

QSizeF SafeTextDocument::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
    const QTextImageFormat image = format.toImageFormat();
    const QImage picture = heldPicture(image);
    if (picture.isNull())
        return {0, 0};
    // Pixels divided by the device pixel ratio: 200 pixels at ratio 2 count as 100.
    const QSizeF natural = picture.deviceIndependentSize();
    // Zero stands for "not given": a missing, non-finite, zero or negative attribute.
    const auto asked = [&image](QTextFormat::Property p) {
        const double v = image.doubleProperty(p);
        return image.hasProperty(p) && std::isfinite(v) && v > 0 ? v : 0.0;
    };
    double w = asked(QTextFormat::ImageWidth);
    double h = asked(QTextFormat::ImageHeight);
    if (w <= 0 && h <= 0) {
        w = natural.width();
        h = natural.height();
    } else if (w <= 0) {
        // The missing side follows the picture's proportions: a 200 × 100 picture with only height
        // 50 becomes 100 wide.
        w = h * natural.width() / natural.height();
    } else if (h <= 0) {
        h = w * natural.height() / natural.width();
    }
    const double side = qMax(w, h);
    // Both sides shrink by one factor, keeping the proportions: 2048 × 512 becomes 1024 × 256.
    if (side > MAX_PICTURE_SIDE) {
        w *= MAX_PICTURE_SIDE / side;
        h *= MAX_PICTURE_SIDE / side;
    }
    return {w, h};
}

void SafeTextDocument::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                  const QTextFormat& format) {
    const QImage picture = heldPicture(format.toImageFormat());
    if (picture.isNull() || rect.isEmpty())
        return;
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, picture);
    painter->restore();
}
