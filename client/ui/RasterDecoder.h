#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

// Turns bytes that came from the network into a picture, as a raster format only: PNG, JPEG,
// GIF, WebP or BMP, told by the bytes' own signature, whatever the address or the Content-Type
// claim. Everything else is refused, SVG above all: the SVG reader follows references to other
// files while it parses, so a picture could make us open (or hang on) a local file. Our own
// drawings are SVG, but they come from the resources and never pass through here.
//
// The reader is given the format and may not guess another, neither from the content nor from
// a name. The declared size is checked before a single pixel is decoded, and a picture shown
// smaller than it is gets decoded at the size it is shown.
class RasterDecoder {
public:
    // Largest decoded picture we accept, at 4 bytes a pixel.
    static constexpr qint64 MAX_PICTURE_BYTES = 64 * 1024 * 1024;

    // The format of `bytes` by its signature ("png", "jpeg", "gif", "webp", "bmp"); empty for
    // anything else.
    static QByteArray formatOf(const QByteArray& bytes);

    // `pixelsFor` gets the picture's own size (upright) and answers how many device pixels each
    // picture pixel will cover on screen; the picture is decoded that much smaller when the
    // answer is below 1. The result's device pixel ratio makes up for that, so its
    // deviceIndependentSize() is always the picture's own size. Null when the bytes are not an
    // accepted picture, claim an absurd size, or do not decode.
    static QImage decode(const QByteArray& bytes,
                         const std::function<double(const QSize&)>& pixelsFor = {});
};
