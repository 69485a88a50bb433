#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

// PNG bytes of `image`, as a site would serve them.
QByteArray pngBytes(const QImage& image);
// A plain `w` by `h` picture filled with `color`, as PNG bytes.
QByteArray pngBytes(int w, int h, const QColor& color);
