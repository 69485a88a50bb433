/*
 * Encodes images as PNG in memory, through a buffer that writes into the returned array.
 */
#include "TestPictures.h"

#include <QBuffer>

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QByteArray pngBytes(int w, int h, const QColor& color) {
    // This format has an alpha channel, so a translucent color keeps its transparency.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(color);
    return pngBytes(image);
}
